// CPelDoc, the paper-interview data file of the data-entry program: interviews keyed from paper under a
// control file.
#pragma once

#include "common/IntDoc.h"
#include "platform/Types.h"

#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class CBlock;
class CEncryptProcess;
class CVekIntData;
class CVekVersDict;
namespace platform {
class File;
}

// The extra trailer opens with this int; the control-file path follows.
inline constexpr int PEL_TRAILER_MARK = -2;
// Header format of a paper-interview file, and the format once an enciphered
// version has written into it.
inline constexpr DWORD PEL_FORMAT = 2;
inline constexpr DWORD PEL_FORMAT_ENCIPHERED = 3;

// Operating modes.
inline constexpr int PELMODE_ENTER = 0;
inline constexpr int PELMODE_VERIFY = 1;
inline constexpr int PELMODE_BROWSE = 2;

// GoToInterview commands (the Interview menu's command ids).
inline constexpr UINT ID_INTERVIEW_START = 0;
inline constexpr UINT ID_INTERVIEW_RELOAD = 32770;
inline constexpr UINT ID_INTERVIEW_NEXT = 32771;
inline constexpr UINT ID_INTERVIEW_PREVIOUS = 32772;
inline constexpr UINT ID_INTERVIEW_LAST = 32773;
inline constexpr UINT ID_INTERVIEW_FIRST = 32774;
inline constexpr UINT ID_INTERVIEW_SELECT = 32782;

// What became of the current interview's changes, for a record kept beside the
// file (the verification log) that must say no more than the file holds.
enum class PelStore {
    Written, // the interview's blocks are appended
    Complete, // end blocks naming everything written so far are in the file
    Discarded, // the changes not yet written are given up
};

// One row of the interview list the operator picks from.
struct PelInterviewRow
{
    UINT nStatus = 0;
    QString strSubject;
    UINT nIndex = 0;
};

// The paper-interview data file (extension PEL).
//
// Layout: that of CIntDoc with the data-kind word 0x12000000 and format 2, raised
// to 3 once an enciphered version (identity-derived key or read password) has
// written into it, and after the data-file trailer's fields:
//   int (VT_INT) -2; CString the control-file path.
//
// Writing: every interview the operator leaves is appended at once and the end
// blocks follow, so the file is complete after each interview. A write that fails
// keeps the interview's previous trailer in its entry and the operator on the
// interview, so the last good copy stays reachable and nothing is lost in memory.
//
// A version with an update password: existing interviews of it are not rewritten,
// deleted or undeleted until VerifyUpdatePassword has accepted the password.
class CPelDoc : public CIntDoc
{
public:
    CPelDoc();
    ~CPelDoc() override;

    // Opens the data file at path (creating it, for a control-file dictionary, when
    // missing) in the mode given; pControlDict is the control file's dictionary.
    bool OpenDataFile(const QString& path, int nMode, CVekVersDict* pControlDict);
    // The same on a file already open; an empty one counts as a new file.
    bool OpenDataFileOn(std::unique_ptr<platform::File> file, int nMode, CVekVersDict* pControlDict);

    void SetControlPath(const QString& strPath);
    const QString& GetControlPath() const { return m_strControlPath; }

    // The dictionary in use has the same 16-byte version as the control file's.
    bool IsSameVersion(const CVekVersDict* pControlDict) const;
    // Same variable count, neither enciphered with its identity key, at least one
    // read-protected, and the same read password word.
    bool IsEquivalentVersion(const CVekVersDict* pControlDict) const;

    // Selects the key for the interview values of pDict's version; false only
    // when a read password is needed and none is installed.
    bool SetUpEncryption(CVekVersDict* pDict);

    // Saves the current interview, then makes the one the command names current.
    bool GoToInterview(UINT nCommand);
    // Writes the current interview when it changed, then the end blocks.
    bool SaveInterview();
    // SaveInterview, then the format and end blocks of the whole file; nothing is
    // written when nothing changed since the open.
    bool SaveOnClose();
    // Sets or clears the deleted mark of the current interview and writes it.
    bool SetDeleted(bool bDelete);
    // The interviews the operator may pick from, and the pick: the chooser is
    // given the rows and returns a row's index into them, or -1 for Cancel.
    std::vector<PelInterviewRow> GetInterviewRows();
    void SetInterviewChooser(std::function<int(const std::vector<PelInterviewRow>&)> chooser)
    {
        m_chooser = std::move(chooser);
    }
    int SelectInterview();

