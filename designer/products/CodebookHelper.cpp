// The shared product bookkeeping: skip sections, branch targets, table labels and the codebook's columns.
#include "designer/products/CodebookHelper.h"

#include "common/VekVar.h"
#include "designer/model/DataItems.h"
#include "designer/model/SkipCode.h"
#include "designer/model/VekDoc.h"

#include <algorithm>

void CCodebookHelper::SetSkip(UINT nSkip, UINT nTarget, UINT nType, bool bReplace)
{
    // Nothing opens unless an element lies strictly between skip and target: a skip at 4 to 5
    // covers none, one at 4 to 8 covers 5, 6 and 7.
    if (nTarget <= nSkip + 1)
        return;
    auto pSection = std::make_unique<CSkipSection>();
    pSection->m_nFirst = nSkip + 1;
    pSection->m_nTarget = nTarget;
    pSection->m_nSkipType = nType;
    pSection->m_bReplace = bReplace;
    m_sections.push_back(std::move(pSection));
    m_bInSkip = true;
}

bool CCodebookHelper::CheckSkipStatus(UINT nElem)
{
    // Drops every section that does not cover nElem, so elements must come in ascending order and
    // the first check after SetSkip must be at nSkip + 1 or later, or the new section closes at
    // once. A section whose target is not after its first element stays open for every element
    // from m_nFirst on.
    std::erase_if(m_sections, [nElem](const std::unique_ptr<CSkipSection>& p) {
        if (p->m_nFirst < p->m_nTarget)
            return nElem < p->m_nFirst || nElem >= p->m_nTarget;
        return nElem < p->m_nFirst;
    });
    m_bInSkip = !m_sections.empty();
    return m_bInSkip;
}

int CCodebookHelper::GetSkipType() const
{
    if (m_sections.empty())
        return -1;
    bool bZero = false;
    bool bOne = false;
    for (const auto& p : m_sections) {
        // Any nonzero skip type counts as type 1.
        if (p->m_nSkipType == 0)
            bZero = true;
        else
            bOne = true;
    }
    if (bZero && bOne)
        return 2;
    return bZero ? 0 : 1;
}

bool CCodebookHelper::ReplaceValues() const
{
    return std::any_of(m_sections.begin(), m_sections.end(), [](const auto& p) { return p->m_bReplace; });
}

UINT BranchQx(UINT nElem, int nCount)
{
    // A forward count steps past the skip element: element 10 with 3 gives 14, with -3 gives 7,
    // with 0 stays 10; with -20 the negative result is clamped to 0.
    const long long n = static_cast<long long>(nElem) + nCount + (nCount > 0 ? 1 : 0);
    return n < 0 ? 0 : static_cast<UINT>(n);
}

long long BranchQx(const QMap<QString, UINT>& markers, const QString& strMarker)
{
    // The lookup key is trimmed and upper-cased, so the map's keys must already be stored that
    // way.
    const auto it = markers.constFind(strMarker.trimmed().toUpper());
    return it == markers.constEnd() ? -1 : static_cast<long long>(it.value());
}

UINT CheckAllLength(UINT nItems, bool bAnySpecial)
{
    // For example, 10 items need two digits, and so do 7 items with a special code; 9 without one
    // take one.
    return nItems > 9 || (nItems > 6 && bAnySpecial) ? 2 : 1;
}

QStringList TableSkipLabels(
    const QString& strName, bool bPerCategory, const QString& strLetters, UINT nNumbered)
{
    QStringList out;
    // The number after the fifth character, e.g. 12 from "Skip-12"; toUInt gives 0 when that part
    // is not a number.
    const UINT nBase = strName.mid(5).toUInt();
    for (qsizetype k = 0; k < strLetters.size(); ++k) {
        if (bPerCategory) {
            QString str = strName;
            const qsizetype i = str.indexOf(QLatin1Char('&'));
            if (i >= 0)
                str.replace(i, 2, strLetters.at(k));
            out << str;
        } else if (k == 0) {
            out << strName;
        } else {
            // "Skip-12" with nNumbered 3 and letters "ABC" gives Skip-12, Skip-15, Skip-18.
            out << QStringLiteral("Skip-%1").arg(nBase + static_cast<UINT>(k) * nNumbered);
        }
    }
    return out;
}

