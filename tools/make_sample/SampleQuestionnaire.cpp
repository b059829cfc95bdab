// The bundled sample questionnaire, built item by item through the control document and its records.
#include "tools/make_sample/SampleQuestionnaire.h"

#include "common/Block.h"
#include "common/ColorRefItem.h"
#include "common/Expr.h"
#include "common/RichFontInfo.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ZicAutoItems.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicEditItems.h"
#include "interview/engine/ZicFormatItems.h"
#include "interview/engine/ZicGlobalItems.h"
#include "interview/engine/ZicInfoItems.h"
#include "interview/engine/ZicListItems.h"
#include "interview/engine/ZicReportItems.h"
#include "interview/engine/ZicSkipItems.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace sample {
namespace {

// Question flags of the screen: special answers, drop list. Back and Next
// (0x80, 0x100) are the engine's to set as it runs: a file that carried them
// would let Enter pass over a question nobody answered.
constexpr DWORD kAllowDontKnow = 0x10;
constexpr DWORD kAllowRefuse = 0x20;
constexpr DWORD kGathers = 0x2;
constexpr DWORD kDropList = 0x8;
constexpr DWORD kMove = 0;
constexpr DWORD kSpeakAnswers = 0x1000000;

constexpr int kAutoTime = 1;
constexpr int kAutoFixedText = 6;

// A fixed identity, so that every build writes the same questionnaire version
// and a data file from an earlier build still resumes.
// (Moved on whenever the questionnaire's variables change, so that no data
// file is read against variables it was not written with.)
constexpr qint64 kSpecTime = 1764547200; // 2025-12-01 00:00 UTC
constexpr std::int64_t kSpecSize = 8192;

QString Rtf(const QString& strText)
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 ") + strText
        + QStringLiteral("\\par}");
}

CExpr VarEquals(const QString& strVar, UINT nVar, WORD wValue)
{
    CExpr expr;
    expr.m_strText = strVar + QStringLiteral(" = ") + QString::number(wValue);
    expr.m_VarNames.append(strVar);
    expr.m_ElemNums.append(nVar);
    expr.m_Tokens = { MakeToken(TT_RELOP, REL_EQ), MakeToken(TT_VAR, 0), MakeToken(TT_CONST, wValue) };
    return expr;
}

class Builder
{
public:
    explicit Builder(bool bSelf)
        : m_bSelf(bSelf)
    {
        tagINTERVIEW& s = m_Global.m_Interview;
        s.iMode = bSelf ? 4 : 3;
        if (bSelf) {
            // Every item is heard: without recordings the voice reads the
            // texts, the answers and the scale points.
            s.bSpeechFallback = 1;
            s.bReadChoices = 1;
        }
        s.strKeySeparator = QStringLiteral(") ");
        s.strDontKnow = QStringLiteral("Don't Know");
        s.strRefuse = QStringLiteral("Refused");
        s.strNotApplicable = QStringLiteral("Not Applicable");
        s.strPrevious = QStringLiteral("Back");
        s.strNext = QStringLiteral("Next");
        s.strRepeat = QStringLiteral("Replay");
        s.nQuestionSpace = 300;
        s.nButtonShape = 200;
        s.nDontKnowKey = 5;
        s.nRefuseKey = 6;
        s.nNotApplicableKey = 7;
        s.bKeyboardInput = 1;
        m_Global.m_Colors.clear();
        for (UINT i = 0; i < CZicGlobalItems::kDefaultColorCount; ++i)
            m_Global.m_Colors.emplace_back(i);
        m_Global.m_Colors[0] = CColorRefItem(0, RGB(0, 0, 0), RGB(230, 236, 250));
        m_Global.m_Colors[8] = CColorRefItem(8, RGB(0, 0, 0), RGB(250, 250, 210));
        m_Global.m_Colors[9] = CColorRefItem(9, RGB(255, 255, 255), RGB(40, 80, 160));
        // Question, second question, response and probe fonts.
        for (int i = 0; i < 4; ++i) {
            CRichFontInfo font;
            font.SetName(QStringLiteral("Arial"));
            font.m_lSize = i == 2 ? 22 : 26;
            m_Global.m_FontTable.Add(font);
        }
        m_Dict.m_strTitle = QStringLiteral("Vekora Sample");
    }

