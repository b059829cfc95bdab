// CAudioRenamer, Tools > Audio Files: numbered audio file names for every element, response item and card.
#pragma once

#include "platform/Types.h"

#include <QChar>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class CVekDoc;
class CElementItems;
class CCardItems;

// Texts of the renaming and of its dialog.
inline constexpr char AUDIO_NO_AUDIO[] = "No Audio"; // 19008
inline constexpr char AUDIO_SPECIAL_YES[] = "Yes"; // 170
inline constexpr char AUDIO_SPECIAL_NO[] = "No"; // 171
inline constexpr char AUDIO_SPECIAL_MALE[] = "Male"; // 172
inline constexpr char AUDIO_SPECIAL_FEMALE[] = "Female"; // 173
inline constexpr char AUDIO_MSG_CHANGED[] = "%u audio file names were changed"; // 60
inline constexpr char AUDIO_MSG_BAD_PREFIX[] = "The file name prefix must be a single letter."; // 336
inline constexpr char AUDIO_PROGRESS_TITLE[] = "Naming"; // 106
inline constexpr char AUDIO_PROGRESS_MESSAGE[] = "Naming Audio Files"; // 107

// The choices of the "Audio File Renaming" dialog.
struct CAudioRenameOptions
{
    QString strPrefix = QStringLiteral("R");
    int iMode = 0; // 0 only names the checked rules pick, 1 "All audios"
    bool bBlank = true;
    bool bDuplicates = true;
    bool bTextChanged = false;
    bool bSpecial = true;

    bool All() const { return iMode == 1; }
    QChar Prefix() const { return strPrefix.isEmpty() ? QChar() : strPrefix.at(0); }
    // The prefix after trimming is exactly one letter; else message 336.
    static bool IsValidPrefix(const QString& strPrefix);
};

// What the renaming shows: the damaged-element box, the row it selects and the
// count in the status bar. The window side implements it; null shows nothing.
class CAudioRenameHost
{
public:
    virtual ~CAudioRenameHost() = default;
    virtual void ErrorBox(const QString& strText) = 0;
    virtual void SelectRow(UINT nRow) = 0;
    virtual void StatusText(const QString& strText) = 0;
};

// Renames in two passes over the rows (data, information and edit-check
// elements) and then the response cards other than scale cards in code-unit
// order: the survey raises the counter above every number already used with
// the prefix and marks duplicate names; the rename pass gives the prefix and
// the counter to every name the rules pick.
//
// Duplicates compare without regard to case: they are file names, and on the
// disks the interviews run from "R20" and "r20" are one file. The prefix that
// raises the counter is taken in its own case only.
class CAudioRenamer
{
public:
    enum class Result { Done, Damaged, Cancelled, WriteFailed };

    explicit CAudioRenamer(CVekDoc& doc, CAudioRenameHost* pHost = nullptr)
        : m_doc(doc)
        , m_pHost(pHost)
    {
    }

    // Runs both passes; rows and cards renamed before a damaged row or a
    // cancel stay renamed.
    Result Run(const CAudioRenameOptions& options);
    UINT GetChangedCount() const { return m_nChanged; }
    UINT GetCounter() const { return m_nCounter; }

    // The counter after seeing strAudio: one above the number that follows the
    // prefix when that is at least nStart.
    static UINT ResetStartingNumber(QChar cPrefix, const QString& strAudio, UINT nStart);
    void CheckForDuplicate(const QString& strAudio);
    bool DupExists(const QString& strAudio) const;

private:
    // One audio field of a record: its name, the audio version a rename sets
    // (null: none), and whether the item's text changed since a version.
    struct Field
    {
        QString* pName = nullptr;
        UINT* pVersion = nullptr;
        std::function<bool(UINT)> newText; // empty: no text rule
        const char* pszSpecial = nullptr; // yes/no/male/female fields
    };

    void ElementFields(CElementItems& items, std::vector<Field>& out);
    void CardFields(CCardItems& card, std::vector<Field>& out);
    void Survey(std::vector<Field>& fields);
    // True when a field changed.
    bool Rename(std::vector<Field>& fields);
    bool RenameOne(Field& field);
    void BadBlock(UINT nRow);
    Result WriteFailed();

    CVekDoc& m_doc;
    CAudioRenameHost* m_pHost;
    CAudioRenameOptions m_options;
    UINT m_nCounter = 1;
    UINT m_nChanged = 0;
    // Case-folded name -> seen more than once.
    std::map<QString, bool> m_dupMap;
};
