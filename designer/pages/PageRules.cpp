// The element pages' decisions.
#include "designer/pages/PageRules.h"

#include "designer/model/ElementItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/VarDict.h"
#include "designer/pages/PageStrings.h"
#include "designer/shell/VekDialogs.h"

#include <QFileInfo>

#include <algorithm>

// Example: shared index 3 becomes skip index 2. A shared index of 0 also maps to 0, so the result
// is never negative.
int SkipComboFromBranch(int iBranchMode, UINT nBranchCount)
{
    const int n = ComboFromBranch(iBranchMode, nBranchCount);
    return n > 0 ? n - 1 : 0;
}

// The inverse of SkipComboFromBranch: it adds back the one that the missing "Next element" entry
// takes away.
void SkipBranchFromCombo(int iIndex, int& iBranchMode, UINT& nBranchCount)
{
    BranchFromCombo(iIndex + 1, iBranchMode, nBranchCount);
}

// Modes 1–2 are reconcile and modes 3–4 are loop back; a loop-back mode is shifted down by 2 so
// both share the same branch list. Example: mode 4 with count n looks up ComboFromBranch(2, n),
// minus one, clamped to the range 0 to EDIT_NUMBER_MARKER. Modes 5 and 6 carry no number, and any
// other mode means none.
EditChoice EditChoiceFromMode(int iMode, UINT nCount)
{
    EditChoice c;
    switch (iMode) {
    case 1:
    case 2:
        c.iProcess = EDIT_RECONCILE;
        c.iNumber = std::max(0, ComboFromBranch(iMode, nCount) - 1);
        break;
    case 3:
    case 4:
        c.iProcess = EDIT_LOOP_BACK;
        c.iNumber = std::max(0, ComboFromBranch(iMode - 2, nCount) - 1);
        break;
    case 5:
        c.iProcess = EDIT_LAUNCH;
        break;
    case 6:
        c.iProcess = EDIT_LINK;
        break;
    default:
        c.iProcess = EDIT_NONE;
        break;
    }
    // Anything past the five counted entries is shown as "Marker...".
    if (c.iNumber > EDIT_NUMBER_MARKER)
        c.iNumber = EDIT_NUMBER_MARKER;
    return c;
}

// The inverse of EditChoiceFromMode. iBranch starts at BRANCH_SKIP, so it has a value before
// BranchFromCombo writes it. Loop back adds 2, so stored modes 3–4 read back as loop back. Launch,
// link and none all clear the count.
void EditModeFromChoice(const EditChoice& choice, int& iMode, UINT& nCount)
{
    switch (choice.iProcess) {
    case EDIT_RECONCILE:
    case EDIT_LOOP_BACK: {
        int iBranch = BRANCH_SKIP;
        BranchFromCombo(choice.iNumber + 1, iBranch, nCount);
        iMode = iBranch + (choice.iProcess == EDIT_LOOP_BACK ? 2 : 0);
        break;
    }
    case EDIT_LAUNCH:
        iMode = 5;
        nCount = 0;
        break;
    case EDIT_LINK:
        iMode = 6;
        nCount = 0;
        break;
    default:
        iMode = 0;
        nCount = 0;
        break;
    }
}

// Trims the text in place, so the stored value has no outer spaces. Web addresses are only checked
// for the listed characters and for spaces. Anything else is treated as a relative path. Example:
// "docs\a.pdf" splits into "docs" and "a.pdf", and each part must pass CValidateFileName, whose
// own error id and message are returned. "a//b" or a trailing slash gives an empty part and is
// refused.
CDdvError CheckEditLink(QString& strText)
{
    strText = strText.trimmed();
    if (strText.isEmpty())
        return DdvFail(pagestr::IDS_REQUIRED);
    if (strText.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || strText.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        static const QString kBad = QStringLiteral("\\*?\"<>|;");
        for (const QChar c : strText) {
            if (kBad.contains(c) || c.isSpace())
                return DdvFail(168);
        }
        return {};
    }
    // A file: relative parts below the linked-documents folder only.
    QString strPath = strText;
    strPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (strPath.startsWith(QLatin1Char('/')))
        return DdvFail(168);
    const QStringList parts = strPath.split(QLatin1Char('/'));
    for (const QString& strPart : parts) {
        if (strPart.isEmpty() || strPart == QLatin1String("..") || strPart == QLatin1String("."))
            return DdvFail(168);
        CValidateFileName check(strPart);
        if (!check.IsOK()) {
            CDdvError e;
            e.nId = check.GetErrorId();
            e.strText = check.GetErrorMessage();
            return e;
        }
    }
    return {};
}

// An empty name passes; only the listed characters are refused.
CDdvError CheckControlFileName(QString& strText)
{
    strText = strText.trimmed();
    static const QString kBad = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : strText) {
        if (kBad.contains(c))
            return DdvFail(3091);
    }
    return {};
}

// Only the suffix counts, and case is ignored: "X.MUR" gives 0, and a name with no suffix gives
// -1.
int LaunchFieldForFile(const QString& strFile)
{
    const QString strExt = QFileInfo(strFile).suffix();
    if (strExt.compare(QLatin1String("mur"), Qt::CaseInsensitive) == 0)
        return 0;
    if (strExt.compare(QLatin1String("elm"), Qt::CaseInsensitive) == 0)
        return 1;
    return -1;
}

// Exactly MAX_SHARED checked variables is still allowed.
CDdvError CheckSharedCount(int nChecked)
{
    return nChecked > MAX_SHARED ? DdvFail(593) : CDdvError {};
}

