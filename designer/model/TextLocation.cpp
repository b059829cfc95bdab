// CTextLocation, the field walk records offer to find and replace, and the match test.
#include "designer/model/TextLocation.h"

#include "common/TextPrep.h"
#include "designer/model/ReplaceHelper.h"
#include "designer/model/TextTools.h"
#include "platform/Strings.h"

#include <algorithm>

void CTextLocation::Reset(int iRow)
{
    // The reserved words, the cards-done flag, the card and the continue position all return to
    // zero. Field -1 puts the next field step at the first field, and character -1 makes the next
    // find start at the field's edge.
    m_dwReserved1 = m_dwReserved2 = m_dwReserved3 = 0;
    m_iRow = iRow;
    m_dwCardsDone = 0;
    m_iField = -1;
    m_iCard = 0;
    m_dwReserved4 = 0;
    m_iCtrl = -1;
    m_iSub = -1;
    m_iChar = -1;
    m_iContinue = 0;
}

// The reserved words are not copied and keep this location's values.
void CTextLocation::Reset(const CTextLocation& other)
{
    m_iRow = other.m_iRow;
    m_dwCardsDone = other.m_dwCardsDone;
    m_iField = other.m_iField;
    m_iCard = other.m_iCard;
    m_iCtrl = other.m_iCtrl;
    m_iSub = other.m_iSub;
    m_iChar = other.m_iContinue;
    m_iContinue = other.m_iContinue;
}

// The whole field list is built only to count it, so each call costs as much as one TextFields
// pass.
int CTextFieldHost::GetMaxTextFields(DWORD dwLCID)
{
    std::vector<CTextField> fields;
    TextFields(dwLCID, fields);
    return static_cast<int>(fields.size());
}

QString CTextFieldHost::GetNextTextField(
    int iField, DWORD dwFlags, DWORD dwLCID, UINT nCharSet, CTextLocation& loc)
{
    // The list is rebuilt on every call, so iField indexes the order TextFields gives for this
    // language at this moment.
    std::vector<CTextField> fields;
    TextFields(dwLCID, fields);
    if (iField < 0 || iField >= static_cast<int>(fields.size()))
        return QString();
    const CTextField& field = fields[static_cast<size_t>(iField)];
    // The control and item are set before the restriction test, so a skipped field still moves the
    // location onto it.
    loc.m_iCtrl = field.iCtrl;
    loc.m_iSub = field.iSub;
    // Only the bits of FIND_RESTRICT count. With FIND_UP | FIND_VAR_NAME the restriction is
    // FIND_VAR_NAME, and a question-text field gives empty. With no restriction bits, every field
    // is offered, including those of category 0.
    const DWORD dwRestrict = dwFlags & FIND_RESTRICT;
    if (dwRestrict != 0 && (field.dwCategory & dwRestrict) == 0)
        return QString();
    if (!field.pText)
        return QString();
    // Rich fields are searched as plain text, so match positions are plain-text positions.
    // ReplaceField takes the same positions.
    return field.bRich ? PlainText(*field.pText, nCharSet) : *field.pText;
}

bool CTextFieldHost::ReplaceField(int iField, DWORD dwLCID, int iStart, int nLength, const QString& strNew,
    UINT nCharSet, UINT nVersion, QString& strError)
{
    std::vector<CTextField> fields;
    TextFields(dwLCID, fields);
    // An invalid field index, or a field without text, fails without setting strError.
    if (iField < 0 || iField >= static_cast<int>(fields.size()) || !fields[static_cast<size_t>(iField)].pText)
        return false;
    const CTextField& field = fields[static_cast<size_t>(iField)];
    // In rich text the plain positions are mapped back into the markup. A plain field is spliced
    // directly.
    QString text = field.bRich
        ? ReplaceSelectionInRTF(iStart, iStart + nLength, *field.pText, strNew, nCharSet)
        : ReplaceSelection(iStart, iStart + nLength, *field.pText, strNew);
    bool bOk = true;
    // The check runs on the whole new text before anything is stored, so a failure leaves the
    // field unchanged.
    switch (field.check) {
    case FieldCheck::None:
        break;
    case FieldCheck::Tokens:
        bOk = CReplaceHelper::CheckTokens(field.strName, text,
            field.dwTokenFlags | (field.bRich ? DWORD { TOKENS_RICH } : DWORD { 0 }), nCharSet, strError);
        break;
    case FieldCheck::Length:
        bOk = CReplaceHelper::CheckLength(
            field.strName, field.bRich ? PlainText(text, nCharSet) : text, field.nMax, strError);
        break;
    case FieldCheck::FileName:
    case FieldCheck::Image:
        bOk = CReplaceHelper::CheckFileName(field.strName, text, field.check == FieldCheck::Image, strError);
        break;
    case FieldCheck::Marker:
        bOk = CReplaceHelper::CheckMarker(text, strError);
        break;
    case FieldCheck::ItemName:
        bOk = CReplaceHelper::CheckItemName(text, FieldsInTable(), strError);
        break;
    case FieldCheck::Link:
        bOk = CReplaceHelper::CheckLink(text, strError);
        break;
    case FieldCheck::VarName: {
        // VarForm takes the text by reference and may trim it and upper-case its token letters.
        // The normalised form is what gets stored.
        const UINT nId = VarForm(text, true);
        if (nId != 0) {
            strError = VarFormMessage(nId);
            bOk = false;
        }
        break;
    }
    }
    // A maximum also applies to fields with another check. The Length case is excluded because it
    // has already tested the limit.
    if (bOk && field.nMax > 0 && field.check != FieldCheck::Length) {
        bOk = CReplaceHelper::CheckLength(
            field.strName, field.bRich ? PlainText(text, nCharSet) : text, field.nMax, strError);
    }
    if (!bOk) {
        // A field with an owner gets the check's message wrapped with the owner's name.
        if (!field.strOwner.isEmpty())
            strError = platform::FormatMessage(
                QString::fromUtf8(VEK_MSG_REPLACE_IN_FIELD), { field.strOwner, strError });
        return false;
    }
    // The version is stamped only when the text really changed; the text is assigned either way.
    if (field.pVersion && text != *field.pText)
        *field.pVersion = nVersion;
    *field.pText = text;
    return true;
}

