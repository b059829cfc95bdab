// The data-entry program's dialogs: the open dialog with mode and batch, the edit check, the comments, the
// password prompt, the code and interview lists, and the file picker of the password tools.
#pragma once

#include "common/VekVersion.h"
#include "platform/Types.h"

#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTreeWidget;
struct ZaiAssignSource;

inline constexpr char KET_OPEN_FILTER[]
    = "Vek DE Control Files (*.KET)|*.KET|Vek Paper Interview Data Files (*.PEL)|*.PEL||";
inline constexpr char MSG_KET_PSW_FAILED[] = "Unable to verify password.  Please re-enter.";
inline constexpr char MSG_KET_PSW_NO_PROVIDER[] = "Unable to verify password because Microsoft's High "
                                                  "Encryption Pack has not been installed on this system.";

// File > Open: the file, the mode (0 enter, 1 verify, 2 browse) and the batch.
class CKetOpenDlg : public QFileDialog
{
    Q_OBJECT

public:
    CKetOpenDlg(const QString& strFileName, QWidget* pParent = nullptr);
    QString GetPathName() const;
    int GetMode() const;
    QString GetBatch() const;
    // 1 control files, 2 data files.
    int GetFilterIndex() const;
    QLineEdit* BatchEdit() const { return m_pBatch; }
    QRadioButton* ModeButton(int nMode) const { return m_pModes[nMode]; }

private:
    void OnFilter(const QString& strFilter);

    QRadioButton* m_pModes[3] = { nullptr, nullptr, nullptr };
    QLineEdit* m_pBatch = nullptr;
};

// The message of an edit check that fired: OK (1) corrects, Ignore (2) goes on.
class CEditDlg : public QDialog
{
    Q_OBJECT

public:
    CEditDlg(const QString& strMessage, QWidget* pParent = nullptr);
};

// The interviewer comments of a variable, at most 255 characters.
class CDlgNotes : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxChars = 255;
    CDlgNotes(const QString& strNotes, QWidget* pParent = nullptr);
    QString GetText() const;
    QPlainTextEdit* Edit() const { return m_pEdit; }

private:
    QPlainTextEdit* m_pEdit;
};

enum class KetPswResult { Match, NoMatch, NoProvider };

// The password prompt. OK takes at most 127 characters and checks them; a failed
// check keeps the dialog open with the focus in the edit. The typed text is wiped
// when the dialog goes. The box opens while the operator types into a field, so
// it takes only what is typed once it is shown: input the window system still
// holds from before is taken in and dropped, as the interview screen drops it.
class CPswDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxChars = 127;
    using Verifier = std::function<KetPswResult(const QString&)>;
    CPswDlg(const QString& strFileName, Verifier verify, QWidget* pParent = nullptr);
    // A verifier of yes or no.
    CPswDlg(
        const QString& strFileName, std::function<bool(const QString&)> verify, QWidget* pParent = nullptr);
    ~CPswDlg() override;
    const QString& GetPassword() const { return m_strPassword; }
    QLineEdit* Field() const { return m_pEdit; }
    QLabel* FileLabel() const { return m_pFile; }
    QLabel* PromptLabel() const { return m_pPrompt; }
    // The input made before the box showed has been dropped: what comes now is the operator's.
    bool TakesInput() const { return m_bTakesInput; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void Build(const QString& strFileName);
    void DropEarlierInput();
    bool IsOwn(QObject* pObject) const;

    Verifier m_verify;
    QLabel* m_pPrompt = nullptr;
    QLabel* m_pFile = nullptr;
    QLineEdit* m_pEdit = nullptr;
    QString m_strPassword;
    bool m_bTakesInput = false;
    bool m_bFlushing = false;
};

// The code list of a field: the chosen code value.
class CKetPickCode : public QDialog
{
    Q_OBJECT

public:
    explicit CKetPickCode(const QFont& font, QWidget* pParent = nullptr);
    void AddRow(int nValue, const QString& strLabel);
    // The chosen value after OK.
    int GetChoice() const { return m_nChoice; }
    QTreeWidget* List() const { return m_pList; }

public slots:
    void accept() override;

private:
    QTreeWidget* m_pList;
    int m_nChoice = 0;
};

// The interview list: the chosen interview index, -1 for Cancel.
class CKetPickInt : public QDialog
{
    Q_OBJECT

public:
    explicit CKetPickInt(QWidget* pParent = nullptr);
    void AddRow(UINT nIndex, const QString& strSubject, UINT nStatus);
    int GetChoice() const { return m_nChoice; }
    QTreeWidget* List() const { return m_pList; }
    // Sorts ascending by a column: 0 index, 1 identifier, 2 status.
    void SortBy(int nColumn);
    static QString StatusText(UINT nStatus);

public slots:
    void accept() override;

private:
    QTreeWidget* m_pList;
    int m_nChoice = -1;
};

// What the password tools know of a control file: whether its version is
// read-protected and the version's 16 identity bytes. Read from the file's
// header and trailer only, and kept by path, size and modification time so a
// listing that changes reads only the files that changed.
class CKetControlScan
{
public:
    struct Info
    {
        bool bControl = false; // opens as a data-entry control file
        bool bReadProtected = false;
        tagQVERSION version;
    };
    // The reader of a file not yet known; the default opens it as a control file.
    explicit CKetControlScan(std::function<Info(const QString&)> reader = {});
    Info Get(const QString& strPath);
    int GetReadCount() const { return m_nReads; }
    static Info ReadControlFile(const QString& strPath);

private:
    struct Entry
    {
        QDateTime modified;
        qint64 size = -1;
        Info info;
    };
    std::function<Info(const QString&)> m_reader;
    QHash<QString, Entry> m_cache;
    int m_nReads = 0;
};

// The source of the password tools' file picker over a scan.
ZaiAssignSource KetAssignSource(CKetControlScan& scan);

// Tools > Add Passwords and Remove Passwords, from the picker to the message.
void RunPasswordTool(bool bRemove, const QString& strFolder, QWidget* pParent);