// A name is turned down when it is empty, sits in a table or table category, contains "&C" in any
// case, or matches an ID variable, ignoring case and the ID's outer spaces.
bool OffersSharedVariable(
    const QString& strName, bool bInTable, bool bTableCategory, const QStringList& idVars)
{
    if (strName.isEmpty() || bInTable || bTableCategory)
        return false;
    if (strName.contains(QLatin1String("&C"), Qt::CaseInsensitive))
        return false;
    for (const QString& strId : idVars) {
        if (strId.trimmed().compare(strName, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

CDdvError PackSkipped(const std::array<bool, SKIPPED_CATEGORIES>& checked,
    const std::array<bool, SKIPPED_CATEGORIES>& blank, WORD& wFlags)
{
    // 0xBF00 clears the six category bits (0x0100–0x2000) and 0x8000 together, while bit 0x4000
    // and the low byte are kept. Example: checking categories 0 and 2 gives 0x0100 | 0x0400 |
    // 0x8000 = 0x8500.
    WORD w = static_cast<WORD>(wFlags & ~0xBF00);
    int nChecked = 0, nBlank = 0, iLastBlank = -1;
    for (int i = 0; i < SKIPPED_CATEGORIES; ++i) {
        if (!checked[static_cast<size_t>(i)])
            continue;
        w |= SkippedBit(i);
        ++nChecked;
        if (blank[static_cast<size_t>(i)]) {
            ++nBlank;
            iLastBlank = i;
        }
    }
    if (nChecked == 0) {
        CDdvError e = DdvFail(281);
        e.iFocus = 0;
        return e;
    }
    // A single checked category may have a blank condition. The blank check applies only when two
    // or more categories are checked.
    if (nChecked > 1) {
        w |= 0x8000;
        if (nBlank > 1) {
            CDdvError e = DdvFail(282);
            e.iFocus = iLastBlank;
            return e;
        }
    }
    // wFlags is written only on success; when a value is refused, the caller's word stays
    // unchanged.
    wFlags = w;
    return {};
}

// An empty name is accepted. Every "&" must be followed by "C"; a lowercase "c" there is changed
// to "C" in the text itself. Example: "pic&c.png" becomes "pic&C.png" and passes, while "a&b.gif"
// is refused with 141.
CDdvError CheckImageName(QString& strText)
{
    strText = strText.trimmed();
    if (strText.isEmpty())
        return {};
    CValidateFileName check(strText);
    if (!check.IsOK()) {
        CDdvError e;
        e.nId = check.GetErrorId();
        e.strText = check.GetErrorMessage();
        return e;
    }
    for (int i = 0; i < strText.size(); ++i) {
        if (strText[i] != QLatin1Char('&'))
            continue;
        if (i + 1 < strText.size() && strText[i + 1] == QLatin1Char('c'))
            strText[i + 1] = QLatin1Char('C');
        if (i + 1 >= strText.size() || strText[i + 1] != QLatin1Char('C'))
            return DdvFail(141);
    }
    // The last four characters, compared in upper case, must be one of the listed extensions.
    const QString strExt = strText.right(4).toUpper();
    static const QStringList kExts = { QStringLiteral(".BMP"), QStringLiteral(".GIF"), QStringLiteral(".JPG"),
        QStringLiteral(".ICO"), QStringLiteral(".EMF"), QStringLiteral(".PNG") };
    if (!kExts.contains(strExt))
        return DdvFail(143);
    return {};
}

WORD TableSequence(bool bElementPerColumn, bool bColumnFirst)
{
    // Example: element per column plus column first gives 0x3.
    return static_cast<WORD>((bColumnFirst ? 0x1 : 0) | (bElementPerColumn ? 0x2 : 0));
}

CDdvError CheckTableCategories(size_t nCategories)
{
    return nCategories == 0 ? DdvFail(260) : CDdvError {};
}

// The men/women check comes first, so when both checks fail only the focus-0 refusal is reported.
CDdvError CheckApplicability(bool bMen, bool bWomen, const std::array<bool, 6>& modes)
{
    if (!bMen && !bWomen) {
        CDdvError e = DdvFail(281);
        e.iFocus = 0;
        return e;
    }
    if (std::none_of(modes.begin(), modes.end(), [](bool b) { return b; })) {
        CDdvError e = DdvFail(281);
        e.iFocus = 2;
        return e;
    }
    return {};
}

QString CalcMaxText(LONG lTo)
{
    return lTo == DDV_TO_TOP ? QString() : QString::number(lTo);
}

QString FontDescription(const QString& strFace, UINT nPoints, bool bBold, bool bItalic, bool bUnderline)
{
    QString s = strFace + QStringLiteral(" %1 pt").arg(nPoints);
    if (bBold || bItalic || bUnderline) {
        s += QStringLiteral("  (");
        if (bBold)
            s += QStringLiteral(" b");
        if (bItalic)
            s += QStringLiteral(" i");
        if (bUnderline)
            s += QStringLiteral(" u");
        s += QStringLiteral(" )");
    }
    return s;
}

// A null dictionary, a negative index, an index past the end, or a missing variable all give an
// empty string.
QString QuestionNumberText(const CVarDict* pDict, int iVarIndex)
{
    if (!pDict || iVarIndex < 0 || static_cast<UINT>(iVarIndex) >= pDict->GetSize())
        return QString();
    const CVarItems* pVar = pDict->GetVar(iVarIndex);
    return pVar ? pVar->m_strQNum : QString();
}
