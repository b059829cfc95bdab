// The installed voices and the phoneme sets of the natural voices.
#include "interview/ui/VoiceTable.h"

#include "interview/ui/SpeechStrings.h"
#include "interview/ui/SpeechVoice.h"
#include "platform/Locale.h"

#include <QLocale>

#include <algorithm>

namespace {

// One row links a decimal language id to the locale tag, the phoneme set name and its description,
// all used by a natural voice of that language.
struct PhonemeSet
{
    DWORD nLanguage;
    const char* pszLocale;
    const char* pszSet;
    const char* pszDescription;
};

// Each row has its own id, so a lookup finds at most one row; two ids may share a phoneme set, as
// the two French rows do.
constexpr PhonemeSet kPhonemeSets[] = {
    { 1031, "de_de", "att_sampa_german", "SAMPA German" },
    { 1033, "en_us", "att_darpabet_english", "DARPA US English" },
    { 1034, "es_us", "att_sampa_spanish", "SAMPA Spanish" },
    { 1036, "fr_fr", "att_sampa_french", "SAMPA French" },
    { 1040, "it_it", "att_sampa_italian", "SAMPA Italian" },
    { 1084, "fr_ca", "att_sampa_french", "SAMPA French" },
    { 2057, "en_uk", "att_sampa_english", "SAMPA UK English" },
};

// A language id as the voice registry writes it ("409", "40C"); a language
// tag such as "de" or "fa" is hexadecimal too, but never holds a digit.
bool IsLanguageId(const QString& str)
{
    // "409" parses as hexadecimal and has digits, so it is an id. "de" also parses (0xDE), but it
    // has no digit, so it is a tag.
    bool bOk = false;
    str.toUInt(&bOk, 16);
    return bOk && std::any_of(str.begin(), str.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

CVoiceInfo::CVoiceInfo(const QString& strName, const QString& strLanguage, const QString& strVendor)
    : m_strName(strName)
    , m_strLanguage(strLanguage)
    , m_strVendor(strVendor)
{
}

CNaturalVoiceInfo::CNaturalVoiceInfo(
    const QString& strName, const QString& strLanguage, const QString& strVendor)
    : CVoiceInfo(strName, strLanguage, strVendor)
{
    bool bOk = false;
    // Only the text before the first ';' counts, trimmed and read as hexadecimal: "40C" is 1036
    // and takes the fr_fr row. Unreadable text, or an id with no row, leaves the three texts
    // empty.
    const DWORD nLanguage = strLanguage.section(QLatin1Char(';'), 0, 0).trimmed().toUInt(&bOk, 16);
    if (!bOk)
        return;
    for (const PhonemeSet& row : kPhonemeSets) {
        if (row.nLanguage == nLanguage) {
            m_strLocale = QString::fromLatin1(row.pszLocale);
            m_strPhonemeSet = QString::fromLatin1(row.pszSet);
            m_strPhonemeDesc = QString::fromLatin1(row.pszDescription);
            return;
        }
    }
}

QString CVoiceTable::LanguageIdText(const QString& strLanguage)
{
    // Empty text, or text whose part before ';' already is an id, is returned as it stands.
    if (strLanguage.isEmpty() || IsLanguageId(strLanguage.section(QLatin1Char(';'), 0, 0)))
        return strLanguage;
    QString strTag = strLanguage;
    // QLocale wants '_' between language and region, so "en-us" is read as "en_us".
    strTag.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QLocale locale(strTag);
    // QLocale falls back to "C" for a tag it cannot read; that is no language.
    if (locale.language() == QLocale::C)
        return strLanguage;
    const DWORD lcid = platform::locale::LcidFromLocale(locale);
    // An lcid of 0 means the locale table had no entry, and the original text is kept. Otherwise
    // the id is written in upper-case hexadecimal, the form the registry uses.
    return lcid ? QString::number(lcid, 16).toUpper() : strLanguage;
}

int CVoiceTable::LoadVoices()
{
    return LoadVoices(platform::speech::InstalledVoices());
}

int CVoiceTable::LoadVoices(const QList<platform::speech::VoiceEntry>& aVoices)
{
    // Both the list and the error text are reset, so a second load replaces the first.
    m_aVoices.clear();
    m_strError.clear();
    if (aVoices.isEmpty()) {
        m_strError = SpeechString(IDS_NO_TTS_VOICES);
        return 0;
    }
    for (const platform::speech::VoiceEntry& entry : aVoices) {
        // Nameless entries are skipped; if every entry is nameless, the error text is still set
        // below and 0 is returned.
        if (entry.name.isEmpty())
            continue;
        const QString strLanguage = LanguageIdText(entry.language);
        // Exactly this vendor, as the voices' attributes spell it.
        if (entry.vendor == QLatin1String(CSpeechVoice::kNaturalVendor))
            m_aVoices.push_back(std::make_unique<CNaturalVoiceInfo>(entry.name, strLanguage, entry.vendor));
        else
            m_aVoices.push_back(std::make_unique<CVoiceInfo>(entry.name, strLanguage, entry.vendor));
    }
    if (m_aVoices.empty())
        m_strError = SpeechString(IDS_NO_TTS_VOICES);
    return GetCount();
}