bool IsWordBoundary(char32_t c)
{
    // Symbols (+ $ = < > | ~ ^ `) part words as punctuation does.
    return !(QChar::isLetterOrNumber(c) || c == U'_');
}

bool IsWordBoundary(QChar c)
{
    // A UTF-16 unit is tested as a code point, so a lone surrogate counts as a boundary.
    return IsWordBoundary(static_cast<char32_t>(c.unicode()));
}

namespace {

// The character that ends just before iPos, or starts at iPos: a letter outside
// the basic plane is one character in two halves.
char32_t CharBefore(const QString& strText, int iPos)
{
    // The caller must pass iPos >= 1. A low surrogate without a high one before it is returned as
    // it stands.
    const QChar c = strText[iPos - 1];
    if (c.isLowSurrogate() && iPos >= 2 && strText[iPos - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(strText[iPos - 2], c);
    return c.unicode();
}

char32_t CharAt(const QString& strText, int iPos)
{
    // The caller must pass iPos < size. A high surrogate without a following low one is returned
    // as it stands.
    const QChar c = strText[iPos];
    if (c.isHighSurrogate() && iPos + 1 < strText.size() && strText[iPos + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, strText[iPos + 1]);
    return c.unicode();
}

} // namespace

int FindatChar(const QString& strText, const QString& strFind, DWORD dwFlags, CTextLocation& loc, int iStop)
{
    const int nText = static_cast<int>(strText.size());
    const int nFind = static_cast<int>(strFind.size());
    const bool bUp = (dwFlags & FIND_UP) != 0;
    const Qt::CaseSensitivity cs = (dwFlags & FIND_MATCH_CASE) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // nLast is the last position where the find string still fits.
    const int nLast = nText - nFind;
    int iPos;
    // Both directions step one past the previous match, so repeated calls do not find it again. In
    // "cat cat", searching down from a match at 0 starts at 1 and finds 4. Searching up from 4
    // starts at min(3, 4) = 3 and finds 0.
    if (bUp)
        iPos = loc.m_iChar < 0 ? nLast : std::min(loc.m_iChar - 1, nLast);
    else
        iPos = loc.m_iChar < 0 ? 0 : loc.m_iChar + 1;
    // The location is cleared first, so every failed search leaves "no match" behind.
    loc.m_iChar = -1;
    // A field shorter than the find string starts below 0: nothing to find.
    if (nFind == 0 || iPos < 0 || nLast < 0)
        return -1;
    const QStringView text(strText);
    for (; bUp ? iPos >= 0 : iPos <= nLast; iPos += bUp ? -1 : 1) {
        // The stop position itself is excluded in both directions. Searching down with iStop 4 in
        // "cat cat" fails rather than matching at 4.
        if (iStop >= 0 && (bUp ? iPos <= iStop : iPos >= iStop))
            return -1;
        // Case-insensitive comparison uses Qt's case folding, not only ASCII.
        if (text.mid(iPos, nFind).compare(strFind, cs) != 0)
            continue;
        // A match must have a boundary on each side that has a neighbour; text edges count as
        // boundaries. In "concat cat", "cat" at 3 follows 'n' and is skipped, so the match is at
        // 7.
        if (dwFlags & FIND_WHOLE_WORD) {
            if (iPos > 0 && !IsWordBoundary(CharBefore(strText, iPos)))
                continue;
            if (iPos + nFind < nText && !IsWordBoundary(CharAt(strText, iPos + nFind)))
                continue;
        }
        loc.m_iChar = iPos;
        return iPos;
    }
    return -1;
}
