// CZaiReadPassword, the study-password box that checks a password against a control file's password entries.
#pragma once

#include "common/IntPassword.h"
#include "common/VekVersion.h"

#include <QDialog>
#include <QString>

#include <vector>

class QLineEdit;

// One version's password entry as the control file holds it.
struct ZaiStudyPassword
{
    tagQVERSION version;
    CIntPassword password;
};

enum class ZaiVerifyResult { Match, NoMatch, NoProvider };

// OK verifies the typed password with the salted hash of each entry's read
// word; a failure reports 19018 (or 19023 when hashing is unavailable) and
// keeps the box open. exec() gives QDialog::Accepted once a version matched.
class CZaiReadPassword : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 23325;
    static constexpr int kMaxChars = 128;
    static constexpr UINT IDS_VERIFY_FAILED = 19018;
    static constexpr UINT IDS_NO_PROVIDER = 19023;

    CZaiReadPassword(
        const QString& strFileName, std::vector<ZaiStudyPassword> entries, QWidget* pParent = nullptr);
    ~CZaiReadPassword() override;

    // The field's limit; never above kMaxChars.
    void SetFieldLimit(int nChars);
    QLineEdit* Field() const { return m_pField; }

    // After OK: the entry that matched and the password typed (the caller
    // stores it, then wipes its copy).
    int GetMatched() const { return m_nMatched; }
    const tagQVERSION* GetMatchedVersion() const;
    const QString& GetPassword() const { return m_strPassword; }

    // The first entry whose read word verifies strTyped (nMatched), in
    // constant time per entry.
    static ZaiVerifyResult Verify(
        const QString& strTyped, const std::vector<ZaiStudyPassword>& entries, int& nMatched);

public slots:
    void accept() override;

private:
    std::vector<ZaiStudyPassword> m_entries;
    QLineEdit* m_pField = nullptr;
    QString m_strPassword;
    int m_nMatched = -1;
};
