// CBuildPage and the pages of every product's build options.
#include "designer/settings/BuildPage.h"

#include "designer/model/BuildItems.h"
#include "designer/settings/BuildAudio.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <limits>

CBuildPage::CBuildPage(const QString& strTitle, QWidget* pParent)
    : QWidget(pParent)
    , m_strTitle(strTitle)
    , m_pForm(new QFormLayout(this))
{
}

void CBuildPage::Load()
{
    for (Binding& b : m_bindings)
        b.load();
}

bool CBuildPage::Validate()
{
    for (Binding& b : m_bindings) {
        if (b.valid && !b.valid()) {
            b.pWidget->setFocus();
            return false;
        }
    }
    return true;
}

void CBuildPage::Save()
{
    for (Binding& b : m_bindings)
        b.save();
}

void CBuildPage::AddCheck(const QString& strCaption, int& nField)
{
    auto* p = new QCheckBox(strCaption, this);
    m_pForm->addRow(p);
    m_bindings.push_back({ p, [p, &nField] { p->setChecked(nField != 0); }, {},
        [p, &nField] { nField = p->isChecked() ? 1 : 0; } });
}

void CBuildPage::AddNumberBinding(
    const QString& strCaption, std::function<UINT()> get, std::function<void(UINT)> set)
{
    auto* p = new QLineEdit(this);
    m_pForm->addRow(strCaption, p);
    m_bindings.push_back({ p, [p, get] { p->setText(QString::number(get())); },
        [p] {
            bool bOk = false;
            p->text().trimmed().toUInt(&bOk);
            if (!bOk)
                platform::prompt().Show(QString::fromLatin1(BUILD_MSG_INTEGER), platform::Icon::Warning);
            return bOk;
        },
        [p, set] { set(p->text().trimmed().toUInt()); } });
}

void CBuildPage::AddNumber(const QString& strCaption, UINT& nField)
{
    AddNumberBinding(
        strCaption, [&nField] { return nField; }, [&nField](UINT n) { nField = n; });
}

void CBuildPage::AddNumber(const QString& strCaption, int& nField)
{
    AddNumberBinding(
        strCaption, [&nField] { return static_cast<UINT>(std::max(nField, 0)); },
        [&nField](UINT n) {
            nField = static_cast<int>(std::min<UINT>(n, static_cast<UINT>(std::numeric_limits<int>::max())));
        });
}

void CBuildPage::AddText(const QString& strCaption, QString& strField)
{
    auto* p = new QLineEdit(this);
    m_pForm->addRow(strCaption, p);
    m_bindings.push_back({ p, [p, &strField] { p->setText(strField); }, {},
        [p, &strField] { strField = p->text().trimmed(); } });
}

void CBuildPage::AddPassword(const QString& strCaption, QString& strField)
{
    auto* p = new QLineEdit(this);
    p->setEchoMode(QLineEdit::Password);
    p->setObjectName(QStringLiteral("password"));
    m_pForm->addRow(strCaption, p);
    m_bindings.push_back({ p, [p, &strField] { p->setText(strField); }, {},
        [p, &strField] { strField = p->text().trimmed(); } });
}

void CBuildPage::AddChoice(const QString& strCaption, int& nField, const QStringList& choices)
{
    auto* p = new QComboBox(this);
    p->addItems(choices);
    m_pForm->addRow(strCaption, p);
    m_bindings.push_back(
        { p, [p, &nField] { p->setCurrentIndex(nField >= 0 && nField < p->count() ? nField : 0); }, {},
            [p, &nField] { nField = p->currentIndex(); } });
}

