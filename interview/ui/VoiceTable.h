// CVoiceTable with CVoiceInfo and CNaturalVoiceInfo: the installed text-to-speech voices.
#pragma once

#include "platform/Types.h"
#include "platform/ui/Speech.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// One installed voice: its name, its language as the hexadecimal language id
// text ("409"), and its vendor.
class CVoiceInfo
{
public:
    CVoiceInfo(const QString& strName, const QString& strLanguage, const QString& strVendor);
    virtual ~CVoiceInfo() = default;

    const QString& GetName() const { return m_strName; }
    const QString& GetLanguage() const { return m_strLanguage; }
    const QString& GetVendor() const { return m_strVendor; }

    QString m_strName;
    QString m_strLanguage;
    QString m_strVendor;
};

// A voice of the vendor "AT&T Labs", with the phoneme set its language uses.
class CNaturalVoiceInfo : public CVoiceInfo
{
public:
    CNaturalVoiceInfo(const QString& strName, const QString& strLanguage, const QString& strVendor);

    // The language id is read as hexadecimal up to a ";" ("409;9" is 1033);
    // a language without a phoneme set gives empty texts.
    const QString& GetLocaleTag() const { return m_strLocale; }
    const QString& GetPhonemeSet() const { return m_strPhonemeSet; }
    const QString& GetPhonemeSetDescription() const { return m_strPhonemeDesc; }

    QString m_strLocale;
    QString m_strPhonemeSet;
    QString m_strPhonemeDesc;
};

class CVoiceTable
{
public:
    // The voices the speech engine has installed; their count, 0 with 19107
    // in GetErrorText when there are none.
    int LoadVoices();
    // The same from a given list (another engine's, or a test's).
    int LoadVoices(const QList<platform::speech::VoiceEntry>& aVoices);

    int GetCount() const { return static_cast<int>(m_aVoices.size()); }
    const CVoiceInfo& GetAt(int i) const { return *m_aVoices.at(static_cast<size_t>(i)); }
    const QString& GetErrorText() const { return m_strError; }

    // A language as the hexadecimal language id text: a BCP-47 tag ("en-us")
    // through the locale table, a text that already is hexadecimal as it
    // stands, anything else unchanged.
    static QString LanguageIdText(const QString& strLanguage);

private:
    std::vector<std::unique_ptr<CVoiceInfo>> m_aVoices;
    QString m_strError;
};
