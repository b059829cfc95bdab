// CVoiceChoice, the text-to-speech voice of the Audio build page, and CAudioFolder, how its folder is stored.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <array>

inline constexpr char VOICE_NOT_SPECIFIED[] = "Not specified"; // 196
inline constexpr char VOICE_REQUIRED[] = "This field is required.  It may not be left blank."; // 23360

// The voice list's five rows and what is chosen: a row, or a custom voice
// typed in "Text to Speech Voice" (no row selected).
class CVoiceChoice
{
public:
    static constexpr int ROW_COUNT = 5;
    static constexpr int ROW_NOT_SPECIFIED = 4;
    static constexpr int ROW_NONE = -1; // a custom voice
    struct Row
    {
        const char* pszVendor;
        const char* pszName;
    };
    static const std::array<Row, ROW_COUNT>& Rows();

    // Loads a language's stored voice.
    void Load(const QString& strVendor, const QString& strName);
    // The user picked row n (0-4).
    void SelectRow(int nRow);
    // The user typed a voice in the dialog; the vendor stays as remembered.
    void EnterCustom(const QString& strName);
    int GetSelectedRow() const { return m_nRow; }
    // What the voice label shows.
    QString GetLabel() const;
    void Save(QString& strVendor, QString& strName) const;
    // The dialog's one field: required once trimmed.
    static bool IsValidCustomName(const QString& strName) { return !strName.trimmed().isEmpty(); }

private:
    int m_nRow = ROW_NOT_SPECIFIED;
    QString m_strCustomVendor;
    QString m_strCustomName;
};

// An audio folder as the build options store it: with a closing separator, so
// that folder + name + ".WAV" is a path. An empty folder stays empty (it means
// the control file's own folder); a stored lone "\", which older files wrote
// for it and which would name the root of the disk, reads as empty.
class CAudioFolder
{
public:
    static QString ToStored(const QString& strField);
    static QString FromStored(const QString& strStored);
};