namespace {

size_t LangIndex(const CBuildItems& items, size_t nLangs)
{
    const int n = items.m_arrLCIDs.GetCurrentIndex();
    return n >= 0 && static_cast<size_t>(n) < nLangs ? static_cast<size_t>(n) : 0;
}

QString S(const char* psz)
{
    return QString::fromUtf8(psz);
}

const QStringList kSpinOrKeypad = { QStringLiteral("Spin controls"), QStringLiteral("Keypad") };

void AiPage(CBuildPage* p, CBuildSheetPages::PageKind kind, UINT nMode, CBuildAIItems& ai)
{
    CBuildAIItems::Lang* pLang
        = ai.m_arrLang.empty() ? nullptr : &ai.m_arrLang[LangIndex(ai, ai.m_arrLang.size())];
    switch (kind) {
    case CBuildSheetPages::PAGE_AI_OPERATIONS:
        p->AddCheck(S("Restrict the use of \"Refuse to Answer\""), ai.m_bRestrictRefuse);
        p->AddCheck(S("&Hide disallowed special response buttons"), ai.m_bHideDisallowed);
        p->AddCheck(S("&Replace entered values with skip code"), ai.m_bReplaceWithSkip);
        p->AddCheck(S("&Disallow resumption of completed interviews"), ai.m_bDisallowResume);
        p->AddCheck(S("Disallow interviewer &comments"), ai.m_bDisallowComments);
        p->AddCheck(S("Display each pro&be at first visit to question"), ai.m_bProbeFirst);
        p->AddCheck(S("&Save interviews without prompting"), ai.m_bSaveWithoutPrompt);
        // The handheld build keeps its own pause.
        if (nMode == 8)
            p->AddNumber(S("&Pause between screens:"), ai.m_arrHandheld[4]);
        else
            p->AddNumber(S("&Pause between screens:"), ai.m_nPause);
        p->AddPassword(S("E&xit password:"), ai.m_strExitPassword);
        p->AddCheck(
            S("&Format dates, times, and numbers according to associated language"), ai.m_bTranslatedFormat);
        p->AddCheck(S("&Generate unique data file for each interview"), ai.m_arrUniqueAndPhrases[0]);
        p->AddCheck(S("Calculate automatic &variables when skipped"), ai.m_bCalcWhenSkipped);
        p->AddCheck(S("Displa&y progress bar"), ai.m_bProgressBar);
        p->AddCheck(S("Bottom lef&t"), ai.m_bProgressBottomLeft);
        break;
    case CBuildSheetPages::PAGE_AI_KEYBOARD:
        p->AddCheck(S("Support &keyboard input"), ai.m_bKeyboard);
        p->AddNumber(S("Don't Know"), ai.m_arrSpecialKeys[0]);
        p->AddNumber(S("Refused"), ai.m_arrSpecialKeys[1]);
        p->AddNumber(S("Not Applicable"), ai.m_arrSpecialKeys[2]);
        break;
    case CBuildSheetPages::PAGE_AI_APPEARANCE:
        p->AddCheck(S("Show question &numbers"), ai.m_bShowNumbers);
        p->AddNumber(S("Focus displacement"), ai.m_nFocus);
        p->AddText(S("&Key letter separator"), ai.m_strKeySeparator);
        p->AddCheck(S("Insert &letter codes"), ai.m_bLetterCodes);
        p->AddCheck(S("Append \"Choose one\""), ai.m_arrUniqueAndPhrases[1]);
        p->AddCheck(S("Append \"Check all that apply\""), ai.m_arrUniqueAndPhrases[2]);
        p->AddCheck(S("Append \"Rank from first to last\""), ai.m_arrUniqueAndPhrases[3]);
        break;
    case CBuildSheetPages::PAGE_AI_COLORS:
        p->AddCheck(S("Background texture"), ai.m_bTextureOn);
        break;
    case CBuildSheetPages::PAGE_AI_DATETIME:
        p->AddChoice(S("Dates"), ai.m_arrSpin[0], kSpinOrKeypad);
        p->AddChoice(S("Times (of day)"), ai.m_arrSpin[1], kSpinOrKeypad);
        p->AddChoice(S("Time Spans"), ai.m_arrSpin[2], kSpinOrKeypad);
        break;
    case CBuildSheetPages::PAGE_AI_REPORTS:
        p->AddCheck(S("Produce summary &reports"), ai.m_bSummaryReports);
        p->AddCheck(S("Prompt to &view report"), ai.m_bPromptReport);
        p->AddCheck(S("Include interviewer &comments"), ai.m_bIncludeComments);
        break;
    case CBuildSheetPages::PAGE_AI_FILES:
        if (pLang) {
            p->AddText(S("Directory for &button bitmap files:"), pLang->arrTexts[1]);
            p->AddText(S("Directory for &image files:"), pLang->arrTexts[2]);
            p->AddText(S("Directory for &linked documents:"), pLang->arrTexts[3]);
        }
        p->AddCheck(S("Prompt to &view image list file"), ai.m_bPromptImages);
        p->AddCheck(S("Prompt to view linked &documents list file"), ai.m_bPromptDocs);
        break;
    default:
        break;
    }
}

} // namespace