UINT QuestionColumnWidth(int nWidest)
{
    const UINT w = static_cast<UINT>(std::clamp(nWidest, 0, 1440));
    // 0 gives 180, 1000 gives (1090 / 90 + 1) x 90 = 1170, and anything at or above 1440 gives
    // 1620.
    return ((w + 90) / 90 + 1) * 90;
}

CCodebookColumns CCodebookColumns::Make(UINT nQuestion, UINT nVariable)
{
    CCodebookColumns c;
    c.Q = nQuestion;
    c.V = nVariable;
    // Q 1000 and V 800 give C = min(5040, 3400) = 3400.
    c.C = std::min(TEXT_WIDTH / 2, nQuestion + 3 * nVariable);
    return c;
}

QString CodebookStyleWords(int nStyle, const CCodebookColumns& c, bool bRightToLeft)
{
    switch (nStyle) {
    case 1:
        // Right to left, the question style aligns right and indents from the right margin instead
        // of the left.
        if (bRightToLeft)
            return QStringLiteral("\\rtlpar\\qr\\s1\\sa60\\sb60\\keep\\keepn\\fi-%1\\ri%2").arg(c.Q).arg(c.Q);
        return QStringLiteral("\\s1\\sa60\\sb60\\keep\\keepn\\fi-%1\\li%2").arg(c.Q).arg(c.Q);
    case 2:
        return QStringLiteral("\\s2\\sa60\\sb60\\keep\\keepn\\fi-%1\\li%2").arg(c.V).arg(c.Q + c.V);
    case 3:
        return QStringLiteral("\\s3\\sa0\\sb20\\keep\\keepn\\fi-%1\\li%2").arg(c.C).arg(c.C);
    case 4:
        return QStringLiteral("\\s4\\sa60\\sb60\\keep\\keepn\\fi-%1\\li%2").arg(c.Q).arg(c.Q);
    default:
        return QStringLiteral("\\s5\\sa60\\sb60\\keep\\keepn\\li%1").arg(c.Q + c.V);
    }
}

QString CodebookStyleSheet(const CCodebookColumns& c, bool bRightToLeft)
{
    static const char* const trailers[] = { "\\tx0 \\sbasedon0\\snext1 Question;}",
        "\\tx0 \\sbasedon0\\snext2 Variable;}", "\\tx0 \\sbasedon0\\snext3 Values;}",
        "\\tx0 \\sbasedon0\\snext3 Branch;}", "\\tx0 \\sbasedon0\\snext4 Notes;}}" };
    QString str
        = QStringLiteral("{\\stylesheet{\\fs20 \\sbasedon222\\snext0{\\*\\keycode \\shift\\ctrl n} Normal;}");
    for (int n = 1; n <= 5; ++n) {
        // The fifth trailer's extra brace closes the whole style-sheet group.
        str += QLatin1Char('{') + CodebookStyleWords(n, c, bRightToLeft) + QStringLiteral("\\fs20")
            + QLatin1String(trailers[n - 1]);
        str += QStringLiteral("\r\n");
    }
    return str;
}

void ApplySkipChoice(CVekVar& var, WORD wSkipped)
{
    // Both skip flags are cleared first so that an earlier choice does not linger when the new one
    // lacks them.
    var.m_dwFlags &= ~(VARFLAG_SKIP_MASK | VARFLAG_SKIP_CONDITIONAL);
    var.m_dwFlags |= wSkipped & VARFLAG_SKIP_MASK;
    if ((wSkipped & SKIPPED_BY_CONDITION) != 0)
        var.m_dwFlags |= VARFLAG_SKIP_CONDITIONAL;
}

LONG SkipCodeOf(const CDataItems& data, CVekVar& var)
{
    return ElementSkipCode(data, var);
}
