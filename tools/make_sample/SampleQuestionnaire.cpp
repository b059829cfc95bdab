// The bundled sample questionnaire: a specification made with the designer's document classes, saved as
// SAMPLE.VEK beside the control file and built into it by the interview build.
#include "tools/make_sample/SampleQuestionnaire.h"

#include "common/Expr.h"
#include "designer/build/BuildAI.h"
#include "designer/build/BuildHost.h"
#include "designer/build/Validator.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementRecords.h"
#include "designer/model/ElementItems.h"
#include "designer/model/FormatItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/Parser.h"
#include "designer/model/ReportItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "platform/Prompt.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace sample {
namespace {

constexpr DWORD kEnglish = 0x0409;
// A fixed time for the specification file, so that every build writes the
// same questionnaire version and a data file from an earlier build resumes.
constexpr qint64 kSpecTime = 1764547200; // 2025-12-01 00:00 UTC
constexpr int kAutoTime = 1;
constexpr int kAutoFixedText = 6;
constexpr int kEditMessageOnly = 0;

// The build asks nothing of a tool: no dialog, no question, no link.
class ToolHost : public CBuildHost
{
public:
    QString AskBuildFile(
        UINT, CBuildItems*, DWORD, const QString&, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    bool AskYesNo(UINT, const QString&) override { return false; }
    void ErrorBox(UINT, const QString& strText) override
    {
        std::fprintf(stderr, "make_sample: %s\n", qPrintable(strText));
    }
    bool SaveNeeded(CVekDoc&) override { return true; }
    void OpenFile(const QString&) override { }
    void StartProgram(const QString&, const QString&) override { }
    bool CheckLink(const QUrl&) override { return false; }
};

// A row's title as the element view stores it: a question's own title, else
// the title of the element's kind.
QString RowTitle(UINT nKind, const CElementItems& items)
{
    const QString strOwn = ElementRecordTitle(&items);
    if (!strOwn.isEmpty())
        return strOwn;
    switch (nKind) {
    case ITEM_INFO:
        return QStringLiteral("Information Element");
    case ITEM_SKIP:
        return QStringLiteral("Skip Element");
    case ITEM_EDIT:
        return QStringLiteral("Edit Element");
    case ITEM_FORMAT:
        return QStringLiteral("Format Element");
    case ITEM_AUTO:
        return QStringLiteral("Automatic Element");
    case ITEM_REPORT:
        return QStringLiteral("Report Element");
    case ITEM_TABLE:
        return QStringLiteral("Table Element");
    case ITEM_SECTION:
        return QStringLiteral("Section Header Element");
    default:
        return QStringLiteral("Data Element");
    }
}

CExpr Compile(const QString& strText, bool bMath = false)
{
    CExpr expr;
    expr.m_strText = strText;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    if (!(bMath ? parser.ParseMath(strText) : parser.ParseLogical(strText)))
        expr = CExpr();
    return expr;
}

class Spec
{
public:
    explicit Spec(CVekDoc& doc)
        : m_doc(doc)
    {
    }