CBuildPage* MakeBuildPage(CBuildSheetPages::PageKind kind, const QString& strTitle, UINT nMode,
    CBuildItems* pItems, CVekDoc* pDoc, QWidget* pParent)
{
    (void)pDoc;
    using K = CBuildSheetPages;
    if (kind == K::PAGE_AI_AUDIO) {
        auto* pAi = dynamic_cast<CBuildAIItems*>(pItems);
        return pAi ? new CBuildAudio(strTitle, *pAi, pParent) : nullptr;
    }
    auto* p = new CBuildPage(strTitle, pParent);
    if (auto* pAi = dynamic_cast<CBuildAIItems*>(pItems)) {
        AiPage(p, kind, nMode, *pAi);
    } else if (auto* pQx = dynamic_cast<CBuildQxItems*>(pItems)) {
        if (kind == K::PAGE_QX_LAYOUT) {
            p->AddChoice(S("Orientation"), pQx->m_nOrientation, { S("Portrait"), S("Landscape") });
            p->AddNumber(S("Left"), pQx->m_arrMargins[0]);
            p->AddNumber(S("Right"), pQx->m_arrMargins[1]);
            p->AddNumber(S("Top"), pQx->m_arrMargins[2]);
            p->AddNumber(S("Bottom"), pQx->m_arrMargins[3]);
            p->AddNumber(S("Questions"), pQx->m_arrSpacing[0]);
            p->AddNumber(S("Responses"), pQx->m_arrSpacing[1]);
            p->AddCheck(S("Hide numeric code values"), pQx->m_bHideCodes);
        } else if (!pQx->m_arrLang.empty()) {
            const CRichFontTable& fonts = pQx->m_arrLang[LangIndex(*pQx, pQx->m_arrLang.size())].fonts;
            for (int i = 0; i < fonts.GetSize(); ++i)
                p->Form()->addRow(new QLabel(fonts.GetAt(i)->m_strName, p));
        }
    } else if (auto* pDe = dynamic_cast<CBuildDEItems*>(pItems)) {
        p->AddCheck(S("Display all code values"), pDe->m_bAllCodes);
        p->AddCheck(S("Tab automatically when a field is filled"), pDe->m_bAutoTab);
        p->AddCheck(S("Prompt before saving changes"), pDe->m_bPromptSave);
        p->AddCheck(S("Show message upon verification check"), pDe->m_bVerifyMessage);
        p->AddCheck(S("Allow a missing value for all non-ID fields"), pDe->m_bAllowMissing);
        p->AddCheck(S("Replace entered values with skip code"), pDe->m_bReplaceWithSkip);
        const char* keys[] = { "Don't Know", "Refused", "Not Applicable", "Code List", "Check mark" };
        for (size_t i = 0; i < pDe->m_arrKeys.size(); ++i)
            p->AddNumber(S(keys[i]), pDe->m_arrKeys[i]);
    } else if (auto* pWeb = dynamic_cast<CBuildWebItems*>(pItems)) {
        if (kind == K::PAGE_WEB_OPERATIONS) {
            p->AddCheck(S("&Replace entered values with skip code"), pWeb->m_bReplaceWithSkip);
            p->AddCheck(S("Show question &numbers"), pWeb->m_bShowNumbers);
            p->AddCheck(S("using &translated format"), pWeb->m_bTranslatedFormat);
            p->AddCheck(S("Display &progress bar"), pWeb->m_bProgressBar);
            p->AddCheck(
                S("Auto-sub&mit Yes/No, Gender, Pick-one, and Numeric scale responses"), pWeb->m_bAutoSubmit);
            if (!pWeb->m_arrLang.empty())
                p->AddText(S("Sur&vey Name:"),
                    pWeb->m_arrLang[LangIndex(*pWeb, pWeb->m_arrLang.size())].strSurveyName);
            p->AddCheck(S("Append \"Choose one\""), pWeb->m_arrPhrases[0]);
            p->AddCheck(S("Append \"Check all that apply\""), pWeb->m_arrPhrases[1]);
            p->AddCheck(S("Append \"Rank from first to last\""), pWeb->m_arrPhrases[2]);
        }
    } else if (auto* pCb = dynamic_cast<CBuildCodebookItems*>(pItems)) {
        if (kind == K::PAGE_CODEBOOK) {
            const char* includes[] = { "Data Element and Automatic Variable Element n&otes",
                "Date, time of day, and time span &component variables",
                "S&kip Element instructions and notes", "&Edit Element instructions and notes",
                "&Information Element instructions and notes", "&Section Header text and notes",
                "&Use colors to distinguish element types", "Use SAS compliant names for &value labels" };
            for (size_t i = 0; i < pCb->m_arrIncludes.size(); ++i) {
                p->AddCheck(S(includes[i]), pCb->m_arrIncludes[i]);
                if (i == 5)
                    p->AddCheck(S("&Response Cards"), pCb->m_bResponseCards);
            }
        } else {
            p->AddText(S("&Item ID:"), pCb->m_strItemId);
            p->AddCheck(S("Specify Test Interview &Date:"), pCb->m_nTestDateChoice);
            p->AddCheck(S("Automatically include Item ID in &report file name"), pCb->m_bItemIdInReport);
            p->AddCheck(
                S("Ig&nore Skip and Edit instructions that precede included content"), pCb->m_bIgnoreLeading);
        }
    }
    return p;
}