    int Coded(const char* name, const std::vector<QString>& labels)
    {
        CVekVar* pVar = m_Dict.AddVar();
        pVar->m_strName = QString::fromLatin1(name);
        pVar->m_iType = VARTYPE_NUMERIC;
        pVar->m_dwFlags = VARFLAG_NUMERIC;
        pVar->m_lMin = 1;
        pVar->m_lMax = static_cast<LONG>(labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            pVar->m_Codes.push_back(static_cast<UINT>(i + 1));
            pVar->m_Labels.push_back(labels[i]);
        }
        return static_cast<int>(pVar->GetIndex());
    }
    int CheckAll(const char* name)
    {
        CVekVar* pVar = m_Dict.AddVar();
        pVar->m_strName = QString::fromLatin1(name);
        pVar->m_dwFlags = VARFLAG_TEXT;
        pVar->m_iType = VARTYPE_CHECKALL;
        return static_cast<int>(pVar->GetIndex());
    }
    int Text(const char* name)
    {
        CVekVar* pVar = m_Dict.AddVar();
        pVar->m_strName = QString::fromLatin1(name);
        pVar->m_dwFlags = VARFLAG_TEXT;
        return static_cast<int>(pVar->GetIndex());
    }
    CVekVar* Var(int n) { return m_Dict.GetVarInfo(static_cast<UINT>(n)); }
    CVekVersDict& Dict() { return m_Dict; }

    // Yes/no and gender: two buttons over the variable's first two codes.
    void Buttons(int nVar, const QString& strText, QChar k1, QChar k2, DWORD dwFlags)
    {
        auto p = Question(nVar, strText, dwFlags);
        auto* pButtons = static_cast<CZicButtonItems*>(p->SetResponseItems(ZIC_RESP_BUTTONS));
        pButtons->m_Buttons[0] = { 0, k1, Var(nVar)->m_Labels[0] };
        pButtons->m_Buttons[1] = { 1, k2, Var(nVar)->m_Labels[1] };
        Add(ZIC_KIND_QUESTION, std::move(p));
    }
    // Pick one (as buttons, or as a drop list) and check all.
    void List(
        int nVar, const QString& strText, const std::vector<QString>& labels, int nListType, DWORD dwFlags)
    {
        auto p = Question(nVar, strText, dwFlags);
        auto* pList = static_cast<CZicListItems*>(p->SetResponseItems(ZIC_RESP_LIST));
        pList->m_nListType = nListType;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            CListButton choice(static_cast<int>(i + 1), labels[i]);
            choice.m_chKey = QChar(u'A' + static_cast<char16_t>(i));
            pList->m_Choices.push_back(choice);
        }
        if (nListType == CZicListItems::kCheckAll) {
            pList->m_Specials[3].nCode = 2; // the digit of an unchecked answer
            pList->m_Specials[4].nCode = 1; // ... and of a checked one
        }
        Add(ZIC_KIND_QUESTION, std::move(p));
    }
    void Info(const QString& strText)
    {
        auto p = std::make_unique<CZicInfoItems>();
        p->m_strText = Rtf(strText);
        Add(ZIC_KIND_INFO, std::move(p));
    }
    void Add(UINT nKind, std::unique_ptr<CBlockItems> p) { m_Items.push_back({ nKind, std::move(p) }); }

    bool Write(const QString& path, const QString& finalPath)
    {
        CZicDoc doc;
        const ZicSourceFile source { QFileInfo(finalPath).completeBaseName() + QStringLiteral(".VEK"),
            QDateTime::fromSecsSinceEpoch(kSpecTime, Qt::UTC), kSpecSize };
        if (!doc.CreateNewDocument(path, source, m_bSelf ? 4 : 3, 0x0409, 0))
            return false;
        doc.InitMgmtDict(0);
        CVekVersDict& dict = doc.GetDict();
        const tagQVERSION version = dict.GetVersion();
        dict.CopyAttributes(&m_Dict);
        dict.SetVersion(version);
        for (UINT i = 0; i < m_Dict.GetSize(); ++i) {
            CVekVar* pTo = dict.AddVar();
            const UINT nIndex = pTo->GetIndex();
            pTo->CopyDefinition(*m_Dict.GetVarInfo(i));
            pTo->SetIndex(nIndex);
        }
        CBlock global;
        if (!m_Global.PackData(&global) || !doc.PutAuxValues(ZIC_AUX_GLOBAL, &global))
            return false;
        for (Item& item : m_Items) {
            CBlock block;
            block.SetStoring(true);
            if (!item.pRecord->PackData(&block) || !doc.PutNextRecord(item.nKind, &block))
                return false;
        }
        const bool bOk = doc.WriteDict() && doc.SaveDocument();
        doc.DeleteContents();
        return bOk;
    }