    void Add(UINT nKind, const std::function<void(CElementItems&)>& edit)
    {
        const UINT nRow = m_doc.GetElementCount();
        m_doc.ChangeSelectionToRow(nRow, false, false);
        m_doc.InsertAtActive(nKind);
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(nRow);
        if (!pItems)
            return;
        edit(*pItems);
        m_doc.SetActiveRow(nRow);
        // The row shows the title the element view would give it.
        m_doc.SetTitle(RowTitle(nKind, *pItems));
        m_doc.WriteElement(pItems.get());
    }
    void Info(const QString& strText)
    {
        Add(ITEM_INFO, [&](CElementItems& items) {
            auto& info = static_cast<CInfoItems&>(items);
            info.m_iToWhom = 1; // the respondent: the self-interview shows it too
            for (QString& str : info.m_arrTexts)
                str = strText;
        });
    }
    // A question; strLabel is its variable's label in the data file and its exports.
    void Data(const char* name, const QString& strLabel, int iType, const QString& strText,
        const std::function<void(CDataItems&)>& edit)
    {
        Add(ITEM_DATA, [&](CElementItems& items) {
            auto& data = static_cast<CDataItems&>(items);
            data.m_strVarName = QString::fromLatin1(name);
            // Numbered Q1, Q2, ... as the designer numbers a user's new questions.
            data.m_iIncrement = 1;
            data.m_strLabel = strLabel;
            data.m_iRespType = iType;
            for (QString& str : data.m_arrTexts)
                str = strText;
            data.GetResponseItems();
            edit(data);
        });
    }
    static void Allow(CRespItems& resp, bool bDontKnow, bool bRefuse)
    {
        resp.m_arrSpecial[SPECIAL_DK].iAllowed = bDontKnow ? 1 : 0;
        resp.m_arrSpecial[SPECIAL_RF].iAllowed = bRefuse ? 1 : 0;
        resp.m_arrSpecial[SPECIAL_NA].iAllowed = 0;
    }
    static void YesNo(CDataItems& data, QChar chYes, QChar chNo)
    {
        auto* pYn = static_cast<CRespYesNoItems*>(data.GetResponseItems());
        pYn->m_nYes = 1;
        pYn->m_nNo = 2;
        pYn->m_strYesKey = chYes;
        pYn->m_strNoKey = chNo;
        for (auto& texts : pYn->m_arrTexts)
            texts = { QStringLiteral("Yes"), QStringLiteral("No") };
    }
    static void PickOne(CDataItems& data, const std::vector<QString>& labels)
    {
        auto* pPick = static_cast<CRespPickOneItems*>(data.GetResponseItems());
        pPick->m_arrCodes.clear();
        for (size_t i = 0; i < labels.size(); ++i) {
            CCodeItem code;
            code.m_iCode = static_cast<int>(i + 1);
            code.m_strKeys = QString(QChar(u'A' + static_cast<char16_t>(i)));
            code.SetLanguageCount(pPick->m_arrLCIDs.GetSize());
            for (CCodeItem::Lang& lang : code.m_arrLang)
                lang.strDescription = lang.strButton = labels[i];
            pPick->m_arrCodes.push_back(code);
        }
        pPick->ListReplaced();
    }

private:
    CVekDoc& m_doc;
};

void MakeSpecification(CVekDoc& doc)
{
    if (std::find(doc.GetLanguages().begin(), doc.GetLanguages().end(), kEnglish)
        == doc.GetLanguages().end()) {
        CRichFontInfo font;
        font.SetName(QStringLiteral("Arial"));
        font.m_strFamily = QStringLiteral("fswiss");
        font.m_lSize = 26;
        doc.AddLanguage(kEnglish, font);
    }
    for (int i = static_cast<int>(doc.GetLanguages().size()) - 1; i >= 0; --i)
        if (doc.GetLanguages()[static_cast<size_t>(i)] != kEnglish)
            doc.RemoveLanguage(i);
    // The sample's interview identifier is an automatic value, which cannot be
    // a Subject ID: the specification names none, in the file too.
    doc.GetOptions().SetString(OPT_SUBJECT_VAR, QString());
    doc.WriteOptions(true);
    Spec s(doc);
    // 0
    s.Info(QStringLiteral("Welcome to the Vekora sample interview. It shows each kind of item: questions "
                          "with buttons and lists, a skip, an edit check, a display format, an automatic "
                          "value and a report. Select Next to begin."));
    // 1, 2
    s.Data(kSex, QStringLiteral("Sex"), RT_GENDER, QStringLiteral("Are you a man or a woman?"),
        [](CDataItems& data) {
            auto* pG = static_cast<CRespGenderItems*>(data.GetResponseItems());
            pG->m_nMale = 1;
            pG->m_nFemale = 2;
            pG->m_strMaleKey = QStringLiteral("M");
            pG->m_strFemaleKey = QStringLiteral("F");
            for (auto& texts : pG->m_arrTexts)
                texts = { QStringLiteral("Male"), QStringLiteral("Female") };
            pG->SetDeterminesGender(1);
            Spec::Allow(*pG, false, false);
        });
    s.Data(kSmoke, QStringLiteral("Smokes cigarettes"), RT_YESNO, QStringLiteral("Do you smoke cigarettes?"),
        [](CDataItems& data) {
            Spec::YesNo(data, QChar(u'Y'), QChar(u'N'));
            Spec::Allow(*data.GetResponseItems(), true, true);
        });
    // 3: non-smokers pass over the next question.
    s.Add(ITEM_SKIP, [](CElementItems& items) {
        auto& skip = static_cast<CSkipItems&>(items);
        skip.m_exprCondition = Compile(QStringLiteral("SMOKE = 2"));
        skip.m_iBranchMode = BRANCH_SKIP;
        skip.m_nBranchCount = 1;
    });
    // 4
    s.Data(kCigarettes, QStringLiteral("Cigarettes a day"), RT_PICKONE,
        QStringLiteral("How many cigarettes do you smoke on a usual day?"), [](CDataItems& data) {
            Spec::PickOne(data,
                { QStringLiteral("Fewer than 5"), QStringLiteral("5 to 10"), QStringLiteral("11 to 20"),
                    QStringLiteral("More than 20") });
            Spec::Allow(*data.GetResponseItems(), true, false);
        });
    // 5: not asked of men.
    s.Data(kPregnant, QStringLiteral("Pregnant"), RT_YESNO, QStringLiteral("Are you pregnant?"),
        [](CDataItems& data) {
            Spec::YesNo(data, QChar(u'Y'), QChar(u'N'));
            Spec::Allow(*data.GetResponseItems(), false, true);
            data.m_appl.m_arrModes[0] = 0;
        });
    // 6
    s.Data(kFruit, QStringLiteral("Fruits eaten last week"), RT_CHECK,
        QStringLiteral("Which of these fruits did you eat last week? Check all that apply."),
        [](CDataItems& data) {
            auto* pCheck = static_cast<CRespCheckItems*>(data.GetResponseItems());
            pCheck->m_nChecked = 1;
            pCheck->m_nNotChecked = 2;
            pCheck->m_arrItems.clear();
            const char* fruits[] = { "Apples", "Bananas", "Cherries", "Dates", "Figs" };
            for (const char* fruit : fruits) {
                CCheckItem item;
                item.m_iCode = fruit[0];
                item.SetLanguageCount(pCheck->m_arrLCIDs.GetSize());
                for (CCheckItem::Lang& lang : item.m_arrLang)
                    lang.strDescription = lang.strButton = QString::fromLatin1(fruit);
                pCheck->m_arrItems.push_back(item);
            }
            pCheck->ListReplaced();
            Spec::Allow(*pCheck, false, false);
        });
    // 7: a narrower question area from here on.
    s.Add(ITEM_FORMAT, [](CElementItems& items) {
        auto& format = static_cast<CFormatItems&>(items);
        format.m_iModifySize = 1;
        format.m_iQuestionSize = 250;
        format.m_iButtonSize = 200;
    });
    // 8
    s.Data(kCountry, QStringLiteral("Country of residence"), RT_PICKONE,
        QStringLiteral("In which country do you live?"), [](CDataItems& data) {
            Spec::PickOne(data,
                { QStringLiteral("Argentina"), QStringLiteral("Australia"), QStringLiteral("Brazil"),
                    QStringLiteral("Canada"), QStringLiteral("Denmark"), QStringLiteral("France"),
                    QStringLiteral("Germany"), QStringLiteral("India"), QStringLiteral("Japan"),
                    QStringLiteral("Kenya"), QStringLiteral("Mexico"), QStringLiteral("Norway"),
                    QStringLiteral("Spain"), QStringLiteral("United Kingdom"),
                    QStringLiteral("United States"), QStringLiteral("Other") });
            static_cast<CRespPickOneItems*>(data.GetResponseItems())->m_iDropDown = 1;
            Spec::Allow(*data.GetResponseItems(), false, false);
        });
    // 9
    s.Data(kHealth, QStringLiteral("General health"), RT_PICKONE,
        QStringLiteral("In general, how is your health?"), [](CDataItems& data) {
            Spec::PickOne(data,
                { QStringLiteral("Excellent"), QStringLiteral("Very good"), QStringLiteral("Good"),
                    QStringLiteral("Fair"), QStringLiteral("Poor") });
            Spec::Allow(*data.GetResponseItems(), true, false);
        });
    // 10: an edit check on a poor health answer.
    s.Add(ITEM_EDIT, [](CElementItems& items) {
        auto& edit = static_cast<CEditItems&>(items);
        edit.m_exprCondition = Compile(QStringLiteral("HEALTH = 5"));
        edit.m_iBranchMode = kEditMessageOnly;
        for (QString& str : edit.m_arrMessages)
            str = QStringLiteral("Please give the respondent the health services leaflet.");
    });
    // 11
    s.Add(ITEM_AUTO, [](CElementItems& items) {
        auto& autoItems = static_cast<CAutoItems&>(items);
        autoItems.m_strVarName = QString::fromLatin1(kSource);
        autoItems.m_iAutoKind = kAutoFixedText;
        for (QString& str : autoItems.m_arrStrings)
            str = QString::fromLatin1(kSourceText);
    });
    // 12: the interview's identifier, the time its answers were finished.
    s.Add(ITEM_AUTO, [](CElementItems& items) {
        auto& autoItems = static_cast<CAutoItems&>(items);
        autoItems.m_strVarName = QString::fromLatin1(kIdentifier);
        autoItems.m_iAutoKind = kAutoTime;
    });
    // 13: the interview report, written beside the data file and named by the identifier.
    s.Add(ITEM_REPORT, [](CElementItems& items) {
        auto& report = static_cast<CReportItems&>(items);
        for (CReportItems::Lang& lang : report.m_arrLang) {
            lang.strPrefix = QStringLiteral("Sample Report");
            lang.strHeader = QStringLiteral("Vekora sample");
            lang.strContent = QStringLiteral("Answers of this interview.");
        }
    });
    // 14
    s.Info(QStringLiteral("Thank you. This is the end of the sample interview."));
}

} // namespace

bool WriteSampleControlFile(const QString& path)
{
    // A tool shows no boxes: messages go to the error stream.
    platform::ScriptedPrompt quiet;
    platform::ScopedPrompt scoped(&quiet);
    const bool bSelf = path.endsWith(QStringLiteral(".ELM"), Qt::CaseInsensitive);
    const QFileInfo target(path);
    const QString strSpec = target.absoluteDir().filePath(QStringLiteral("SAMPLE.VEK"));
    QFile::remove(strSpec);
    {
        QFile empty(strSpec);
        if (!empty.open(QIODevice::WriteOnly))
            return false;
    }
    CVekDoc doc;
    if (!doc.OnOpenDocument(strSpec, false))
        return false;
    MakeSpecification(doc);
    if (!doc.OnSaveDocument(strSpec))
        return false;
    // The dictionary comes from validation; the sample's interview identifier is
    // an automatic value, which validation does not take for a Subject ID. What
    // validation fills in is not saved: SAMPLE.VEK stays as saved above, and the
    // designer validates it again before a build.
    CVekValidator validator(doc);
    validator.Validate(kEnglish, bSelf ? BUILD_MODE_ACASI : BUILD_MODE_CAPI, false);
    if (validator.GetErrorCount() != 0) {
        // A sample that does not validate is refused by the designer's every build: it is not bundled.
        for (int i = 0; i < validator.GetErrorList().GetCount(); ++i)
            std::fprintf(stderr, "make_sample: %s\n", qPrintable(validator.GetErrorList().Message(i)));
        std::fprintf(stderr, "make_sample: the sample specification does not validate\n");
        return false;
    }
    CVarItems* pId = nullptr;
    if (doc.GetDictionary().Lookup(QString::fromLatin1(kIdentifier), pId) && pId)
        doc.m_nSubjectVar = static_cast<int>(pId->m_nIndex);
    {
        QFile spec(strSpec);
        if (spec.open(QIODevice::ReadWrite))
            spec.setFileTime(
                QDateTime::fromSecsSinceEpoch(kSpecTime, Qt::UTC), QFileDevice::FileModificationTime);
    }
    auto* pOpts
        = dynamic_cast<CBuildAIItems*>(doc.ReadBuildOptions(bSelf ? BUILD_MODE_ACASI : BUILD_MODE_CAPI));
    if (!pOpts)
        return false;
    pOpts->m_arrLCIDs.Select(kEnglish);
    pOpts->m_bKeyboard = 1;
    pOpts->m_strKeySeparator = QStringLiteral(") ");
    pOpts->m_nQuestionSize = 300;
    pOpts->m_nButtonSize = 200;
    pOpts->m_arrSpecialKeys = { 5, 6, 7 };
    if (bSelf) {
        // Every item is heard: without recordings the voice reads the texts,
        // the answers and the scale points.
        pOpts->m_bSpeech = 1;
        pOpts->m_bReadChoices = 1;
        pOpts->m_bPromptAudio = 0;
    }
    ToolHost host;
    bool bOk = false;
    {
        CBuildAI build(doc, host);
        bOk = build.BuildFile(path, bSelf ? BUILD_MODE_ACASI : BUILD_MODE_CAPI, *pOpts);
        // The recording script is the designer's product, not the sample's.
        if (bOk && !build.ScriptPath().isEmpty())
            QFile::remove(build.ScriptPath());
    }
    doc.FreeBuildOptions(pOpts);
    return bOk;
}

} // namespace sample
