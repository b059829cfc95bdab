// The element pages by class name, as the views ask for them.
#include "designer/pages/PageInstall.h"

#include "designer/pages/CardDialogs.h"
#include "designer/pages/ElementPages.h"
#include "designer/pages/FormatPages.h"
#include "designer/pages/NewType.h"
#include "designer/pages/RespPages.h"
#include "designer/pages/TestPages.h"
#include "designer/pages/Validators.h"
#include "designer/settings/OptsChecks.h"
#include "designer/shell/VekViews.h"

#include <QApplication>

#include <functional>
#include <map>

// The response pages are asked first, so a class name MakeRespPage accepts never reaches the table
// below. A name found in neither place goes to MakeTestPage, and whatever that returns is handed
// back unchanged. Lookup is an exact, case-sensitive match on the class name.
CBlockPage* MakeElementPage(const QString& strClass, QWidget* pParent)
{
    using Maker = std::function<CBlockPage*(QWidget*)>;
    // The table is built once, on the first call, and then shared by every later call. Each entry
    // builds its page with the caller's parent, so adding a page class means adding one name and
    // one lambda here.
    static const std::map<QString, Maker> makers = {
        { QStringLiteral("CPageData"), [](QWidget* p) { return new CPageData(p); } },
        { QStringLiteral("CPageInfo"), [](QWidget* p) { return new CPageInfo(p); } },
        { QStringLiteral("CPageSkip"), [](QWidget* p) { return new CPageSkip(p); } },
        { QStringLiteral("CPageEdit"), [](QWidget* p) { return new CPageEdit(p); } },
        { QStringLiteral("CPageEditLaunch"), [](QWidget* p) { return new CPageEditLaunch(p); } },
        { QStringLiteral("CPageSect"), [](QWidget* p) { return new CPageSect(p); } },
        { QStringLiteral("CPageTable"), [](QWidget* p) { return new CPageTable(p); } },
        { QStringLiteral("CPageAuto"), [](QWidget* p) { return new CPageAuto(p); } },
        { QStringLiteral("CPageAppl"), [](QWidget* p) { return new CPageAppl(p); } },
        { QStringLiteral("CPageProbe"), [](QWidget* p) { return new CPageProbe(p); } },
        { QStringLiteral("CPageImage"), [](QWidget* p) { return new CPageImage(p); } },
        { QStringLiteral("CPageStyle"), [](QWidget* p) { return new CPageStyle(p); } },
        { QStringLiteral("CPageCalc"), [](QWidget* p) { return new CPageCalc(p); } },
        { QStringLiteral("CPageSkipped"), [](QWidget* p) { return new CPageSkipped(p); } },
        { QStringLiteral("CPageMemo"), [](QWidget* p) { return new CPageMemo(p); } },
        { QStringLiteral("CPageFormNotes"), [](QWidget* p) { return new CPageFormNotes(p); } },
        { QStringLiteral("CPageMarker"), [](QWidget* p) { return new CPageMarker(p); } },
        { QStringLiteral("CPageComment"), [](QWidget* p) { return new CPageComment(p); } },
        { QStringLiteral("CPageFormat"), [](QWidget* p) { return new CPageFormat(p); } },
        { QStringLiteral("CPageFormShape"), [](QWidget* p) { return new CPageFormShape(p); } },
        { QStringLiteral("CPageFormColor"), [](QWidget* p) { return new CPageFormColor(p); } },
        { QStringLiteral("CPageReport"), [](QWidget* p) { return new CPageReport(p); } },
        { QStringLiteral("CPageRepDetails"), [](QWidget* p) { return new CPageRepDetails(p); } },
        { QStringLiteral("CPageRepFonts"), [](QWidget* p) { return new CPageRepFonts(p); } },
    };
    if (CBlockPage* pResp = MakeRespPage(strClass, pParent))
        return pResp;
    // Only names that MakeRespPage turned down are looked up here.
    const auto it = makers.find(strClass);
    if (it == makers.end())
        return MakeTestPage(strClass, pParent);
    return it->second(pParent);
}

namespace {

// Turns a validator result into what the option sheets understand. A passing check gives an empty
// refusal. A failure with no text gets a generic message, so a sheet never shows a blank box. The
// focus index is passed through unchanged, so the sheet can put the focus back on the refused
// part.
COptsRefusal Refusal(const CDdvError& e)
{
    if (!e.Failed())
        return {};
    return COptsRefusal { e.strText.isEmpty() ? QStringLiteral("Invalid value.") : e.strText, e.iFocus };
}

} // namespace

// Each check the option sheets need is a small wrapper that calls one page validator with its
// boolean argument fixed, then converts the result with Refusal. The sheets therefore refuse
// values by exactly the same rules as the pages.
COptsChecks PageOptsChecks()
{
    COptsChecks c;
    c.prefix = [](QString& s) { return Refusal(DDV_Prefix(s, false)); };
    c.varForm = [](QString& s) { return Refusal(DDV_VNForm(s, true)); };
    c.codeForm = [](QString& s) { return Refusal(DDV_CodeForm(s)); };
    c.exclusive = [](LONG l1, LONG l2) { return Refusal(DDV_Exclusive(l1, l2)); };
    c.date = [](QString& s, LONG& l, int iForm, int nFixed) {
        return Refusal(DDV_Date(s, l, iForm, nFixed, false));
    };
    c.dateRange = [](LONG l1, LONG l2) { return Refusal(DDV_DateRange(l1, l2)); };
    c.time = [](QString& s, LONG& l) { return Refusal(DDV_Time(s, l, false)); };
    c.timeRange = [](LONG l1, LONG l2) { return Refusal(DDV_TimeRange(l1, l2)); };
    // DDV_SpanComponents also reports a count through nCount, but only the refusal reaches the
    // sheet; the count is dropped.
    c.spanComponents = [](const std::array<bool, 7>& checked) {
        UINT nCount = 0;
        return Refusal(DDV_SpanComponents(checked, nCount));
    };
    c.spanUnits = [](int iUnit, LONG lMin, LONG lMax, int iShortest, int iLongest) {
        return Refusal(DDV_SpanUnits(iUnit, lMin, lMax, iShortest, iLongest));
    };
    c.calcMax = [](QString& s, LONG& lMax, LONG lMin) { return Refusal(DDV_CalcMax(s, lMax, lMin)); };
    c.limitText = LimitText;
    return c;
}

// The page maker is installed here, so this must run before any view asks for a page. Until then
// CVekViewTable has no way to build element pages.
void InstallElementPages()
{
    SetOptsChecks(PageOptsChecks());
    CVekViewTable::SetPageMaker(MakeElementPage);
    // The active window is looked up each time Insert asks, not once at install time, so the
    // dialog's parent is whichever window is active at that moment.
    CVekListView::SetNewTypeHook([] { return AskNewType(QApplication::activeWindow()); });
    InstallCardDialogs();
}