private:
    std::unique_ptr<CZicDataItems> Question(int nVar, const QString& strText, DWORD dwFlags)
    {
        auto p = std::make_unique<CZicDataItems>();
        p->m_strQuestion = Rtf(strText);
        p->m_nVarIndex = nVar;
        p->m_nNext = 1;
        p->m_dwFlags = dwFlags | (m_bSelf ? kSpeakAnswers : 0);
        p->m_nQuestionNumber = ++m_nQuestions;
        return p;
    }

    struct Item
    {
        UINT nKind;
        std::unique_ptr<CBlockItems> pRecord;
    };
    bool m_bSelf = false;
    CZicGlobalItems m_Global;
    CVekVersDict m_Dict;
    std::vector<Item> m_Items;
    UINT m_nQuestions = 0;
};

} // namespace

bool WriteSampleControlFile(const QString& path)
{
    const bool bSelf = path.endsWith(QStringLiteral(".ELM"), Qt::CaseInsensitive);
    Builder b(bSelf);
    const int sex = b.Coded(kSex, { QStringLiteral("Male"), QStringLiteral("Female") });
    b.Var(sex)->m_indexMale = 0;
    b.Dict().m_iIDExtra1 = sex; // the gender variable
    const int smoke = b.Coded(kSmoke, { QStringLiteral("Yes"), QStringLiteral("No") });
    const int cigs = b.Coded(kCigarettes,
        { QStringLiteral("Fewer than 5"), QStringLiteral("5 to 10"), QStringLiteral("11 to 20"),
            QStringLiteral("More than 20") });
    const int pregnant = b.Coded(kPregnant, { QStringLiteral("Yes"), QStringLiteral("No") });
    const int fruit = b.CheckAll(kFruit);
    const std::vector<QString> countries = { QStringLiteral("Argentina"), QStringLiteral("Australia"),
        QStringLiteral("Brazil"), QStringLiteral("Canada"), QStringLiteral("Denmark"),
        QStringLiteral("France"), QStringLiteral("Germany"), QStringLiteral("India"), QStringLiteral("Japan"),
        QStringLiteral("Kenya"), QStringLiteral("Mexico"), QStringLiteral("Norway"), QStringLiteral("Spain"),
        QStringLiteral("United Kingdom"), QStringLiteral("United States"), QStringLiteral("Other") };
    const int country = b.Coded(kCountry, countries);
    const std::vector<QString> health = { QStringLiteral("Excellent"), QStringLiteral("Very good"),
        QStringLiteral("Good"), QStringLiteral("Fair"), QStringLiteral("Poor") };
    const int healthVar = b.Coded(kHealth, health);
    const int source = b.Text(kSource);
    // The interview's identifier: the time its answers were finished, which
    // also names its report file.
    const int started = b.Text(kIdentifier);
    b.Var(started)->m_iType = VARTYPE_TIME;
    b.Var(started)->m_dwFlags = VARFLAG_NUMERIC;
    b.Dict().m_iSubjectID = started;

    // 0
    b.Info(QStringLiteral("Welcome to the Vekora sample interview. It shows each kind of item: questions "
                          "with buttons and lists, a skip, an edit check, a display format, an automatic "
                          "value and a report. Select Next to begin."));
    // 1, 2
    b.Buttons(sex,
        bSelf ? QStringLiteral("Are you a man or a woman?")
              : QStringLiteral("Is the respondent a man or a woman?"),
        QChar(u'M'), QChar(u'F'), 0);
    b.Buttons(smoke, QStringLiteral("Do you smoke cigarettes?"), QChar(u'Y'), QChar(u'N'),
        kMove | kAllowDontKnow | kAllowRefuse);
    // 3: non-smokers pass over the next question.
    {
        auto p = std::make_unique<CZicSkipItems>();
        p->m_nTarget = 2;
        p->m_Expr = VarEquals(QString::fromLatin1(kSmoke), static_cast<UINT>(smoke), 2);
        b.Add(ZIC_KIND_SKIP, std::move(p));
    }
    // 4
    b.List(cigs, QStringLiteral("How many cigarettes do you smoke on a usual day?"), b.Var(cigs)->m_Labels, 0,
        kMove | kAllowDontKnow);
    // 5: not asked of men.
    b.Buttons(pregnant, QStringLiteral("Are you pregnant?"), QChar(u'Y'), QChar(u'N'),
        kMove | kAllowRefuse | ZIC_FLAG_NOT_MEN);
    // 6
    b.List(fruit, QStringLiteral("Which of these fruits did you eat last week? Check all that apply."),
        { QStringLiteral("Apples"), QStringLiteral("Bananas"), QStringLiteral("Cherries"),
            QStringLiteral("Dates"), QStringLiteral("Figs") },
        CZicListItems::kCheckAll, kMove | kGathers);
    // 7: a display format with a narrower question area from here on.
    {
        auto p = std::make_unique<CZicFormatItems>();
        p->m_nLayouts = { 250, 200 };
        b.Add(ZIC_KIND_FORMAT, std::move(p));
    }
    // 8
    b.List(country, QStringLiteral("In which country do you live?"), countries, 0, kMove | kDropList);
    // 9
    b.List(healthVar, QStringLiteral("In general, how is your health?"), health, 0, kMove | kAllowDontKnow);
    // 10: an edit check on a poor health answer.
    {
        auto p = std::make_unique<CZicEditItems>();
        p->m_nTarget = 1;
        p->m_Expr = VarEquals(QString::fromLatin1(kHealth), static_cast<UINT>(healthVar), 5);
        p->m_strMessage = Rtf(QStringLiteral("Please give the respondent the health services leaflet."));
        p->m_strTitle = QStringLiteral("Health");
        b.Add(ZIC_KIND_EDIT, std::move(p));
    }
    // 11
    {
        auto p = std::make_unique<CZicAutoItems>();
        p->m_nVarIndex = source;
        p->m_nType = kAutoFixedText;
        p->m_strText = QString::fromLatin1(kSourceText);
        b.Add(ZIC_KIND_AUTO, std::move(p));
    }
    // 12
    {
        auto p = std::make_unique<CZicAutoItems>();
        p->m_nVarIndex = started;
        p->m_nType = kAutoTime;
        b.Add(ZIC_KIND_AUTO, std::move(p));
    }
    // 13: the interview report, written beside the data file and named by the identifier.
    {
        auto p = std::make_unique<CZicReportItems>();
        p->m_strPrefix = QStringLiteral("Sample Report");
        p->m_strHeader = QStringLiteral("Vekora sample");
        p->m_strBody = Rtf(QStringLiteral("Answers of this interview."));
        for (int i = 0; i < 7; ++i) {
            CRichFontInfo font;
            font.SetName(QStringLiteral("Arial"));
            font.m_lSize = 20;
            p->m_Fonts.Add(font);
        }
        b.Add(ZIC_KIND_REPORT, std::move(p));
    }
    // 14
    b.Info(QStringLiteral("Thank you. This is the end of the sample interview."));

    const QString tempPath = path + QStringLiteral(".part");
    QFile::remove(tempPath);
    if (!b.Write(tempPath, path)) {
        QFile::remove(tempPath);
        return false;
    }
    QFile::remove(path);
    return QFile::rename(tempPath, path);
}

} // namespace sample