    // Where the form resumes: a record index, 0 for the start.
    UINT GetResumeRecord() const;
    // The current interview's status word (0 without one).
    UINT GetStatus() const;
    bool IsAtFirst() const;
    bool IsAtLast() const;
    bool IsDeleted() const;
    bool IsNewInterview() const;

    // The printed list line of interview n: "%4u\t<status>\t<identifiers>".
    QString GetInterviewTitle(UINT n);
    // The status text of a status word in the printed list (empty for 0, deleted
    // and unknown words).
    static QString ListStatusText(UINT nStatus);

    // The frame's three texts for the current interview, refreshed by
    // UpdateFrameTexts (GoToInterview calls it).
    void UpdateFrameTexts();
    const QString& GetPositionText() const { return m_strPositionText; }
    const QString& GetIdentifierText() const { return m_strIdentifierText; }
    const QString& GetStatusText() const { return m_strStatusText; }

    // Update password of the dictionary in use.
    bool NeedsUpdatePassword() const;
    bool VerifyUpdatePassword(const QString& strPassword);
    bool IsUpdateAllowed() const;
    // Gives up what was changed in the current existing interview: the next move
    // writes nothing for it, and it is read again from the file when shown.
    void DiscardChanges();
    // Told each step of PelStore as it happens; an empty function for none.
    void SetStoreHook(std::function<void(PelStore)> hook) { m_storeHook = std::move(hook); }

    int GetMode() const { return m_nMode; }
    // The current interview's index (the interview count for a new one), -1 before the first.
    int GetCurrentIndex() const { return m_nCurrent; }
    // The current interview record; the controller stores values into it and marks
    // it modified (CVekIntData::SetModified), which is what makes SaveInterview write.
    CVekIntData* GetRecord() const { return m_pRecord; }
    // The dictionary in use (the file's version 0).
    CVekVersDict* GetDictInUse() const { return m_pDict; }
    bool IsCreated() const { return m_bCreated; }
    bool IsSaved() const { return m_bSaved; }

    // A file of another kind (a warehouse, an interview program's data file) is
    // refused with a message that says what it is.
    bool ReadFileHeader(platform::File* pFile) override;
    bool ReadExtraTrailer(CBlock* pBlock) override;
    bool WriteExtraTrailer(CBlock* pBlock) override;
    void DeleteContents() override;
    // Installed keys are found through the last control file used.
    std::unique_ptr<CEncryptProcess> ImportEncryption(
        const QString& strName, const tagQVERSION& version) override;
    // That control file's key name (PasswordKeys::KeyName).
    static QString InstalledKeyName();

private:
    bool FinishOpen(CVekVersDict* pControlDict);
    bool CreateDataFile(const QString& path);
    bool LoadCurrent(int n);
    bool TargetOf(UINT nCommand, int& n);
    bool WriteEnd(bool bWholeFile);
    // The version the current interview belongs to (version 0 for a new one), -1 without one.
    int CurrentVersion();
    bool RefusesUpdate();
    void DropRecord();
    // Reads the names of the version's interviews again once its key has come.
    void RefreshNames(int iVersion);

    static bool IsEnciphered(const CVekVersDict* pDict);
    void Tell(PelStore what)
    {
        if (m_storeHook)
            m_storeHook(what);
    }

    QString m_strControlPath;
    int m_nMode = PELMODE_ENTER;
    int m_nCurrent = -1;
    CVekIntData* m_pRecord = nullptr;
    std::unique_ptr<CVekIntData> m_pNewRecord; // the new interview, not yet in the file
    CVekVersDict* m_pDict = nullptr;
    std::unique_ptr<CEncryptProcess> m_pKey;
    bool m_bCreated = false;
    bool m_bSaved = false;
    std::set<int> m_verifiedVersions; // versions whose update password was given
    QString m_strOpenFailure;
    QString m_strPositionText;
    QString m_strIdentifierText;
    QString m_strStatusText;
    std::function<int(const std::vector<PelInterviewRow>&)> m_chooser;
    std::function<void(PelStore)> m_storeHook;
};
