// CZaiOpenDlg, the file-open dialog of the interview programs with its begin/resume choice.
#pragma once

#include <QFileDialog>
#include <QString>

class QRadioButton;

// The framework's file-dialog flags the programs pass.
inline constexpr unsigned OFN_HIDEREADONLY = 0x00000004;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x00001000;

// A file dialog (Qt's own, so that the choice can sit in it) with a group of
// two radio buttons: begin a new interview (checked when the dialog opens) or
// resume a prior one. The choice follows the clicks only.
class CZaiOpenDlg : public QFileDialog
{
    Q_OBJECT

public:
    // Control ids of the added controls (kept as the programs know them).
    static constexpr int IDC_GROUP = 1119;
    static constexpr int IDC_BEGIN = 23068;
    static constexpr int IDC_RESUME = 23069;

    // strFilter in the framework's form ("Text (*.A)|*.A||"); strFileName a
    // path, a folder followed by a pattern ("/data/*.MUR"), or empty.
    CZaiOpenDlg(bool bOpenFileDialog, const QString& strDefExt, const QString& strFileName, unsigned nFlags,
        const QString& strFilter, QWidget* pParent = nullptr);

    // 0 begin a new interview, 1 resume a prior one.
    int GetChoice() const { return m_nChoice; }
    // The chosen file's full path (empty before OK).
    QString GetPathName() const;
    // The 1-based index of the filter in use when the dialog closed.
    int GetFilterIndex() const;

    QRadioButton* BeginButton() const { return m_pBegin; }
    QRadioButton* ResumeButton() const { return m_pResume; }

protected:
    void showEvent(QShowEvent* pEvent) override;
    void OnBegin() { m_nChoice = 0; }
    void OnResume() { m_nChoice = 1; }

private:
    int m_nChoice = 0;
    QRadioButton* m_pBegin = nullptr;
    QRadioButton* m_pResume = nullptr;
};

// Sets up a plain dialog of the same kind (used for the matching control file).
void PrepareFileDialog(QFileDialog& dialog, bool bOpenFileDialog, const QString& strDefExt,
    const QString& strFileName, unsigned nFlags, const QString& strFilter);
