// Adding and deleting interview languages, their default fonts, and the questionnaire properties record.
#include "designer/model/VekLanguages.h"

#include "designer/model/ArrLCIDs.h"
#include "designer/model/PropItems.h"
#include "designer/model/VekDoc.h"
#include "platform/Locale.h"

#include <algorithm>

namespace {

constexpr BYTE kFamilySwiss = 0x20;
constexpr LONG kNewFontSize = 18;

// The display name comes from a one-entry CArrLCIDs.
QString LanguageName(DWORD dwLCID)
{
    CArrLCIDs arr;
    arr.Add(dwLCID);
    return arr.GetLanguage(0);
}

} // namespace

QString DefaultFaceForLanguage(DWORD dwLCID)
{
    // Unicode-only languages and character sets not listed below get the same face.
    if (CVekDoc::IsLangUnicodeOnly(dwLCID))
        return QStringLiteral("Arial Unicode MS");
    switch (platform::locale::CharSet(dwLCID)) {
    case 0:
    case 161:
    case 162:
    case 163:
    case 177:
    case 178:
    case 186:
    case 204:
    case 222:
    case 238:
        return QStringLiteral("Tahoma");
    case 128:
        return QStringLiteral("MS PGothic");
    case 129:
        return QStringLiteral("Gulim");
    case 134:
        return QStringLiteral("SimSun");
    case 136:
        return QStringLiteral("MingLiu");
    default:
        return QStringLiteral("Arial Unicode MS");
    }
}

// A new language's font takes the locale's character set, the Swiss family, size 18 and the
// default face for that language.
CRichFontInfo NewLanguageFont(DWORD dwLCID)
{
    CRichFontInfo font;
    font.m_nCharSet = platform::locale::CharSet(dwLCID);
    font.SetFamily(kFamilySwiss);
    font.m_lSize = kNewFontSize;
    font.SetName(DefaultFaceForLanguage(dwLCID));
    return font;
}

// Returns the languages in all that are not in used, sorted by their locale-aware names; the
// stable sort keeps input order for equal names.
std::vector<DWORD> CVekLanguages::Offered(const std::vector<DWORD>& all, const std::vector<DWORD>& used)
{
    std::vector<std::pair<QString, DWORD>> named;
    for (const DWORD dw : all) {
        if (std::find(used.begin(), used.end(), dw) == used.end())
            named.emplace_back(LanguageName(dw), dw);
    }
    std::stable_sort(named.begin(), named.end(),
        [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    std::vector<DWORD> out;
    for (const auto& entry : named)
        out.push_back(entry.second);
    return out;
}

bool CVekLanguages::CanDelete(const CVekDoc& doc)
{
    // The document must keep at least one language.
    return doc.GetLanguages().size() > 1;
}

void CVekLanguages::Add(CVekDoc& doc, DWORD dwLCID)
{
    doc.AddLanguage(dwLCID, NewLanguageFont(dwLCID));
    doc.SetModifiedFlag(true);
}

bool CVekLanguages::Delete(CVekDoc& doc, DWORD dwLCID)
{
    const std::vector<DWORD>& langs = doc.GetLanguages();
    const auto it = std::find(langs.begin(), langs.end(), dwLCID);
    // Unknown languages and the only remaining language are refused.
    if (it == langs.end() || langs.size() < 2)
        return false;
    doc.RemoveLanguage(static_cast<int>(it - langs.begin()));
    doc.SetModifiedFlag(true);
    return true;
}

bool CVekLanguages::ReadProperties(CVekDoc& doc, CPropItems& props)
{
    // InitData runs first so that the fields have their defaults if nothing is read; a negative
    // ReadAuxRecord result counts as failure.
    props.InitData();
    return doc.ReadAuxRecord(AUX_PROPERTIES, &props) >= 0;
}

bool CVekLanguages::WriteProperties(CVekDoc& doc, CPropItems& props, bool* pbWritten)
{
    // With nothing stored, empty properties are what the document already has.
    CPropItems stored;
    // When the stored read returns 0 and the four texts are empty, nothing is written and
    // *pbWritten is set to false.
    if (doc.ReadAuxRecord(AUX_PROPERTIES, &stored) == 0 && props.m_strTitle.isEmpty()
        && props.m_strVersion.isEmpty() && props.m_strAuthor.isEmpty() && props.m_strCopyright.isEmpty()) {
        if (pbWritten)
            *pbWritten = false;
        return true;
    }
    return doc.WriteAuxRecord(AUX_PROPERTIES, &props, true, pbWritten);
}
