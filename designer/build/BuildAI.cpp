// CBuildAI: the gate, the two passes over the rows, the items of every element kind, and the audio script and
// lists of an interview build.
#include "designer/build/BuildAI.h"

#include "common/DateItem.h"
#include "common/TextPrep.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "designer/build/AudioScript.h"
#include "designer/build/BuildHost.h"
#include "designer/build/BuildList.h"
#include "designer/build/BuildMessages.h"
#include "designer/build/ElementStamp.h"
#include "designer/build/PartRanges.h"
#include "designer/build/SpanUnits.h"
#include "designer/build/Validator.h"
#include "designer/model/BuildItems.h"
#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/FormatItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/PropItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/SkipCode.h"
#include "designer/model/TableItems.h"
#include "designer/model/TextTools.h"
#include "designer/model/TextureItems.h"
#include "designer/model/TransItems.h"
#include "designer/model/VekDoc.h"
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
#include "interview/engine/ZicSpinItems.h"
#include "platform/Locale.h"
#include "platform/Profile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// The study page's two switches in the options record.
constexpr UINT kOptSubjectRepeats = 5;
constexpr UINT kOptMultipleInterviews = 6;

// Message and text identifiers for buildmsg::Get and buildmsg::Format. ErrorBox and AskYesNo take
// the same identifier as their first argument, next to the formatted text.
constexpr UINT kStrAutomatedFile = 43;
constexpr UINT kStrBuildingAI = 113;
constexpr UINT kStrBuildingPreview = 560;
constexpr UINT kStrScript = 115;
constexpr UINT kMsgCannotCreate = 271;
constexpr UINT kMsgScript = 331;
constexpr UINT kMsgScriptMissing = 346;
constexpr UINT kMsgScriptDone = 345;
constexpr UINT kMsgImageList = 144;
constexpr UINT kMsgLinkList = 162;
constexpr UINT kMsgImageOffer = 158;
constexpr UINT kMsgLinkOffer = 166;
constexpr UINT kStrImage = 155;
constexpr UINT kStrLinkedDocs = 167;
constexpr UINT kStrFound = 151;
constexpr UINT kStrNotFound = 150;
constexpr UINT kStrNotSupported = 159;

// Item flags the response helpers set.
constexpr DWORD kFlagGathers = 0x2;
constexpr DWORD kFlagNoEnforce = 0x4;
constexpr DWORD kFlagDropList = 0x8;
constexpr DWORD kFlagDK = 0x10;
constexpr DWORD kFlagRF = 0x20;
constexpr DWORD kFlagNA = 0x40;
// Part bits of a keypad part record of a date or time. WriteKeypadParts clears kPartMask from the
// question's flags and sets one of these per part record. kPartMask is the union of the six bits:
// 0x70000 for the date parts and 0x700000 for the time parts.
constexpr DWORD kPartYear = 0x10000;
constexpr DWORD kPartMonth = 0x20000;
constexpr DWORD kPartDay = 0x40000;
constexpr DWORD kPartHour = 0x100000;
constexpr DWORD kPartMinute = 0x200000;
constexpr DWORD kPartSecond = 0x400000;
constexpr DWORD kPartMask = 0x770000;
constexpr DWORD kPartMayBeEmpty = 0x400; // spin part flag and keypad part item flag: may be left empty
// A pick-one list with more than this many choices gets kFlagDropList even when the element does
// not ask for a drop-down, e.g. 30 choices.
constexpr int kDropListChoices = 24;
// Base numbers of the standard pictures passed to CopyVekBitmap. StoreStandardPictures adds
// kPlainPictures to each when the build options do not use keyboard input, so the yes picture is
// then copied from 4015.
constexpr UINT kPictureYes = 4010;
constexpr UINT kPictureNo = 4020;
constexpr UINT kPictureMale = 4030;
constexpr UINT kPictureFemale = 4040;
constexpr UINT kPlainPictures = 5;
// Bits ORed into the platform value handed to CreateNewDocument. The first is always set, the
// second only when the build language is Unicode-only.
constexpr DWORD kPlatformPassword = 0x8000;
constexpr DWORD kPlatformUnicode = 0x4000;
// An audio name equal to this string gets no script line: info, edit and data items test it before
// calling ScriptLine, and ScriptLine itself returns at once on it.
const QString kNoAudio = QStringLiteral("No Audio");

// A scale's slide flags for its "Show numeric values" and "Show tick marks"
// choices (0 for all points, 1 coded points only, 2 none); a choice outside
// these writes nothing and the interview keeps its own default.
DWORD ScalePlacementFlags(int iNumbers, int iTicks)
{
    // Example: iNumbers 1 and iTicks 0 pick 0x200 and 0x40, giving 0x240. iNumbers 3 or -1 adds
    // nothing from the numbers table.
    static constexpr std::array<DWORD, 3> kNumbers { 0x400, 0x200, 0x100 };
    static constexpr std::array<DWORD, 3> kTicks { 0x40, 0x20, 0x10 };
    const auto pick = [](const std::array<DWORD, 3>& flags, int iChoice) {
        return iChoice >= 0 && iChoice < 3 ? flags[static_cast<size_t>(iChoice)] : 0;
    };
    return pick(kNumbers, iNumbers) | pick(kTicks, iTicks);
}
// Compared with an edit's trimmed, upper-cased marker in branch mode 4. A match loops back by flag
// with target 1 instead of measuring a marker distance.
const QString kLastQues = QStringLiteral("LASTQUES");

// Date components of a date response: 0 full date, 1 month and year, 2 year.
constexpr int kDateFull = 0;
constexpr int kDateMonthYear = 1;
constexpr int kDateYear = 2;
// Time components: 0 h:m:s, 1 h:m, 2 hours.
constexpr int kTimeFull = 0;
constexpr int kTimeHourMinute = 1;

// Element pointer with a bounds check. A negative index, such as GetCurrentIndex gives when
// nothing is selected, or one past the end yields null, so callers test the pointer rather than
// the index.
template <class T> const T* At(const std::vector<T>& v, int i)
{
    return i >= 0 && static_cast<size_t>(i) < v.size() ? &v[static_cast<size_t>(i)] : nullptr;
}

// A copy of the element, or the default value when the index is out of range: e.g. an empty
// QString for a language a text array does not reach.
template <class T> T AtOr(const std::vector<T>& v, int i, T def = T())
{
    const T* p = At(v, i);
    return p ? *p : def;
}

// Picks language i's key from a string holding one key character per language. A blank stands for
// no key when the string is shorter than the index.
QChar KeyAt(const QString& strKeys, int i)
{
    return i >= 0 && i < strKeys.size() ? strKeys.at(i) : QChar(u' ');
}

// Puts plain text before the first character an RTF text shows.
QString PrefixRich(const QString& strRich, const QString& strPlain)
{
    // Text that is not RTF is handled whole: the plain prefix is converted to RTF and put in front
    // of it.
    if (!strRich.startsWith(QLatin1String("{\\rtf")))
        return PlainToRich(strPlain) + strRich;
    // Matches the first \pard, any control words after it, and then either the single space ending
    // them or the point before the first literal character. The prefix goes in at the match end.
    // Example: in "...\pard\ql Hello}" the match ends after "\ql ", so "5:  " lands right before
    // "Hello".
    static const QRegularExpression firstText(
        QStringLiteral("\\\\pard(\\\\[a-zA-Z]+-?\\d*)*( |(?=[^\\\\{}]))"));
    const QRegularExpressionMatch m = firstText.match(strRich);
    // An RTF text with no \pard match is returned unchanged, so the prefix is not added in that
    // case.
    if (!m.hasMatch())
        return strRich;
    QString str = strRich;
    str.insert(m.capturedEnd(), PlainToRich(strPlain));
    return str;
}

// Appends plain text before the closing brace of an RTF text.
QString AppendRich(const QString& strRich, const QString& strPlain)
{
    if (!strRich.startsWith(QLatin1String("{\\rtf")))
        return strRich + PlainToRich(strPlain);
    QString str = strRich;
    // Walks back from the last closing brace over a run of closing braces and whitespace. The
    // insert then lands before the whole run. Example: "...text\par}}" stops at the first of the
    // two braces.
    int n = str.lastIndexOf(QLatin1Char('}'));
    while (n > 0 && (str.at(n - 1) == QLatin1Char('}') || str.at(n - 1).isSpace()))
        --n;
    // n is negative only when the text holds no closing brace at all; the plain text is then
    // appended at the end.
    if (n < 0)
        return str + PlainToRich(strPlain);
    // Before "\par" that ends the last paragraph, when there is one.
    const int nPar = str.lastIndexOf(QLatin1String("\\par"), n);
    // The text between \par and the braces is exactly "\par" only when the paragraph mark directly
    // ends the text. Only then does the insert move in front of that mark, so the added words stay
    // in the last paragraph.
    if (nPar >= 0 && str.mid(nPar, n - nPar).trimmed() == QLatin1String("\\par"))
        n = nPar;
    str.insert(n, PlainToRich(strPlain));
    return str;
}

// Appends RTF as it is before the closing brace of an RTF text.
QString AppendRawRich(const QString& strRich, const QString& strRtf)
{
    if (!strRich.startsWith(QLatin1String("{\\rtf")))
        return strRich + strRtf;
    // Finds the insert point by the same walk back over braces and whitespace and the same \par
    // test as AppendRich. The RTF is inserted unconverted, so it must already be valid RTF.
    int n = strRich.lastIndexOf(QLatin1Char('}'));
    while (n > 0 && (strRich.at(n - 1) == QLatin1Char('}') || strRich.at(n - 1).isSpace()))
        --n;
    const int nPar = strRich.lastIndexOf(QLatin1String("\\par"), n);
    if (nPar >= 0 && strRich.mid(nPar, n - nPar).trimmed() == QLatin1String("\\par"))
        n = nPar;
    QString str = strRich;
    // With no closing brace, n is -1 and the RTF goes at the end.
    str.insert(n < 0 ? str.size() : n, strRtf);
    return str;
}

// Size code 1 for placement 0, 2 for placement 1 and 4 for any other value, plus 0x10 when the
// image is stretched. For example, placement 1 stretched gives 0x12.
DWORD PictureFlags(const CImageItems& image)
{
    const DWORD dwSize = image.m_iPlacement == 0 ? 1 : image.m_iPlacement == 1 ? 2 : 4;
    return dwSize + (image.m_iStretch != 0 ? 0x10 : 0);
}

} // namespace

namespace {

// Data elements bound to one of the document's date/time variables ask no question:
// CountQuestionItems and AsksQuestion both exclude them. A negative index never matches.
bool IsDateTimeVar(const CVekDoc& doc, int iVar)
{
    return iVar >= 0
        && std::find(doc.m_arrDateTimeVars.begin(), doc.m_arrDateTimeVars.end(), iVar)
        != doc.m_arrDateTimeVars.end();
}

// The number of keypad parts beyond the first of an ACASI date or time.
UINT ExtraKeypadParts(const CDataItems& data)
{
    const CRespItems& resp = data.GetResponseItems();
    if (data.m_iRespType == RT_DATE) {
        const auto& date = static_cast<const CRespDateItems&>(resp);
        // A date that is not keyed adds no parts; FillResponse then writes it as one record.
        if (date.m_iKeypad == 0)
            return 0;
        const bool bYear = date.m_iYearFormat < 3;
        const UINT nParts = date.m_iComponents == kDateFull ? 3
            : date.m_iComponents == kDateMonthYear          ? 2
                                                            : 1;
        const UINT n = bYear ? nParts : nParts - (date.m_iComponents == kDateYear ? 0 : 1);
        return n > 0 ? n - 1 : 0;
    }
    if (data.m_iRespType == RT_TIME) {
        const auto& time = static_cast<const CRespTimeItems&>(resp);
        if (time.m_iKeypad == 0)
            return 0;
        // A keyed time adds two parts for h:m:s, one for h:m and none for hours alone.
        return time.m_iComponents == kTimeFull ? 2 : time.m_iComponents == kTimeHourMinute ? 1 : 0;
    }
    return 0;
}

} // namespace

// Both references are kept, so the document and the host must outlive the builder.
CBuildAI::CBuildAI(CVekDoc& doc, CBuildHost& host)
    : m_doc(doc)
    , m_host(host)
{
}

CBuildAI::~CBuildAI() = default;

// ---- names ----

QString CBuildAI::LanguageTag(DWORD dwLCID)
{
    // Two letters from the locale's abbreviation, the second lower-cased: an abbreviation "ABC"
    // gives "Ab". An empty abbreviation gives an empty tag, which then simply drops out of the
    // file names built with it.
    const QString strAbbrev = platform::locale::Abbreviation(dwLCID);
    if (strAbbrev.isEmpty())
        return QString();
    QString strTag = strAbbrev.left(2);
    if (strTag.size() > 1)
        strTag[1] = strTag[1].toLower();
    return strTag;
}

QString CBuildAI::ModeName(UINT nMode)
{
    // ACASI builds take one message text for their mode name, and every other mode takes another.
    return buildmsg::Get(nMode == BUILD_MODE_ACASI ? 18994 : 18993);
}

QString CBuildAI::DefaultFileTitle(const QString& strTitle, const QString& strTag, UINT nMode)
{
    return strTitle + QLatin1Char(' ') + strTag + QLatin1Char(' ') + ModeName(nMode);
}

QString CBuildAI::DefaultShortName(const QString& strTitle, const QString& strTag, UINT nMode)
{
    // The first word of the title, extended by the language tag when it is shorter than 7
    // characters, and by 'S' (ACASI) or 'P' when still shorter than 8. A long first word is kept
    // whole. Example: "Diet study" with tag "Ab" gives "DietAb" (6 characters) and then "DietAbS"
    // in ACASI.
    QString strName = strTitle.trimmed();
    const int nBlank = strName.indexOf(QLatin1Char(' '));
    if (nBlank >= 0)
        strName.truncate(nBlank);
    if (strName.size() < 7)
        strName += strTag;
    if (strName.size() < 8)
        strName += QLatin1Char(nMode == BUILD_MODE_ACASI ? 'S' : 'P');
    return strName;
}

QString CBuildAI::SpecTitle() const
{
    CPropItems props;
    // The properties title is used only when the record reads back with result 1 and the title is
    // not blank. Otherwise the document's file title is used.
    if (m_doc.ReadAuxRecord(AUX_PROPERTIES, &props) == 1 && !props.m_strTitle.trimmed().isEmpty())
        return props.m_strTitle.trimmed();
    return m_doc.GetFileTitle();
}

QString CBuildAI::Trans(UINT nId) const
{
    // Before ReadTrans has run, or when it yields nothing, m_pTrans is null and the built-in
    // default text for the identifier is used.
    return m_pTrans ? m_pTrans->Text(nId) : CTransItems::DefaultText(nId);
}

bool CBuildAI::Fail(UINT nMsgId, const QString& strArg)
{
    // Shows the message and returns false, so callers can write "return Fail(...)" and end their
    // pass in one statement.
    m_host.ErrorBox(nMsgId, buildmsg::Format(nMsgId, strArg));
    return false;
}

bool CBuildAI::Progress()
{
    // Once the host reports a cancel, the flag sticks: later calls return false without stepping
    // the progress again.
    if (!m_bCancelled && !m_host.StepProgress())
        m_bCancelled = true;
    return !m_bCancelled;
}

// ---- the gate ----

bool CBuildAI::BuildAI(UINT nMode, UINT nOptionEntry, const QString& strExt)
{
    // The build options and the translations are released on every path. Only a successful build
    // offers to run the product, with a program name chosen by the mode.
    CBuildAIItems* pOpts = nullptr;
    QString strPath;
    if (!Gate(nMode, nOptionEntry, strExt, pOpts, strPath)) {
        // Gate can fail after it has read the options, so they are freed here as well.
        if (pOpts)
            m_doc.FreeBuildOptions(pOpts);
        m_doc.FreeTrans();
        return false;
    }
    const bool bOk = BuildFile(strPath, nMode, *pOpts);
    m_doc.FreeBuildOptions(pOpts);
    m_doc.FreeTrans();
    if (!bOk)
        return false;
    if (m_host.AskYesNo(buildmsg::MSG_TRY_IT_OUT, buildmsg::Get(buildmsg::MSG_TRY_IT_OUT)))
        m_host.StartProgram(
            nMode == BUILD_MODE_ACASI ? QStringLiteral("elm") : QStringLiteral("mur"), strPath);
    return true;
}

// Validates, saves, reads the build options and asks for the output path. The chosen folder and
// name are written back before any file is built.
bool CBuildAI::Gate(
    UINT nMode, UINT nOptionEntry, const QString& strExt, CBuildAIItems*& pOpts, QString& strPath)
{
    (void)nOptionEntry;
    const DWORD dwLCID = m_doc.GetLCID();
    // Validation runs only when the document is not already validated. Errors, or a failed
    // validation with no warnings, stop the build. Warnings alone let the user choose to go on,
    // and the error display is then closed.
    if (!m_doc.IsValidated()) {
        CVekValidator validator(m_doc, m_host.ValidateDisplay());
        if (!validator.Validate(dwLCID, nMode, false)) {
            if (validator.GetErrorCount() != 0 || validator.GetWarningCount() == 0) {
                m_host.ErrorBox(buildmsg::MSG_SPEC_ERRORS, buildmsg::Get(buildmsg::MSG_SPEC_ERRORS));
                return false;
            }
            if (!m_host.AskYesNo(buildmsg::MSG_SPEC_WARNINGS, buildmsg::Get(buildmsg::MSG_SPEC_WARNINGS)))
                return false;
            m_host.CloseErrors();
        }
    }
    // A false result from SaveNeeded stops the build before the build options are read.
    if (!m_host.SaveNeeded(m_doc))
        return false;
    // dynamic_cast yields null when the stored options are not AI build options, and the caller
    // then has nothing to free.
    pOpts = dynamic_cast<CBuildAIItems*>(m_doc.ReadBuildOptions(nMode));
    if (!pOpts)
        return false;
    m_doc.SetFontsAndFolders(pOpts, dwLCID);
    // Selecting the document's language makes GetCurrentIndex, here and in every later pass, refer
    // to that language's entry in m_arrLang.
    pOpts->m_arrLCIDs.Select(dwLCID);
    // The output folder: the build options' own, else the interview programs'.
    QString strDir = pOpts->m_strWord3;
    if (strDir.isEmpty()) {
        strDir = platform::Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("Admin Path"));
        // A profile folder gets a trailing separator. A folder that is only a separator is
        // cleared, so the host gets no folder at all.
        if (!strDir.isEmpty() && !strDir.endsWith(QLatin1Char('/')) && !strDir.endsWith(QLatin1Char('\\')))
            strDir += QLatin1Char('/');
        if (strDir == QLatin1String("/") || strDir == QLatin1String("\\"))
            strDir.clear();
    }
    const QString strTag = LanguageTag(dwLCID);
    // An index outside m_arrLang leaves the title empty. The default title built from the spec
    // title, tag and mode is then offered instead.
    const int nLang = pOpts->m_arrLCIDs.GetCurrentIndex();
    QString strTitle = nLang >= 0 && static_cast<size_t>(nLang) < pOpts->m_arrLang.size()
        ? pOpts->m_arrLang[static_cast<size_t>(nLang)].strText
        : QString();
    if (strTitle.isEmpty())
        strTitle = DefaultFileTitle(SpecTitle(), strTag, nMode);
    // A host filter of the form "<text>|*.<ext>||".
    const QString strFilter
        = buildmsg::Get(kStrAutomatedFile) + QStringLiteral("|*.") + strExt + QStringLiteral("||");
    strPath = m_host.AskBuildFile(
        nMode, pOpts, dwLCID, strDir, strExt, strTitle + QLatin1Char('.') + strExt, strFilter);
    if (strPath.isEmpty())
        return false;
    // A name typed without an extension gets strExt, so the built file and the base name stored
    // below agree.
    if (QFileInfo(strPath).suffix().isEmpty())
        strPath += QLatin1Char('.') + strExt;
    // The chosen folder and name go back into the build options.
    const QFileInfo chosen(strPath);
    // The folder is stored with native separators and a trailing separator. The base name without
    // extension becomes this language's title for the next build.
    pOpts->m_strWord3 = QDir::toNativeSeparators(chosen.absolutePath()) + QDir::separator();
    if (nLang >= 0 && static_cast<size_t>(nLang) < pOpts->m_arrLang.size())
        pOpts->m_arrLang[static_cast<size_t>(nLang)].strText = chosen.completeBaseName();
    // Options, textures and document options are written before the build starts, so they are kept
    // even when the build later fails.
    m_doc.WriteBuildOptions(pOpts);
    m_doc.WriteTextures();
    m_doc.WriteOptions(false);
    return true;
}

// ---- the build ----

bool CBuildAI::BuildFile(const QString& strPath, UINT nMode, CBuildAIItems& opts)
{
    // A full build: with m_pPreview null, InBuild is true for every step and the script and lists
    // are opened.
    m_pPreview = nullptr;
    return Build(strPath, nMode, opts);
}

bool CBuildAI::BuildPreviewFile(
    const QString& strPath, UINT nMode, CBuildAIItems& opts, const CBuildAIPreview& preview)
{
    // m_pPreview is set only for the duration of Build and cleared afterwards, whatever the
    // result.
    m_pPreview = &preview;
    const bool bOk = Build(strPath, nMode, opts);
    m_pPreview = nullptr;
    return bOk;
}

bool CBuildAI::InBuild(size_t iStep) const
{
    // In a preview, steps of rows after nLastRow are left out: nLastRow 20 keeps the steps of rows
    // 0 to 20.
    return !m_pPreview || m_rows.Step(iStep).nRow <= m_pPreview->nLastRow;
}

int CBuildAI::Branch(size_t iStep, int nCount) const
{
    // Only a preview passes its last row to BranchIC. nCount is the element's branch count, or 0
    // for the next item as BranchOf uses it.
    return m_pPreview ? m_rows.BranchIC(iStep, nCount, m_pPreview->nLastRow) : m_rows.BranchIC(iStep, nCount);
}

QString CBuildAI::AppendShown(size_t iStep, const QString& strRich, const QString& strName, bool bOn) const
{
    const UINT nRow = m_rows.Step(iStep).nRow;
    // The text is returned unchanged unless this is a preview, the caller's switch is on, there is
    // a name, and the row lies within nFirstRow to nLastRow.
    if (!m_pPreview || !bOn || strName.isEmpty() || nRow < m_pPreview->nFirstRow
        || nRow > m_pPreview->nLastRow)
        return strRich;
    // Shown in braces and bold. A personal interview speaks nothing, and its
    // screen shows its texts without speech markup: the name alone. A
    // self-interview's voice passes over it at volume 0.
    const QString strShown = QStringLiteral("\\'7B{\\b ") + PlainToRich(strName) + QStringLiteral("}\\'7D");
    if (m_nMode != BUILD_MODE_ACASI)
        return AppendRawRich(strRich, QLatin1Char(' ') + strShown);
    return AppendRawRich(strRich,
        QStringLiteral(" <prosody volume=\"silent\"><volume level =\"0\">") + strShown
            + QStringLiteral("</volume></prosody>"));
}

UINT CBuildAI::CountQuestionItems(CVekDoc& doc, const CBuildRows& rows, UINT nMode, UINT nFromRow)
{
    const std::vector<int> rowVars = CBuildRows::RowVariables(doc.GetDictionary(), rows.RowCount());
    UINT nCount = 0;
    for (const CBuildStep& step : rows.Steps()) {
        if (step.nRow < nFromRow || step.nKind != ITEM_DATA)
            continue;
        std::unique_ptr<CElementItems> pItems = doc.ReadElement(step.nRow);
        auto* pData = dynamic_cast<CDataItems*>(pItems.get());
        if (!pData)
            continue;
        // Elements are read fresh from the document, so the row's variable must be bound here, as
        // BindVariable does in the passes, before IsDateTimeVar can test it.
        pData->m_iVarIndex = step.nRow < rowVars.size() ? rowVars[step.nRow] : -1;
        if (!CBuildRows::AppliesTo(pData->m_appl, nMode, step) || IsDateTimeVar(doc, pData->m_iVarIndex))
            continue;
        nCount += 1 + (nMode == BUILD_MODE_ACASI ? ExtraKeypadParts(*pData) : 0);
    }
    return nCount;
}

bool CBuildAI::Build(const QString& strPath, UINT nMode, CBuildAIItems& opts)
{
    // Every piece of per-build state is reset here, so one CBuildAI can build more than once.
    m_nMode = nMode;
    m_dwLCID = m_doc.GetLCID();
    m_nCharSet = platform::locale::CharSet(m_dwLCID);
    m_strTag = LanguageTag(m_dwLCID);
    m_strPath = strPath;
    m_pOpts = &opts;
    m_pictures.clear();
    m_pictureMap.clear();
    m_nQuestion = 0;
    m_nQuestionItems = 0;
    m_bCancelled = false;
    m_nMissingAudio = 0;
    m_nScriptLines = 0;
    m_strScriptPath.clear();
    m_strImageListPath.clear();
    m_strLinkListPath.clear();

    m_doc.ReadTrans(m_dwLCID);
    m_pTrans = m_doc.GetTranslations();
    if (!m_pTrans)
        return Fail(buildmsg::MSG_NO_TRANSLATIONS);

    UINT nBad = 0;
    // nBad is the failing row counted from zero; the message shows it counted from one.
    if (!m_rows.Expand(m_doc, &nBad))
        return Fail(buildmsg::MSG_BAD_ELEMENT, QString::number(nBad + 1));
    m_rowVars = CBuildRows::RowVariables(m_doc.GetDictionary(), m_rows.RowCount());

    const QFileInfo specInfo(m_doc.GetPathName());
    ZicSourceFile source;
    // An unsaved document is named by its spec title and stamped with the current time and size 0.
    source.strFullName = m_doc.GetPathName().isEmpty() ? SpecTitle() : m_doc.GetPathName();
    source.modified = specInfo.exists() ? specInfo.lastModified() : QDateTime::currentDateTimeUtc();
    source.size = specInfo.exists() ? specInfo.size() : 0;
    // The options' platform value with the password bit always set and the Unicode bit for
    // Unicode-only languages.
    const int iPlatform = static_cast<int>(static_cast<DWORD>(opts.m_nPlatform) | kPlatformPassword
        | (CVekDoc::IsLangUnicodeOnly(m_dwLCID) ? kPlatformUnicode : 0));

    CZicDoc zic;
    if (!zic.CreateNewDocument(strPath, source, nMode, m_dwLCID, iPlatform))
        return Fail(kMsgCannotCreate, strPath);

    // Reset here because CountItems adds to it during FirstPass, and PutGlobal and SecondPass read
    // it afterwards.
    m_nFirstPassQuestions = 0;
    // The progress range is two steps per build step, one for each pass. A preview counts two per
    // row up to nLastRow.
    if (m_pPreview)
        m_host.StartProgress(buildmsg::Get(buildmsg::STR_BUILDING), buildmsg::Get(kStrBuildingPreview),
            (m_pPreview->nLastRow + 1) * 2);
    else
        m_host.StartProgress(buildmsg::Get(buildmsg::STR_BUILDING), buildmsg::Get(kStrBuildingAI),
            static_cast<UINT>(2 * m_rows.StepCount()));
    // The stages run in this order and stop at the first failure. The dictionary must exist before
    // FirstPass stamps variables. FirstPass sets the item starts, pictures and question count that
    // PutGlobal and SecondPass rely on. Finish saves only after every record is written.
    bool bOk = FillDictionary(zic) && FirstPass(zic) && PutGlobal(zic) && SecondPass(zic) && Finish(zic);
    m_host.EndProgress();
    if (!bOk) {
        // Nothing of this build takes the place of an earlier product.
        m_pScript.reset();
        m_pImageList.reset();
        m_pLinkList.reset();
        m_strScriptPath.clear();
        m_strImageListPath.clear();
        m_strLinkListPath.clear();
        return false;
    }
    return true;
}

bool CBuildAI::FillDictionary(CZicDoc& zic)
{
    CVekVersDict& dict = zic.GetDict();
    const COptsItems& options = m_doc.GetOptions();
    if (m_pPreview) {
        // A preview's throw-away data is neither enciphered nor guarded.
        dict.m_Password.Initialize(nullptr, 0, nullptr, 0, 0);
    } else {
        // Both passwords and the encryption setting come from the document options; the byte
        // lengths are narrowed to WORD.
        dict.m_Password.Initialize(reinterpret_cast<const BYTE*>(options.m_readPassword.constData()),
            static_cast<WORD>(options.m_readPassword.size()),
            reinterpret_cast<const BYTE*>(options.m_updatePassword.constData()),
            static_cast<WORD>(options.m_updatePassword.size()), options.m_dwEncryption);
    }
    // The directory grows by one slot per variable added, so every entry keeps
    // its index.
    CVarDict& vars = m_doc.GetDictionary();
    zic.InitMgmtDict(0);
    // Each AddVar must return the slot numbered i. Any other index means the two dictionaries no
    // longer line up by index, and the build fails.
    for (UINT i = 0; i < vars.GetSize(); ++i) {
        CVekVar* pVar = dict.AddVar();
        const CVarItems* pFrom = vars.GetVar(static_cast<int>(i));
        if (!pVar || pVar->GetIndex() != i)
            return Fail(kMsgCannotCreate, m_strPath);
        // A missing source variable leaves the new slot as AddVar made it, so later variables
        // still keep their indexes.
        if (pFrom) {
            pFrom->CopyTo(pVar);
            pVar->SetIndex(i);
            pVar->SetArray(&dict);
        }
    }
    dict.m_iSiteID = m_doc.m_nSiteVar;
    dict.m_iSubjectID = m_doc.m_nSubjectVar;
    dict.m_QualIDs = m_doc.m_arrIdVars;
    dict.m_iInterviewerID = m_doc.m_nInterviewerVar;
    dict.m_iIDExtra1 = m_doc.m_nGenderVar;
    // The four date/time variables fill the dictionary's four settings slots in order.
    for (size_t i = 0; i < 4; ++i)
        dict.m_iSettings[i] = m_doc.m_arrDateTimeVars[i];
    // The study's arrangement (sites) and its two switches: a subject identifier
    // repeated across sites, and several interviews of one subject. The
    // warehouse reads them back from every version.
    const COptsItems& study = m_doc.GetOptions();
    dict.m_iIDSetting = study.GetInt(OPT_SITES);
    dict.m_iIDExtra3 = study.GetInt(kOptSubjectRepeats);
    dict.m_iIDExtra4 = study.GetInt(kOptMultipleInterviews);
    // Unit text identifiers, one per dictionary unit slot. The same seven identifiers reappear, in
    // another order, as the span part labels in FillResponse.
    static constexpr std::array<UINT, UNIT_COUNT> kUnitTexts = { 8, 9, 10, 14, 15, 16, 57 };
    for (size_t i = 0; i < kUnitTexts.size(); ++i)
        dict.m_strUnits[i] = Trans(kUnitTexts[i]);
    return true;
}

// ---- first pass ----

void CBuildAI::BindVariable(UINT nRow, CElementItems& items) const
{
    // A data element always takes the row's variable, even -1. An automatic element keeps its own
    // index when the row has no variable.
    const int iVar = nRow < m_rowVars.size() ? m_rowVars[nRow] : -1;
    if (auto* pData = dynamic_cast<CDataItems*>(&items))
        pData->m_iVarIndex = iVar;
    else if (auto* pAuto = dynamic_cast<CAutoItems*>(&items); pAuto && iVar >= 0)
        pAuto->m_iVarIndex = iVar;
}

bool CBuildAI::FirstPass(CZicDoc& zic)
{
    // Indexed by table row, with one extra slot. A table whose steps include a format element is
    // flagged, so each further category pass can restore the format in force before it.
    m_tableHasFormat.assign(m_rows.RowCount() + 1, false);
    for (const CBuildStep& step : m_rows.Steps())
        if (step.InTable() && step.nKind == ITEM_FORMAT)
            m_tableHasFormat[static_cast<size_t>(step.iTableRow)] = true;
    m_nLastImageRow = 0;
    m_bAnyImage = false;
    m_bAnyLink = false;
    if (!StoreStandardPictures(zic))
        return false;
    UINT nStep = 0;
    for (size_t i = 0; i < m_rows.StepCount(); ++i) {
        const CBuildStep& step = m_rows.Step(i);
        // A step outside the preview gets a count of 0, so the numbering stays continuous and
        // SecondPass skips it.
        if (!InBuild(i)) {
            m_rows.SetItems(i, 0);
            continue;
        }
        if (!Progress())
            return false;
        ++nStep;
        // Marker, comment, table and end steps read no element. They write one item only when they
        // start a further pass over a table holding a format.
        if (step.nKind == ITEM_MARKER || step.nKind == ITEM_COMMENT || step.nKind == ITEM_TABLE
            || step.nKind == ITEM_END) {
            if (step.bFurtherPass && m_tableHasFormat[static_cast<size_t>(step.iTableRow)])
                m_rows.SetItems(i, 1);
            continue;
        }
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(step.nRow);
        if (!pItems)
            return Fail(buildmsg::MSG_BAD_ELEMENT, QString::number(step.nRow + 1));
        BindVariable(step.nRow, *pItems);
        bool bOk = true;
        UINT nItems = CountItems(i, *pItems, zic, bOk);
        if (!bOk)
            return false;
        // A further pass of a table holding a format starts with the format in
        // force before the table.
        if (step.bFurtherPass && m_tableHasFormat[static_cast<size_t>(step.iTableRow)])
            ++nItems;
        m_rows.SetItems(i, nItems);
    }
    return true;
}

UINT CBuildAI::CountItems(size_t iStep, CElementItems& items, CZicDoc& zic, bool& bOk)
{
    const CBuildStep& step = m_rows.Step(iStep);
    const UINT nFirstItem = m_rows.ItemStart(iStep);
    switch (step.nKind) {
    case ITEM_DATA: {
        auto& data = static_cast<CDataItems&>(items);
        // A data element that does not apply to this mode, or is bound to a date/time variable,
        // writes nothing and counts no question.
        if (!AsksQuestion(step, data))
            return 0;
        UINT n = 1;
        // Example: an ACASI full date, keyed and showing the year, gives n = 1 + 2 = 3 question
        // records, all counted in m_nFirstPassQuestions.
        if (m_nMode == BUILD_MODE_ACASI)
            n += ExtraKeypadParts(data);
        // The card instruction is an information item, not a question.
        m_nFirstPassQuestions += n;
        if (HandsCard(data))
            ++n;
        // In a table, each category pass lands on its own variable, offset from the element's
        // first variable.
        const int iVar
            = data.m_iVarIndex < 0 ? -1 : data.m_iVarIndex + (step.InTable() ? step.CategoryOffset() : 0);
        if (iVar >= 0) {
            CVekVar* pVar = zic.GetVarInfo(static_cast<UINT>(iVar));
            if (pVar
                && !StampQuestionVariable(
                    m_doc, step.nRow, data, step.chCategory, *pVar, nFirstItem, m_nCharSet)) {
                bOk = Fail(buildmsg::MSG_BAD_ELEMENT, QString::number(step.nRow + 1));
                return 0;
            }
        }
        if (!StorePictures(data, zic)) {
            bOk = false;
            return 0;
        }
        // m_nLastImageRow ends as the last row with a picture, and WriteFormat flags formats
        // written after it.
        if (!data.m_image.m_strFile.isEmpty()) {
            m_bAnyImage = true;
            m_nLastImageRow = step.nRow;
        }
        return n;
    }
    case ITEM_INFO: {
        auto& info = static_cast<CInfoItems&>(items);
        if (!CBuildRows::AppliesTo(info.m_appl, m_nMode, step))
            return 0;
        // An info element with m_iToWhom 0 writes nothing in an ACASI build. The same element in a
        // personal build writes one record.
        if (info.m_iToWhom == 0 && m_nMode == BUILD_MODE_ACASI)
            return 0;
        if (!info.m_image.m_strFile.isEmpty()) {
            m_bAnyImage = true;
            m_nLastImageRow = step.nRow;
        }
        return 1;
    }
    case ITEM_EDIT: {
        auto& edit = static_cast<CEditItems&>(items);
        // Only branch mode 6, which opens a document in WriteStep, makes SecondPass open the link
        // list.
        if (edit.m_iBranchMode == 6)
            m_bAnyLink = true;
        return 1;
    }
    case ITEM_AUTO: {
        auto& autoItems = static_cast<CAutoItems&>(items);
        CVekVar* pVar
            = autoItems.m_iVarIndex >= 0 ? zic.GetVarInfo(static_cast<UINT>(autoItems.m_iVarIndex)) : nullptr;
        if (pVar && !StampElementVariable(m_doc, step.nRow, *pVar, nFirstItem)) {
            bOk = Fail(buildmsg::MSG_BAD_ELEMENT, QString::number(step.nRow + 1));
            return 0;
        }
        return 1;
    }
    case ITEM_FORMAT: {
        const auto& format = static_cast<const CFormatItems&>(items);
        // A format writes a record only when it changes something. A format that changes nothing
        // takes no item number and is skipped in WriteStep.
        return format.m_iDisablePrevious != 0 || format.m_iModifySize != 0 || format.m_iModifyColor != 0 ? 1
                                                                                                         : 0;
    }
    case ITEM_SKIP:
        return 1;
    case ITEM_REPORT: {
        auto& report = static_cast<CReportItems&>(items);
        return CBuildRows::AppliesTo(report.m_appl, m_nMode, step) ? 1 : 0;
    }
    case ITEM_SECTION:
    default:
        return 0;
    }
}

int CBuildAI::PictureNumber(const QString& strKey) const
{
    return m_pictureMap.value(strKey, -1);
}

bool CBuildAI::StorePicture(
    CZicDoc& zic, const QString& strFolder, const QString& strName, UINT nDefaultBase, bool bMustStore)
{
    // Example: the plain yes picture's key is "#4015"; a user file "dog.bmp" is keyed "DOG.BMP".
    const QString strKey = strName.isEmpty() ? QStringLiteral("#%1").arg(nDefaultBase) : strName.toUpper();
    if (m_pictureMap.contains(strKey))
        return true;
    const UINT nIndex = static_cast<UINT>(m_pictures.size());
    bool bStored = false;
    if (strName.isEmpty())
        bStored = nDefaultBase != 0 && zic.CopyVekBitmap(nIndex, nDefaultBase);
    else
        bStored = zic.CopyUserBitmap(nIndex, strFolder, strName, nDefaultBase);
    if (!bStored) {
        // A pick-one choice shows a text button instead; a yes/no or gender
        // button cannot do without its picture.
        m_pictureMap.insert(strKey, -1);
        return !bMustStore;
    }
    m_pictureMap.insert(strKey, static_cast<int>(nIndex));
    m_pictures.append(strKey);
    return true;
}

QString CBuildAI::PictureFolder() const
{
    const int nLang = m_pOpts->m_arrLCIDs.GetCurrentIndex();
    return nLang >= 0 && static_cast<size_t>(nLang) < m_pOpts->m_arrLang.size()
        ? m_pOpts->m_arrLang[static_cast<size_t>(nLang)].arrTexts[1]
        : QString();
}

bool CBuildAI::AsksQuestion(const CBuildStep& step, const CDataItems& data) const
{
    // The single test both passes and the picture scan use, so they agree on which data elements
    // write a question.
    return CBuildRows::AppliesTo(data.m_appl, m_nMode, step) && !IsDateTimeVar(m_doc, data.m_iVarIndex);
}

bool CBuildAI::StoreStandardPictures(CZicDoc& zic)
{
    // A two-button record names no picture, so the screen finds the standard
    // pictures by fixed numbers: 0 Yes and 1 No in a file with yes/no or
    // gender questions, 2 Male and 3 Female in one with gender questions. They
    // are stored before any pick-one picture, which then follow.
    bool bYesNo = false;
    bool bGender = false;
    // The scan ends at the first gender question, since gender already needs all four standard
    // pictures.
    for (size_t i = 0; i < m_rows.StepCount() && !bGender; ++i) {
        const CBuildStep& step = m_rows.Step(i);
        if (!InBuild(i) || step.nKind != ITEM_DATA)
            continue;
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(step.nRow);
        auto* pData = dynamic_cast<CDataItems*>(pItems.get());
        if (!pData)
            continue; // the pass itself reports an element it cannot read
        BindVariable(step.nRow, *pData);
        if (!AsksQuestion(step, *pData))
            continue;
        bYesNo = bYesNo || pData->m_iRespType == RT_YESNO;
        // Assigned rather than ORed, but the loop stops as soon as it becomes true.
        bGender = pData->m_iRespType == RT_GENDER;
    }
    if (!bYesNo && !bGender)
        return true;
    const QString strFolder = PictureFolder();
    const UINT nPlain = m_pOpts->m_bKeyboard != 0 ? 0 : kPlainPictures;
    if (!StorePicture(zic, strFolder, QString(), kPictureYes + nPlain, true)
        || !StorePicture(zic, strFolder, QString(), kPictureNo + nPlain, true))
        return false;
    // With bMustStore true, a failed copy fails the build. Yes/no questions alone store pictures 0
    // and 1; a gender question stores 0 to 3.
    return !bGender
        || (StorePicture(zic, strFolder, QString(), kPictureMale + nPlain, true)
            && StorePicture(zic, strFolder, QString(), kPictureFemale + nPlain, true));
}

bool CBuildAI::StorePictures(CDataItems& data, CZicDoc& zic)
{
    CRespItems* pResp = data.GetResponseItems();
    switch (data.m_iRespType) {
    case RT_PICKONE:
    case RT_CARD: {
        auto* pPick = dynamic_cast<CRespPickOneItems*>(pResp);
        if (!pPick)
            return true;
        const int nRespLang = pPick->m_arrLCIDs.GetCurrentIndex();
        for (const CCodeItem& code : pPick->m_arrCodes) {
            const CCodeItem::Lang* pLang = At(code.m_arrLang, nRespLang);
            if (pLang && !pLang->strButtonFile.trimmed().isEmpty())
                StorePicture(zic, PictureFolder(), pLang->strButtonFile.trimmed(), 0, false);
        }
        return true;
    }
    default:
        return true;
    }
}

// ---- global record ----

bool CBuildAI::PutGlobal(CZicDoc& zic)
{
    const CBuildAIItems& o = *m_pOpts;
    const int nLang = o.m_arrLCIDs.GetCurrentIndex();
    const CBuildAIItems::Lang* pLang = At(o.m_arrLang, nLang);
    CZicGlobalItems global;
    tagINTERVIEW& g = global.m_Interview;
    g.iMode = static_cast<int>(m_nMode);
    g.iPlatform = o.m_nPlatform;
    g.nPause = o.m_nPause;
    // The exit password is kept only for ACASI builds.
    g.strExitPassword = m_nMode == BUILD_MODE_ACASI ? o.m_strExitPassword : QString();
    g.nQuestionSpace = o.m_nQuestionSize;
    g.nButtonShape = o.m_nButtonSize;
    g.nQuestionFontSize = o.m_nSize2;
    g.nResponseFontSize = o.m_nSize4;
    g.nFocusDisplacement = o.m_nFocus;
    g.bKeyboardInput = o.m_bKeyboard;
    g.strKeySeparator = o.m_strKeySeparator;
    // Negative special keys in the options become 0.
    g.nDontKnowKey = static_cast<UINT>(std::max(0, o.m_arrSpecialKeys[0]));
    g.nRefuseKey = static_cast<UINT>(std::max(0, o.m_arrSpecialKeys[1]));
    g.nNotApplicableKey = static_cast<UINT>(std::max(0, o.m_arrSpecialKeys[2]));
    g.bSpeechFallback = o.m_bSpeech;
    g.bNoResumeCompleted = o.m_bDisallowResume;
    g.bRestrictRefuse = o.m_bRestrictRefuse;
    g.bHideDisallowed = o.m_bHideDisallowed;
    g.bReadChoices = o.m_bReadChoices;
    g.bReplaceWithSkipCode = o.m_bReplaceWithSkip;
    QString* texts[] = { &g.strDontKnow, &g.strRefuse, &g.strNotApplicable, &g.strPrevious, &g.strNext,
        &g.strRepeat, &g.strClear, &g.strBack, &g.strAlt, &g.strResponseRequired, &g.strTooBig,
        &g.strTooSmall, &g.strTryAgain, &g.strUseAnyway, &g.strKeyboardLetters, &g.strKeyboardSigns };
    // The two arrays pair by position: the first text pointer gets translation 17, the last gets
    // 52. std::size(kTexts) drives the loop, so a new text needs an entry in both arrays.
    static constexpr UINT kTexts[] = { 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 51, 52 };
    for (size_t i = 0; i < std::size(kTexts); ++i)
        *texts[i] = Trans(kTexts[i]);
    g.strAudioFolder = pLang ? pLang->arrTexts[0] : QString();
    g.bSummaryReports = o.m_bSummaryReports;
    g.bPromptViewReport = o.m_bPromptReport;
    g.strReportPrefix = o.m_strReportSetting;
    g.bNoComments = o.m_bDisallowComments;
    g.bIncludeComments = o.m_bIncludeComments;
    g.bProbeFirstVisit = o.m_bProbeFirst;
    g.strProbe = Trans(62);
    g.strImageFolder = pLang ? pLang->arrTexts[2] : QString();
    g.strViewPicture = Trans(63);
    g.strDocFolder = pLang ? pLang->arrTexts[3] : QString();
    g.dwLanguageWord = pLang ? pLang->dwAudioWord : 0;
    if (pLang) {
        global.m_FontTable = pLang->fonts;
        CBuildAIItems::CompleteInterviewFonts(global.m_FontTable);
    }
    g.bLanguageFormats = pLang ? static_cast<int>(pLang->arrFontWords[0]) : 0;
    g.bLoadKeyboard = pLang ? static_cast<int>(pLang->arrFontWords[1]) : 0;
    g.bInsertLetterCodes = o.m_bLetterCodes;
    g.bSaveNoPrompt = o.m_bSaveWithoutPrompt;
    if (m_nMode == BUILD_MODE_ACASI && pLang) {
        global.m_strVoiceVendor = pLang->strVoiceVendor;
        global.m_strVoiceName = pLang->strVoiceName;
    }
    global.m_Colors = o.m_arrColors;
    global.m_bUniqueDataFile = o.m_arrUniqueAndPhrases[0];
    g.strDateInvalid = Trans(74);
    g.strRankMinimum = Trans(75);
    global.m_bAutoWhenSkipped = o.m_bCalcWhenSkipped;
    global.m_bProgressBar = o.m_bProgressBar;
    // One less than the first pass's question count: 40 question records give 39. No progress bar,
    // or no questions, gives 0.
    global.m_nProgressValue
        = o.m_bProgressBar != 0 && m_nFirstPassQuestions > 0 ? m_nFirstPassQuestions - 1 : 0;
    if (m_pPreview) {
        // The preview runs unattended by the study's settings: nothing to
        // report, comment, save or guard, and the progress of the whole questionnaire.
        if (m_nMode == BUILD_MODE_ACASI)
            g.bKeyboardInput = 1;
        g.strExitPassword.clear();
        g.bSummaryReports = 0;
        g.bPromptViewReport = 0;
        g.bIncludeComments = 0;
        g.bNoComments = 1;
        g.bSaveNoPrompt = 1;
        global.m_bUniqueDataFile = 0;
        // maxElems, when given, maps the full question count to the figure the preview's bar uses.
        const UINT nMax
            = m_pPreview->maxElems ? m_pPreview->maxElems(m_nFirstPassQuestions) : m_nFirstPassQuestions;
        global.m_nProgressValue = o.m_bProgressBar != 0 && nMax > 0 ? nMax - 1 : 0;
    }
    global.m_iProgressPlacement = o.m_bProgressBottomLeft != 0 ? 0 : 1;
    global.m_iTextInputMethod = pLang ? static_cast<int>(pLang->nTextKeyboard) : 0;
    g.strOpenKeyboard = Trans(77);
    g.strRangeMessage = Trans(78);

    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    // Any failure to pack or store the global record fails the build naming the output path.
    if (!global.PackData(&block) || !zic.PutAuxValues(ZIC_AUX_GLOBAL, &block))
        return Fail(kMsgCannotCreate, m_strPath);
    if (o.m_bTextureOn != 0) {
        if (!m_doc.GetTextures())
            m_doc.ReadTextures();
        const CTextureItems* pTextures = m_doc.GetTextures();
        const QByteArray pattern
            = pTextures ? pTextures->GetFillPattern(m_nMode == BUILD_MODE_ACASI ? 2 : 1) : QByteArray();
        // The pattern's number is the picture count plus one: with four pictures, numbered 0 to 3,
        // it is 5. An empty pattern writes nothing.
        if (!pattern.isEmpty()
            && !zic.PutPattern(static_cast<UINT>(m_pictures.size()) + 1,
                reinterpret_cast<const BYTE*>(pattern.constData()), static_cast<DWORD>(pattern.size())))
            return Fail(kMsgCannotCreate, m_strPath);
    }
    return true;
}

// ---- second pass ----

bool CBuildAI::SecondPass(CZicDoc& zic)
{
    m_nQuestion = 0;
    m_strSectionPrefix.clear();
    m_pFormat.reset();
    m_bFormatRemembered = false;
    if (!m_pPreview) {
        // OpenScript does nothing outside ACASI. A failure to open only shows a message, and the
        // build goes on without a script.
        OpenScript();
        if (m_bAnyImage)
            OpenList(m_pImageList, kStrImage, kMsgImageList, m_strImageListPath);
        if (m_bAnyLink)
            OpenList(m_pLinkList, kStrLinkedDocs, kMsgLinkList, m_strLinkListPath);
    }
    for (size_t i = 0; i < m_rows.StepCount(); ++i) {
        const CBuildStep& step = m_rows.Step(i);
        if (!InBuild(i))
            continue;
        if (!Progress())
            return false;
        // Lets the records this row writes be checked below against the count the first pass
        // recorded.
        const UINT nBefore = zic.GetRowCount();
        // A further category pass starts with the format in force before the table.
        if (step.bFurtherPass && m_tableHasFormat[static_cast<size_t>(step.iTableRow)]) {
            if (!m_pFormat)
                m_pFormat = GlobalFormat();
            if (!WriteRecord(zic, ZIC_KIND_FORMAT, *m_pFormat))
                return false;
        }
        // Marker, comment, table and end steps read no element; they can only have written the
        // restoring format above.
        if (step.nKind != ITEM_MARKER && step.nKind != ITEM_COMMENT && step.nKind != ITEM_TABLE
            && step.nKind != ITEM_END) {
            std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(step.nRow);
            if (!pItems)
                return Fail(buildmsg::MSG_BAD_ELEMENT, QString::number(step.nRow + 1));
            BindVariable(step.nRow, *pItems);
            if (!WriteStep(i, *pItems, zic))
                return false;
        }
        // Branches were measured with the first pass's numbering: a row that
        // now writes another number of items cannot be built.
        if (zic.GetRowCount() - nBefore != m_rows.ItemStart(i + 1) - m_rows.ItemStart(i))
            return Fail(buildmsg::MSG_BAD_ELEMENT, QString::number(step.nRow + 1));
    }
    // The global record already carries the first pass's count.
    if (m_nQuestionItems != m_nFirstPassQuestions)
        return Fail(kMsgCannotCreate, m_strPath);
    return true;
}

bool CBuildAI::WriteRecord(CZicDoc& zic, UINT nKind, CBlockItems& record)
{
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    if (!record.PackData(&block) || !zic.PutNextRecord(nKind, &block))
        return Fail(kMsgCannotCreate, m_strPath);
    if (nKind == ZIC_KIND_QUESTION)
        ++m_nQuestionItems;
    return true;
}

// Turns an element's branch mode into the distance stored in its record: a skip count, a marker
// found through the marker map, or the next item. Each is shortened by m_nItemOffset.
int CBuildAI::BranchOf(size_t iStep, int iMode, UINT nCount, const QString& strMarker) const
{
    // Distances count from the row's first item; an item written after others
    // of its row lies that many items nearer its target.
    switch (iMode) {
    case BRANCH_SKIP:
        // Example: a data row whose card item was written first has m_nItemOffset 1, so a distance
        // of 3 from the row's first item is stored in the question as 2.
        return Branch(iStep, static_cast<int>(nCount)) - m_nItemOffset;
    case BRANCH_MARKER:
        return (m_pPreview ? m_rows.BranchIC(
                    iStep, strMarker, const_cast<CVekDoc&>(m_doc).GetMarkerMap(), m_pPreview->nLastRow)
                           : m_rows.BranchIC(iStep, strMarker, const_cast<CVekDoc&>(m_doc).GetMarkerMap()))
            - m_nItemOffset;
    case BRANCH_NEXT:
    default:
        return Branch(iStep, 0) - m_nItemOffset;
    }
}

bool CBuildAI::HandsCard(const CDataItems& data) const
{
    if (m_nMode != BUILD_MODE_CAPI || data.m_iRespType != RT_CARD)
        return false;
    const std::unique_ptr<CCardItems> pCard = const_cast<CVekDoc&>(m_doc).GetCard(data.m_strCard);
    return pCard && pCard->m_iPhysical != 0;
}

int CBuildAI::ElementNext(size_t iStep, int iMode, UINT nCount, const QString& strMarker) const
{
    return BranchOf(iStep, iMode, nCount, strMarker);
}

QString CBuildAI::Subs(size_t iStep, const QString& strText) const
{
    const CBuildStep& step = m_rows.Step(iStep);
    QString strLabel;
    QString strTextSub;
    QString strAltSub;
    if (step.InTable()) {
        std::unique_ptr<CElementItems> pTable
            = const_cast<CVekDoc&>(m_doc).ReadElement(static_cast<UINT>(step.iTableRow));
        if (auto* pT = dynamic_cast<CTableItems*>(pTable.get())) {
            const int nLang = pT->m_arrLCIDs.GetCurrentIndex();
            // A category or language missing from the table leaves all three substitutes empty.
            if (const CTableItem* pItem = At(pT->m_arrItems, step.iCategory)) {
                if (const CTableItem::Lang* pLang = At(pItem->m_arrLang, nLang)) {
                    strLabel = pLang->strLabel;
                    strTextSub = pLang->strText;
                    strAltSub = pLang->strAlt;
                }
            }
        }
    }
    QString str = TextSubs(CBuildRows::ReplaceCat(strText, step.chCategory),
        &const_cast<CVekDoc&>(m_doc).GetDictionary(), strLabel, strTextSub, strAltSub, QString(), false,
        false);
    if (m_nMode != BUILD_MODE_ACASI)
        str = StripSpeechMarkup(str);
    return str;
}

QString CBuildAI::QuestionText(size_t iStep, const CDataItems& data, const QString& strRich) const
{
    QString str = Subs(iStep, strRich);
    if (m_pOpts->m_bShowNumbers != 0 && data.m_iVarIndex >= 0) {
        const int iVar
            = data.m_iVarIndex + (m_rows.Step(iStep).InTable() ? m_rows.Step(iStep).CategoryOffset() : 0);
        const CVarItems* pVar = const_cast<CVekDoc&>(m_doc).GetDictionary().GetVar(iVar);
        if (pVar) {
            QString strNumber = pVar->m_strQNum;
            if (m_pOpts->m_bTranslatedFormat != 0) {
                const int nLang = data.m_arrLCIDs.GetCurrentIndex();
                const QString strSuffix = AtOr(data.m_arrTransSuffixes, nLang);
                if (!strSuffix.isEmpty())
                    strNumber = m_strSectionPrefix + QString::number(pVar->m_nQNum)
                        + CBuildRows::ReplaceCat(strSuffix, m_rows.Step(iStep).chCategory);
            }
            str = PrefixRich(str, strNumber + QStringLiteral(":  "));
        }
    }
    return str;
}

void CBuildAI::AppendTip(CZicDataItems& item, UINT nTextId) const
{
    item.m_strQuestion
        = AppendRich(item.m_strQuestion, QStringLiteral("  (") + Trans(nTextId) + QLatin1Char(')'));
}

bool CBuildAI::WriteStep(size_t iStep, CElementItems& items, CZicDoc& zic)
{
    const CBuildStep& step = m_rows.Step(iStep);
    const UINT nItems = m_rows.ItemStart(iStep + 1) - m_rows.ItemStart(iStep);
    switch (step.nKind) {
    case ITEM_DATA:
        if (nItems == 0)
            return true;
        return WriteData(iStep, static_cast<CDataItems&>(items), zic);
    case ITEM_INFO: {
        if (nItems == 0)
            return true;
        auto& info = static_cast<CInfoItems&>(items);
        const int nLang = info.m_arrLCIDs.GetCurrentIndex();
        CZicInfoItems item;
        // When the first entry of m_arrModes is false, ZIC_FLAG_NOT_MEN is set. Otherwise, when
        // the second is false, ZIC_FLAG_NOT_WOMEN is set. The two are never both set.
        if (!info.m_appl.m_arrModes[0])
            item.m_dwFlags |= ZIC_FLAG_NOT_MEN;
        else if (!info.m_appl.m_arrModes[1])
            item.m_dwFlags |= ZIC_FLAG_NOT_WOMEN;
        // Info items share the running item number m_nQuestion with the questions.
        item.m_nItemNumber = ++m_nQuestion;
        QString strText = Subs(iStep, AtOr(info.m_arrTexts, nLang));
        // In a personal interview, a text for the respondent is prefixed with translation 31 and
        // two blanks.
        if (m_nMode == BUILD_MODE_CAPI && info.m_iToWhom != 0)
            strText = PrefixRich(strText, Trans(31) + QStringLiteral("  "));
        item.m_strText
            = AppendShown(iStep, strText, info.m_strItemID, m_pPreview && m_pPreview->bAppendInfoId);
        item.m_nRespondent = info.m_iToWhom != 0 ? 1 : 0;
        if (m_nMode == BUILD_MODE_ACASI) {
            item.m_strAudio = info.m_strAudio;
            // A table's audio name gets the category character appended: "Q5" becomes "Q5b" for
            // category b.
            if (step.InTable() && !item.m_strAudio.isEmpty())
                item.m_strAudio += step.chCategory;
        }
        if (info.m_iAudioInterrupt != 0)
            item.m_dwFlags |= ZIC_FLAG_AUDIO;
        item.m_nVarIndex = -1;
        // The variable of the next data element that this build asks.
        for (size_t j = iStep + 1; j < m_rows.StepCount(); ++j) {
            // Data steps counted with no items are passed over, so the link goes to the next data
            // element that this build actually writes.
            if (m_rows.Step(j).nKind != ITEM_DATA || m_rows.ItemStart(j + 1) == m_rows.ItemStart(j))
                continue;
            const int iNext = m_rowVars[m_rows.Step(j).nRow];
            item.m_nVarIndex
                = iNext < 0 ? -1 : iNext + (m_rows.Step(j).InTable() ? m_rows.Step(j).CategoryOffset() : 0);
            break;
        }
        item.m_strPicture = CBuildRows::ReplaceCat(info.m_image.m_strFile, step.chCategory);
        if (!item.m_strPicture.isEmpty()) {
            item.m_dwPictureFlags = PictureFlags(info.m_image);
            ImageLine(QString::number(item.m_nItemNumber), item.m_strPicture);
        }
        // Only ACASI items with an audio name other than kNoAudio get a script line. The line
        // shows the plain form of the text without the preview name.
        if (m_nMode == BUILD_MODE_ACASI && info.m_strAudio != kNoAudio)
            ScriptLine(item.m_strAudio, info.m_nAudioVersion, info.NewText(ScriptVersion(), m_dwLCID),
                PlainText(strText, m_nCharSet));
        return WriteRecord(zic, ZIC_KIND_INFO, item);
    }
    case ITEM_SKIP: {
        auto& skip = static_cast<CSkipItems&>(items);
        CZicSkipItems item;
        // The condition is copied, its names are resolved against the dictionary, and in a table
        // it is shifted to the current category's variables.
        item.m_Expr.Copy(&skip.m_exprCondition);
        CBuildRows::ResolveExpr(item.m_Expr, m_doc.GetDictionary());
        if (step.InTable())
            item.m_Expr.TableCat(step.CategoryOffset());
        item.m_nTarget = BranchOf(iStep, skip.m_iBranchMode, skip.m_nBranchCount, skip.m_strMarker);
        // Only a fill choice of 1 stores 1; every other choice stores 0.
        item.m_nSkipCode = skip.m_iFillWith == 1 ? 1 : 0;
        item.m_nJumpUnknown = skip.m_iBranchOnMaybe;
        item.m_nReplace = skip.m_iReplaceWithSkip;
        return WriteRecord(zic, ZIC_KIND_SKIP, item);
    }
    case ITEM_EDIT: {
        auto& edit = static_cast<CEditItems&>(items);
        const int nLang = edit.m_arrLCIDs.GetCurrentIndex();
        CZicEditItems item;
        item.m_Expr.Copy(&edit.m_exprCondition);
        CBuildRows::ResolveExpr(item.m_Expr, m_doc.GetDictionary());
        if (step.InTable())
            item.m_Expr.TableCat(step.CategoryOffset());
        item.m_nMaybe = edit.m_iPerformOnMaybe;
        const QString strMarker = edit.m_strMarker.trimmed().toUpper();
        // Branch modes: 1 a count, 2 a marker, 3 a loop back by count, 4 a marker or a loop back
        // to the last question, 5 launching another interview, 6 opening a document. Any other
        // mode continues with the next item.
        switch (edit.m_iBranchMode) {
        case 1:
            item.m_nTarget = Branch(iStep, static_cast<int>(edit.m_nBranchCount));
            break;
        case 2:
            item.m_nTarget = BranchOf(iStep, BRANCH_MARKER, 0, edit.m_strMarker);
            break;
        case 3:
            item.m_nTarget = Branch(iStep, CBuildRows::LoopBackCount(edit.m_nBranchCount));
            break;
        case 4:
            if (strMarker == kLastQues) {
                item.m_nTarget = 1;
                item.m_dwFlags |= ZIC_EDIT_LOOP_BACK;
            } else {
                item.m_nTarget = BranchOf(iStep, BRANCH_MARKER, 0, edit.m_strMarker);
            }
            break;
        case 5: {
            item.m_nTarget = 1;
            const auto* pLaunch = At(edit.m_arrLaunch, nLang);
            // The launched interview's name is chosen by mode, index 1 for ACASI and 0 otherwise,
            // and gets this build's own file extension.
            const QString strName = pLaunch ? (*pLaunch)[m_nMode == BUILD_MODE_ACASI ? 1 : 0] : QString();
            item.m_strPath = strName + QLatin1Char('.') + QFileInfo(m_strPath).suffix();
            // Shared variable names not found in the dictionary are left out of the transfer list.
            for (const QString& strShared : edit.m_arrShared) {
                CVarItems* pVar = nullptr;
                if (m_doc.GetDictionary().Lookup(strShared.trimmed().toUpper(), pVar) && pVar)
                    item.m_TransferVars.push_back(pVar->m_nIndex);
            }
            item.m_nOption = edit.m_iSaveBeforeLaunch;
            item.m_dwFlags |= ZIC_EDIT_LAUNCH;
            break;
        }
        case 6:
            item.m_nTarget = 1;
            item.m_strPath = AtOr(edit.m_arrExternal, nLang);
            item.m_dwFlags |= ZIC_EDIT_OPEN_DOC;
            LinkLine(edit.m_strItemID, item.m_strPath);
            break;
        default:
            item.m_nTarget = 1;
            break;
        }
        // A message is written only when the edit does not suppress it. The ACASI audio name and
        // the script line belong to the message.
        if (edit.m_iNoMessage == 0) {
            item.m_strMessage = AppendShown(iStep, Subs(iStep, AtOr(edit.m_arrMessages, nLang)),
                edit.m_strItemID, m_pPreview && m_pPreview->bAppendEditId);
            if (m_nMode == BUILD_MODE_ACASI) {
                item.m_strTitle = edit.m_strAudio;
                if (step.InTable() && !item.m_strTitle.isEmpty())
                    item.m_strTitle += step.chCategory;
            }
            if (edit.m_iAudioInterrupt != 0)
                item.m_dwFlags |= 0x1;
            if (m_nMode == BUILD_MODE_ACASI && edit.m_strAudio != kNoAudio)
                ScriptLine(item.m_strTitle, edit.m_nAudioVersion, edit.NewText(ScriptVersion(), m_dwLCID),
                    PlainText(item.m_strMessage, m_nCharSet));
        }
        return WriteRecord(zic, ZIC_KIND_EDIT, item);
    }
    case ITEM_AUTO: {
        auto& autoItems = static_cast<CAutoItems&>(items);
        const int nLang = autoItems.m_arrLCIDs.GetCurrentIndex();
        CZicAutoItems item;
        item.m_nVarIndex = autoItems.m_iVarIndex;
        item.m_nType = autoItems.m_iAutoKind;
        // Kind 6 takes a text from its strings, with quotes removed. Kinds 7, 8, 10 and 11 take a
        // calculation. Other kinds carry neither.
        if (item.m_nType == 6)
            item.m_strText = DeQuote(AtOr(autoItems.m_arrStrings, nLang));
        else if (item.m_nType == 7 || item.m_nType == 8 || item.m_nType == 10 || item.m_nType == 11) {
            item.m_Expr.Copy(&autoItems.m_exprCalc);
            CBuildRows::ResolveExpr(item.m_Expr, m_doc.GetDictionary());
            if (step.InTable())
                item.m_Expr.TableCat(step.CategoryOffset());
        }
        // SetVarMgmt changes the zic variable, not the record written below.
        if (autoItems.m_iVarIndex >= 0)
            if (CVekVar* pVar = zic.GetVarInfo(static_cast<UINT>(autoItems.m_iVarIndex)))
                autoItems.SetVarMgmt(pVar, &m_doc.GetOptions(), m_pTrans, m_nCharSet);
        return WriteRecord(zic, ZIC_KIND_AUTO, item);
    }
    case ITEM_FORMAT:
        if (nItems == 0)
            return true;
        // A format on a row after the last image row is written with the ignored flag.
        return WriteFormat(zic, static_cast<CFormatItems&>(items), m_bAnyImage && step.nRow > m_nLastImageRow,
            step.InTable());
    case ITEM_REPORT: {
        if (nItems == 0)
            return true;
        auto& report = static_cast<CReportItems&>(items);
        const int nLang = report.m_arrLCIDs.GetCurrentIndex();
        CZicReportItems item;
        item.m_nPromptView = report.m_iPromptView;
        item.m_nLandscape = report.m_iOrientation;
        if (!report.m_appl.m_arrModes[0])
            item.m_dwFlags |= ZIC_FLAG_NOT_MEN;
        else if (!report.m_appl.m_arrModes[1])
            item.m_dwFlags |= ZIC_FLAG_NOT_WOMEN;
        if (const CReportItems::Lang* pLang = At(report.m_arrLang, nLang)) {
            item.m_strPrefix = pLang->strPrefix;
            item.m_strSubfolder = pLang->strFolder;
            item.m_strHeader = Subs(iStep, pLang->strHeader);
            item.m_strFooter = Subs(iStep, pLang->strFooter);
            item.m_strBody = Subs(iStep, pLang->strContent);
            item.m_Fonts = pLang->fonts;
        }
        return WriteRecord(zic, ZIC_KIND_REPORT, item);
    }
    case ITEM_SECTION: {
        auto& sect = static_cast<CSectItems&>(items);
        // A section either sets the prefix that QuestionText puts before later translated numbers,
        // or clears it. A section doing neither leaves the prefix as it was.
        if (sect.m_iResetPrefix != 0)
            m_strSectionPrefix = sect.m_strPrefix;
        else if (sect.m_iResetInteger != 0)
            m_strSectionPrefix.clear();
        return true;
    }
    default:
        return true;
    }
}

std::unique_ptr<CZicFormatItems> CBuildAI::GlobalFormat() const
{
    auto pItem = std::make_unique<CZicFormatItems>();
    pItem->m_nFormats = { 0, 1, 1 };
    pItem->m_nLayouts = { m_pOpts->m_nQuestionSize, m_pOpts->m_nButtonSize };
    pItem->m_Colors = m_pOpts->m_arrColors;
    pItem->m_nLast = m_pOpts->m_bTextureOn;
    return pItem;
}

bool CBuildAI::WriteFormat(CZicDoc& zic, const CFormatItems& format, bool bAfterImages, bool bInTable)
{
    auto pItem = std::make_unique<CZicFormatItems>();
    pItem->m_nFormats = { format.m_iDisablePrevious, format.m_iModifySize, format.m_iModifyColor };
    pItem->m_nLayouts = { static_cast<UINT>(std::max(0, format.m_iQuestionSize)),
        static_cast<UINT>(std::max(0, format.m_iButtonSize)) };
    pItem->m_Colors = format.m_arrColors;
    pItem->m_nLast = format.m_iTextureOn;
    if (bAfterImages)
        pItem->m_dwFlags |= ZIC_FORMAT_IGNORED;
    if (!WriteRecord(zic, ZIC_KIND_FORMAT, *pItem))
        return false;
    // Only a format outside a table becomes the remembered format, with its ignored flag cleared.
    // A later further table pass writes that format again.
    if (!bInTable) {
        pItem->m_dwFlags &= ~ZIC_FORMAT_IGNORED;
        m_pFormat = std::move(pItem);
    }
    return true;
}

// ---- questions ----

namespace {

// The special codes of a response record into five slots of a record and the
// item flags that allow them.
template <class Special>
void PutSpecials(const CRespItems& resp, std::array<Special, 5>& arrSlots, DWORD& dwFlags)
{
    // Slots 0 to 2 stand for the three special answers, in the order of kAllowed. Only allowed
    // specials set their flag and fill their slot; the other slots keep their values.
    static constexpr DWORD kAllowed[] = { kFlagDK, kFlagRF, kFlagNA };
    for (size_t i = 0; i < SPECIAL_COUNT; ++i) {
        const CSpecialCode& special = resp.m_arrSpecial[i];
        if (special.iAllowed == 0)
            continue;
        dwFlags |= kAllowed[i];
        arrSlots[i].nCode = static_cast<decltype(arrSlots[i].nCode)>(special.lCode);
        arrSlots[i].nValue = static_cast<UINT>(special.iBranch);
    }
}

int CodePosition(const CVekVar* pVar, LONG lCode, int iDefault)
{
    if (!pVar)
        return iDefault;
    for (size_t i = 0; i < pVar->m_Codes.size(); ++i)
        if (static_cast<LONG>(pVar->m_Codes[i]) == lCode)
            return static_cast<int>(i);
    return iDefault;
}

} // namespace

bool CBuildAI::WriteData(size_t iStep, CDataItems& data, CZicDoc& zic)
{
    const CBuildStep& step = m_rows.Step(iStep);
    const int nLang = data.m_arrLCIDs.GetCurrentIndex();
    const int iVar
        = data.m_iVarIndex < 0 ? -1 : data.m_iVarIndex + (step.InTable() ? step.CategoryOffset() : 0);
    CVekVar* pVar = iVar >= 0 ? zic.GetVarInfo(static_cast<UINT>(iVar)) : nullptr;
    if (m_pPreview && m_pPreview->previewDate.isValid() && data.m_iRespType == RT_DATE) {
        // "Today" in a date's range is the day the preview plays.
        if (auto* pDate = dynamic_cast<CRespDateItems*>(data.GetResponseItems())) {
            CDateItem day;
            if (day.SetDate(m_pPreview->previewDate.year(), m_pPreview->previewDate.month(),
                    m_pPreview->previewDate.day())) {
                if (pDate->m_lEarliest == RESP_LIMIT_TODAY)
                    pDate->m_lEarliest = day.GetDate();
                else if (pDate->m_lLatest == RESP_LIMIT_TODAY)
                    pDate->m_lLatest = day.GetDate();
            }
        }
    }
    if (pVar) {
        data.SetVarMgmt(pVar, &m_doc.GetOptions(), m_pTrans, m_nCharSet);
        // Each part of a date or time is held against its own range on the screen.
        if (const CRespItems* pResp = data.GetResponseItems()) {
            SetKeyedPartRanges(*pVar, *pResp, [&zic](UINT n) { return zic.GetVarInfo(n); });
            SetCheckPartCodes(*pVar, *pResp, m_doc.GetOptions(), m_pTrans, m_nCharSet,
                [&zic](UINT n) { return zic.GetVarInfo(n); });
        }
        // The question's if-skipped choice (and the conditions that pick among
        // several) is what a jump over it stores.
        pVar->m_dwFlags = (pVar->m_dwFlags & ~(VARFLAG_SKIP_MASK | VARFLAG_SKIP_CONDITIONAL))
            | (data.m_wSkipped & (VARFLAG_SKIP_MASK | VARFLAG_SKIP_CONDITIONAL));
        // Copies as many skip expressions as both arrays hold, each resolved and moved to the
        // table category like the other conditions.
        for (size_t k = 0; k < pVar->m_SkipExpr.size() && k < data.m_arrSkipExprs.size(); ++k) {
            pVar->m_SkipExpr[k].Copy(&data.m_arrSkipExprs[k]);
            CBuildRows::ResolveExpr(pVar->m_SkipExpr[k], m_doc.GetDictionary());
            if (step.InTable())
                pVar->m_SkipExpr[k].TableCat(step.CategoryOffset());
        }
        // The code a jump stores is the one the codebook documents.
        SetSkipCodes(data, *pVar);
        // The value family: a text answer keeps text, every other one a number
        // whose value starts as the allowed range.
        // A check list's answer is its string of check codes.
        const bool bText = data.m_iRespType == RT_TEXT || (pVar->m_iType & (VT_TEXT | VT_CHECK)) != 0;
        // Exactly one of the numeric and text flags is left set.
        pVar->m_dwFlags = (pVar->m_dwFlags & ~(VARFLAG_NUMERIC | VARFLAG_TEXT))
            | (bText ? VARFLAG_TEXT : VARFLAG_NUMERIC);
        pVar->m_strText2 = CBuildRows::ReplaceCat(pVar->m_strText2, step.chCategory);
        // In a table, the variable's long text becomes the category's plain question text, and
        // flag 0x80 is set. A variable label given below replaces it.
        if (step.InTable()) {
            pVar->m_strText11
                = StripSpeechMarkup(PlainText(Subs(iStep, AtOr(data.m_arrTexts, nLang)), m_nCharSet));
            pVar->m_dwFlags |= 0x80;
        }
        // The dictionary, the text export and every statistics export label
        // the variable with the element's variable label; the question text
        // stays only where none was given.
        const QString strLabel = StripSpeechMarkup(Subs(iStep, data.m_strLabel)).trimmed();
        if (!strLabel.isEmpty())
            pVar->m_strText11 = strLabel;
    }

    CZicDataItems item;
    if (!data.m_appl.m_arrModes[0])
        item.m_dwFlags |= ZIC_FLAG_NOT_MEN;
    else if (!data.m_appl.m_arrModes[1])
        item.m_dwFlags |= ZIC_FLAG_NOT_WOMEN;
    if (m_pOpts->m_bReadChoices != 0)
        item.m_dwFlags |= ZIC_FLAG_READ_CHOICES;
    if (data.m_iAudioInterrupt != 0)
        item.m_dwFlags |= ZIC_FLAG_AUDIO;
    item.m_nQuestionNumber = ++m_nQuestion;
    // A card handed to the respondent: the interviewer is told which first.
    m_nItemOffset = 0;
    // The hand-over item keeps only the two applicability flags of the question, and its text
    // names the card after translation 50.
    if (HandsCard(data)) {
        CZicInfoItems hand;
        hand.m_dwFlags = item.m_dwFlags & (ZIC_FLAG_NOT_MEN | ZIC_FLAG_NOT_WOMEN);
        hand.m_nItemNumber = m_nQuestion - 1;
        hand.m_strText = PlainToRich(Trans(50) + QLatin1Char(' ') + data.m_strCard);
        hand.m_nVarIndex = -1;
        if (!WriteRecord(zic, ZIC_KIND_INFO, hand))
            return false;
        m_nItemOffset = 1;
    }
    // The guard puts m_nItemOffset back to 0 on every return from here, so branches of later
    // elements are not shortened. The earlier return happens while the offset is still 0.
    struct ResetOffset
    {
        int& n;
        ~ResetOffset() { n = 0; }
    } resetOffset { m_nItemOffset };
    item.m_strQuestion = QuestionText(iStep, data, AtOr(data.m_arrTexts, nLang));
    if (pVar)
        item.m_strQuestion
            = AppendShown(iStep, item.m_strQuestion, pVar->m_strName, m_pPreview && m_pPreview->bAppendName);
    item.m_strProbe = PlainText(AtOr(data.m_arrProbes, nLang), m_nCharSet);
    item.m_nVarIndex = iVar;
    item.m_strAudio = CBuildRows::ReplaceCat(data.m_strAudio, step.chCategory);
    item.m_strPicture = CBuildRows::ReplaceCat(data.m_image.m_strFile, step.chCategory);
    if (!item.m_strPicture.isEmpty()) {
        item.m_dwPictureFlags = PictureFlags(data.m_image);
        // The image list names the question by its variable's m_strText2 when there is one, else
        // by its item number.
        ImageLine(pVar ? pVar->m_strText2 : QString::number(item.m_nQuestionNumber), item.m_strPicture);
    }
    // Computed after the hand-over item, so m_nItemOffset already counts it.
    const int nBranch = BranchOf(iStep, data.m_iBranchMode, data.m_nBranchCount, data.m_strMarker);
    item.m_nNext = static_cast<UINT>(nBranch);

    if (m_nMode == BUILD_MODE_ACASI && data.m_strAudio != kNoAudio)
        ScriptLine(item.m_strAudio, data.m_nAudioVersion, data.NewText(ScriptVersion(), m_dwLCID),
            PlainText(item.m_strQuestion, m_nCharSet));

    // A keyed ACASI date or time writes its chain of part records instead of one question. No
    // response record and no response audio lines are written for it.
    if (m_nMode == BUILD_MODE_ACASI && ExtraKeypadParts(data) > 0) {
        bool bOk = true;
        WriteKeypadParts(iStep, data, item, zic, nBranch, bOk);
        return bOk;
    }
    if (!FillResponse(iStep, data, item, pVar, nBranch))
        return false;
    // A card's items are read once, with the other cards, at the script's end.
    if (m_nMode == BUILD_MODE_ACASI && m_pOpts->m_bAudioResponses != 0 && data.m_iRespType != RT_CARD)
        ScriptResponses(*data.GetResponseItems());
    // The response record gets the question's final next item, including any zero or blank branch
    // FillResponse set.
    item.GetResponseItems()->m_nNext = item.m_nNext;
    return WriteRecord(zic, ZIC_KIND_QUESTION, item);
}

bool CBuildAI::FillResponse(size_t iStep, CDataItems& data, CZicDataItems& item, CVekVar* pVar, int nNext)
{
    CRespItems* pResp = data.GetResponseItems();
    const auto branch = [&](const CResponseBranch& b) {
        return b.iMode == BRANCH_NEXT ? nNext : BranchOf(iStep, b.iMode, b.nCount, b.strMarker);
    };
    const auto plain = [&](const QString& strRich) {
        QString str = PlainText(Subs(iStep, strRich), m_nCharSet);
        return m_nMode == BUILD_MODE_ACASI ? str : StripSpeechMarkup(str);
    };
    // Two buttons (yes/no, male/female): each with its code's position, key and
    // text (the standard text nTrans, nTrans + 1 when none was typed).
    const auto twoButtons
        = [&](auto& r, auto nFirst, auto nSecond, const auto& firstKeys, const auto& secondKeys, UINT nTrans,
              const QString& strFirstAudio, const QString& strSecondAudio) {
              auto* pItems = static_cast<CZicButtonItems*>(item.SetResponseItems(ZIC_RESP_BUTTONS));
              const int nLang = r.m_arrLCIDs.GetCurrentIndex();
              const auto texts = AtOr(r.m_arrTexts, nLang);
              // A variable without the code still gets positions 0 and 1 for the two buttons.
              pItems->m_Buttons[0] = { static_cast<UINT>(CodePosition(pVar, nFirst, 0)),
                  KeyAt(firstKeys, nLang), texts[0].isEmpty() ? Trans(nTrans) : plain(texts[0]) };
              pItems->m_Buttons[1] = { static_cast<UINT>(CodePosition(pVar, nSecond, 1)),
                  KeyAt(secondKeys, nLang), texts[1].isEmpty() ? Trans(nTrans + 1) : plain(texts[1]) };
              if (m_nMode == BUILD_MODE_ACASI)
                  pItems->m_strTexts = { strFirstAudio, strSecondAudio };
              PutSpecials(r, pItems->m_Specials, item.m_dwFlags);
              return pItems;
          };
    switch (data.m_iRespType) {
    case RT_YESNO: {
        auto& yn = static_cast<CRespYesNoItems&>(*pResp);
        auto* pItems = twoButtons(
            yn, yn.m_nYes, yn.m_nNo, yn.m_strYesKey, yn.m_strNoKey, 1, yn.m_strYesAudio, yn.m_strNoAudio);
        // Slots 3 and 4 carry the branches of the first and the second button.
        pItems->m_Specials[3].nValue = static_cast<UINT>(branch(yn.m_branchYes));
        pItems->m_Specials[4].nValue = static_cast<UINT>(branch(yn.m_branchNo));
        return true;
    }
    case RT_GENDER: {
        auto& g = static_cast<CRespGenderItems&>(*pResp);
        auto* pItems = twoButtons(g, g.m_nMale, g.m_nFemale, g.m_strMaleKey, g.m_strFemaleKey, 3,
            g.m_strMaleAudio, g.m_strFemaleAudio);
        // Gender drops the branch values PutSpecials gave the special slots and sends both buttons
        // to the element's next item.
        for (size_t i = 0; i < SPECIAL_COUNT; ++i)
            pItems->m_Specials[i].nValue = 0;
        pItems->m_Specials[3].nValue = static_cast<UINT>(nNext);
        pItems->m_Specials[4].nValue = static_cast<UINT>(nNext);
        return true;
    }
    case RT_PICKONE:
    case RT_CARD:
    case RT_SCALE:
        // A card holds the record of its kind: each class is tried in turn.
        if (auto* pPick = dynamic_cast<CRespPickOneItems*>(pResp)) {
            auto* pItems = static_cast<CZicListItems*>(item.SetResponseItems(ZIC_RESP_LIST));
            const int nLang = pPick->m_arrLCIDs.GetCurrentIndex();
            pItems->m_nListType = 0;
            for (const CCodeItem& code : pPick->m_arrCodes) {
                const CCodeItem::Lang* pLang = At(code.m_arrLang, nLang);
                // The button text is the language's button text, else its description, else empty.
                CListButton button(code.m_iCode,
                    plain(pLang && !pLang->strButton.isEmpty() ? pLang->strButton
                            : pLang                            ? pLang->strDescription
                                                               : QString()));
                button.m_strText2 = m_nMode == BUILD_MODE_ACASI ? code.m_strAudio : QString();
                const QString strPicture = pLang ? pLang->strButtonFile.trimmed().toUpper() : QString();
                button.m_nPicture = strPicture.isEmpty() ? -1 : PictureNumber(strPicture);
                // One picture is enough to make the list stop being text-only.
                if (button.m_nPicture >= 0)
                    pItems->m_nTextOnly = 0;
                button.m_chKey = KeyAt(code.m_strKeys, nLang);
                pItems->m_Choices.push_back(button);
            }
            // Reversing comes after all buttons are built, so keys, pictures and audio travel with
            // their codes.
            if (pPick->m_iReverse != 0)
                std::reverse(pItems->m_Choices.begin(), pItems->m_Choices.end());
            const int nZero = branch(pPick->m_branchZero);
            PutSpecials(*pPick, pItems->m_Specials, item.m_dwFlags);
            // Each special keeps its code from PutSpecials, but its branch is replaced: a default
            // branch goes to the next item, any other to the zero branch. Slot 3 then holds the
            // zero branch and slot 4 the next item.
            for (size_t i = 0; i < SPECIAL_COUNT; ++i)
                pItems->m_Specials[i].nValue = static_cast<UINT>(
                    pPick->m_arrSpecial[i].iBranch == SPECIAL_BRANCH_DEFAULT ? nNext : nZero);
            pItems->m_Specials[3].nValue = static_cast<UINT>(nZero);
            pItems->m_Specials[4].nValue = static_cast<UINT>(nNext);
            if (pPick->m_iDropDown != 0 || pItems->m_Choices.size() > static_cast<size_t>(kDropListChoices))
                item.m_dwFlags |= kFlagDropList;
            if (m_pOpts->m_arrUniqueAndPhrases[1] != 0)
                AppendTip(item, 55);
            return true;
        }
        [[fallthrough]];
    case RT_CHECK:
        if (auto* pCheck = dynamic_cast<CRespCheckItems*>(pResp)) {
            auto* pItems = static_cast<CZicListItems*>(item.SetResponseItems(ZIC_RESP_LIST));
            const int nLang = pCheck->m_arrLCIDs.GetCurrentIndex();
            pItems->m_nListType = CZicListItems::kCheckAll;
            item.m_dwFlags |= kFlagGathers;
            for (const CCheckItem& check : pCheck->m_arrItems) {
                const CCheckItem::Lang* pLang = At(check.m_arrLang, nLang);
                CListButton button(check.m_iCode,
                    plain(pLang && !pLang->strButton.isEmpty() ? pLang->strButton
                            : pLang                            ? pLang->strDescription
                                                               : QString()));
                button.m_strText2 = m_nMode == BUILD_MODE_ACASI ? check.m_strAudio : QString();
                pItems->m_Choices.push_back(button);
            }
            // The none/refused word is stored as it is.
            pItems->m_nCheckWord = pCheck->m_iNoneRefused;
            const int nNone = branch(pCheck->m_branchNone);
            PutSpecials(*pCheck, pItems->m_Specials, item.m_dwFlags);
            for (size_t i = 0; i < SPECIAL_COUNT; ++i)
                pItems->m_Specials[i].nValue = static_cast<UINT>(
                    pCheck->m_arrSpecial[i].iBranch == SPECIAL_BRANCH_DEFAULT ? nNext : nNone);
            // Slots 3 and 4 pair the not-checked code with the none branch and the checked code
            // with the next item.
            pItems->m_Specials[3] = { pCheck->m_nNotChecked, static_cast<UINT>(nNone) };
            pItems->m_Specials[4] = { pCheck->m_nChecked, static_cast<UINT>(nNext) };
            if (m_pOpts->m_arrUniqueAndPhrases[2] != 0)
                AppendTip(item, 56);
            return true;
        }
        // A scale reaches here by falling through from the pick-one case when its record is
        // neither pick-one nor check.
        if (auto* pScale = dynamic_cast<CRespScaleItems*>(pResp)) {
            auto* pItems = static_cast<CZicSlideItems*>(item.SetResponseItems(ZIC_RESP_SLIDE));
            const int nLang = pScale->m_arrLCIDs.GetCurrentIndex();
            DWORD dwSlide = 0;
            if (pScale->m_iRequireOK != 0) {
                dwSlide |= 0x4000;
                item.m_dwFlags |= kFlagGathers;
            }
            if (pScale->m_iVertical != 0)
                dwSlide |= 0x1;
            if (pScale->m_iStyle != 0)
                dwSlide |= 0x2;
            dwSlide |= ScalePlacementFlags(pScale->m_iNumbers, pScale->m_iTicks);
            pItems->m_nCells = pScale->m_nPoints;
            bool bSingleDigits = true;
            for (const CRespScaleItems::Point& point : pScale->m_arrPoints) {
                pItems->m_Points.emplace_back(point.iValue, plain(AtOr(point.arrLabels, nLang)));
                // bSingleDigits stays true only when every point value lies from 0 to 9. With
                // keyboard input the slide then gets 0x1000, otherwise 0x2000.
                bSingleDigits = bSingleDigits && point.iValue >= 0 && point.iValue <= 9;
            }
            // Fewer than two points are padded with blank points of value 0, so the slide always
            // has two ends.
            while (pItems->m_Points.size() < 2)
                pItems->m_Points.emplace_back(0, QString());
            if (m_pOpts->m_bKeyboard != 0)
                dwSlide |= bSingleDigits ? 0x1000 : 0x2000;
            pItems->m_dwFlags = dwSlide;
            // Specials are gathered in a temporary array and only their codes are copied; the
            // slide's branch values are 0.
            std::array<ZicSpecialInt, 5> specials {};
            PutSpecials(*pScale, specials, item.m_dwFlags);
            for (size_t i = 0; i < 3; ++i)
                pItems->m_Specials[i] = { specials[i].nCode, 0 };
            return true;
        }
        [[fallthrough]];
    case RT_RANK:
        if (auto* pRank = dynamic_cast<CRespRankItems*>(pResp)) {
            auto* pItems = static_cast<CZicOrderItems*>(item.SetResponseItems(ZIC_RESP_ORDER));
            const int nLang = pRank->m_arrLCIDs.GetCurrentIndex();
            item.m_dwFlags |= kFlagGathers;
            if (pRank->m_iEnforce == 0)
                item.m_dwFlags |= kFlagNoEnforce;
            if (pRank->m_iColumnFirst == 1)
                item.m_dwFlags |= 0x200;
            // The least and most items to rank come from the rank record itself.
            pItems->m_nMinRank = pRank->LeastRanked();
            pItems->m_nMaxRank = pRank->MostRanked();
            for (const CCheckItem& check : pRank->m_arrItems) {
                const CCheckItem::Lang* pLang = At(check.m_arrLang, nLang);
                CListButton button(check.m_iCode,
                    plain(pLang && !pLang->strButton.isEmpty() ? pLang->strButton
                            : pLang                            ? pLang->strDescription
                                                               : QString()));
                button.m_strText2 = m_nMode == BUILD_MODE_ACASI ? check.m_strAudio : QString();
                pItems->m_Topics.push_back(button);
            }
            std::array<ZicSpecial, 5> specials {};
            PutSpecials(*pRank, specials, item.m_dwFlags);
            // Each of the three specials keeps its code and goes to the element's next item.
            for (size_t i = 0; i < 3; ++i)
                pItems->m_Specials[i] = { specials[i].nCode, static_cast<UINT>(nNext) };
            if (m_pOpts->m_arrUniqueAndPhrases[3] != 0)
                AppendTip(item, 76);
            return true;
        }
        // A list or scale type whose record none of the casts accepts fails the build for that
        // row.
        return Fail(buildmsg::MSG_BAD_ELEMENT, QString::number(m_rows.Step(iStep).nRow + 1));
    case RT_MONEY:
    case RT_NUMBER: {
        auto& number = static_cast<CRespNumberItems&>(*pResp);
        auto* pItems = static_cast<CZicKeypadItems*>(item.SetResponseItems(ZIC_RESP_KEYPAD));
        const int nLang = number.m_arrLCIDs.GetCurrentIndex();
        pItems->m_strMask = AtOr(number.m_arrTags, nLang);
        item.m_dwFlags |= kFlagGathers;
        // A negative minimum sets 0x2000, and decimals set 0x1000.
        if (number.m_lMin < 0)
            item.m_dwFlags |= 0x2000;
        if (number.m_nDecimals > 0)
            item.m_dwFlags |= 0x1000;
        if (!number.IsEnforceRange())
            item.m_dwFlags |= kFlagNoEnforce;
        // A zero branch other than "next" replaces the question's next item, which WriteData then
        // copies into the response record as well.
        if (number.m_branchZero.iMode != BRANCH_NEXT)
            item.m_nNext = static_cast<UINT>(branch(number.m_branchZero));
        PutSpecials(number, pItems->m_Specials, item.m_dwFlags);
        return true;
    }
    case RT_TEXT: {
        auto& text = static_cast<CRespTextItems&>(*pResp);
        auto* pItems = static_cast<CZicTextItems*>(item.SetResponseItems(ZIC_RESP_TEXT));
        pItems->m_nDisplayChars = text.m_nWidth;
        item.m_dwFlags |= kFlagGathers;
        if (text.m_iAllowBlank != 0)
            item.m_dwFlags |= 0x400;
        if (text.m_iUpper != 0)
            item.m_dwFlags |= 0x2000;
        if (text.m_iLeading != 0)
            item.m_dwFlags |= 0x1000;
        if (text.m_iKeyboard != 0 && m_nMode == BUILD_MODE_ACASI)
            item.m_dwFlags |= 0x4000;
        if (text.m_iHide != 0)
            item.m_dwFlags |= 0x8000;
        if (text.m_iNoSpecialChars != 0)
            item.m_dwFlags |= 0x4000000;
        if (text.m_branchBlank.iMode != BRANCH_NEXT)
            item.m_nNext = static_cast<UINT>(branch(text.m_branchBlank));
        // Text answers store each allowed special's translated label, 17 to 19 by slot, with its
        // branch, instead of a numeric code.
        static constexpr DWORD kAllowed[] = { kFlagDK, kFlagRF, kFlagNA };
        for (size_t i = 0; i < SPECIAL_COUNT; ++i) {
            if (text.m_arrSpecial[i].iAllowed == 0)
                continue;
            item.m_dwFlags |= kAllowed[i];
            pItems->m_Specials[i]
                = { Trans(static_cast<UINT>(17 + i)), static_cast<UINT>(text.m_arrSpecial[i].iBranch) };
        }
        return true;
    }
    case RT_PATTERN: {
        auto& pattern = static_cast<CRespPatternItems&>(*pResp);
        // Pattern kind 5 is entered on a plain keypad without a mask; every other kind uses its
        // custom mask.
        const bool bKeypad = pattern.m_iKind == 5;
        auto* pItems = static_cast<CZicKeypadItems*>(
            item.SetResponseItems(bKeypad ? ZIC_RESP_KEYPAD : ZIC_RESP_PATTERN));
        pItems->m_strMask = bKeypad ? QString() : pattern.m_strCustom;
        item.m_dwFlags |= kFlagGathers;
        if (pattern.m_iUpper != 0)
            item.m_dwFlags |= 0x2000;
        PutSpecials(pattern, pItems->m_Specials, item.m_dwFlags);
        return true;
    }
    case RT_DATE:
    case RT_TIME: {
        const bool bDate = data.m_iRespType == RT_DATE;
        const int iComponents = bDate ? static_cast<CRespDateItems&>(*pResp).m_iComponents
                                      : static_cast<CRespTimeItems&>(*pResp).m_iComponents;
        const bool bEnforce = bDate ? static_cast<CRespDateItems&>(*pResp).m_iEnforce != 0
                                    : static_cast<CRespTimeItems&>(*pResp).m_iEnforce != 0;
        if (iComponents == 2) {
            // A year or an hour alone is entered on a keypad.
            auto* pItems = static_cast<CZicKeypadItems*>(item.SetResponseItems(ZIC_RESP_KEYPAD));
            item.m_dwFlags |= kFlagGathers;
            if (!bEnforce)
                item.m_dwFlags |= kFlagNoEnforce;
            PutSpecials(*pResp, pItems->m_Specials, item.m_dwFlags);
            return true;
        }
        // Dates use the extra spin record, times the plain one.
        auto* pItems
            = static_cast<CZicSpinItems*>(item.SetResponseItems(bDate ? ZIC_RESP_SPIN_EXTRA : ZIC_RESP_SPIN));
        item.m_dwFlags |= 0x8 | kFlagGathers;
        PutSpecials(*pResp, pItems->m_Specials, item.m_dwFlags);
        // A full date, or h:m:s, has three parts; any other kind reaching here has two.
        const UINT nParts = iComponents == 0 ? 3 : 2;
        for (UINT i = 0; i < nParts; ++i) {
            ZicSpinPart part;
            // Labels are translations 5 to 7 for a date and 11 to 13 for a time, one per part in
            // order.
            part.strLabel = Trans((bDate ? 5 : 11) + i);
            // Each part records the variable index of its own part variable when the variable
            // lists one.
            if (pVar && i < pVar->m_Parts.size())
                part.nExtra = pVar->m_Parts[i];
            // A part that may be left empty stores its missing code when it is.
            const auto missing = [&part](int iAllowed, UINT nCode) {
                if (iAllowed == 0)
                    return;
                part.dwFlags |= kPartMayBeEmpty;
                part.nValue = nCode;
            };
            if (bDate) {
                const auto& date = static_cast<CRespDateItems&>(*pResp);
                if (i == 1)
                    missing(date.m_iMissingMonth, date.m_nMonthCode);
                if (i == 2)
                    missing(date.m_iMissingDay, date.m_nDayCode);
            } else {
                const auto& time = static_cast<CRespTimeItems&>(*pResp);
                // A 12-hour choice (m_iHourFormat 1) marks the hour part with 0x8000.
                if (i == 0 && time.m_iHourFormat == 1)
                    part.dwFlags |= 0x8000;
                if (i == 1)
                    missing(time.m_iMissingMinutes, time.m_nMinutesCode);
                if (i == 2)
                    missing(time.m_iMissingSeconds, time.m_nSecondsCode);
            }
            pItems->m_Parts.push_back(part);
        }
        return true;
    }
    case RT_SPAN: {
        auto& span = static_cast<CRespSpanItems&>(*pResp);
        const std::vector<CSpanUnitInUse> units = SpanUnitsInUse(span);
        const size_t nUnits = units.size();
        item.m_dwFlags |= kFlagGathers;
        if (span.m_iEnforce == 0)
            item.m_dwFlags |= kFlagNoEnforce;
        // One unit, or a span asked on the keypad, becomes a keypad record; several units become
        // spin parts.
        if (nUnits <= 1 || span.m_iKeypad != 0) {
            auto* pItems = static_cast<CZicKeypadItems*>(item.SetResponseItems(ZIC_RESP_KEYPAD));
            PutSpecials(span, pItems->m_Specials, item.m_dwFlags);
            return true;
        }
        auto* pItems = static_cast<CZicSpinItems*>(item.SetResponseItems(ZIC_RESP_SPIN));
        PutSpecials(span, pItems->m_Specials, item.m_dwFlags);
        static constexpr UINT kLabels[] = { 8, 9, 57, 10, 14, 15, 16 };
        for (const CSpanUnitInUse& unit : units) {
            ZicSpinPart part;
            // kLabels is indexed by unit number, so iUnit must lie from 0 to 6.
            part.strLabel = Trans(kLabels[static_cast<size_t>(unit.iUnit)]);
            // The longest unit is always answered; a shorter one may be left
            // empty, and then stores its missing code.
            if (unit.bMissing && &unit != &units.front()) {
                part.dwFlags |= kPartMayBeEmpty;
                part.nValue = unit.nMissingCode;
            }
            pItems->m_Parts.push_back(part);
        }
        return true;
    }
    default:
        return Fail(buildmsg::MSG_BAD_ELEMENT, QString::number(m_rows.Step(iStep).nRow + 1));
    }
}

void CBuildAI::WriteKeypadParts(
    size_t iStep, CDataItems& data, CZicDataItems& item, CZicDoc& zic, int nBranch, bool& bOk)
{
    (void)iStep;
    CRespItems* pResp = data.GetResponseItems();
    const bool bDate = data.m_iRespType == RT_DATE;
    struct Part
    {
        int iSub; // index among the variable's parts
        DWORD dwBit;
        UINT nText;
        // A part with a code of -1 is always answered and takes the response's specials instead.
        LONG lMissing; // the Allow Missing code of the part, -1 none
    };
    std::vector<Part> parts;
    bool bEnforce = true;
    if (bDate) {
        const auto& date = static_cast<const CRespDateItems&>(*pResp);
        bEnforce = date.m_iEnforce != 0;
        const bool bYear = date.m_iYearFormat < 3;
        const Part year { 0, kPartYear, 5, -1 };
        const Part month { 1, kPartMonth, 6,
            date.m_iMissingMonth != 0 ? static_cast<LONG>(date.m_nMonthCode) : -1 };
        const Part day { 2, kPartDay, 7, date.m_iMissingDay != 0 ? static_cast<LONG>(date.m_nDayCode) : -1 };
        const int nLang = m_pOpts->m_arrLCIDs.GetCurrentIndex();
        // Date order 1 is month-day-year, 2 day-month-year, and anything else year-month-day. The
        // parts the components leave out are then dropped.
        const UINT nOrder = nLang >= 0 && static_cast<size_t>(nLang) < m_pOpts->m_arrLang.size()
            ? m_pOpts->m_arrLang[static_cast<size_t>(nLang)].nDateOrder
            : 0;
        std::vector<Part> ordered;
        if (nOrder == 1)
            ordered = { month, day, year };
        else if (nOrder == 2)
            ordered = { day, month, year };
        else
            ordered = { year, month, day };
        for (const Part& p : ordered) {
            if (p.dwBit == kPartYear && !bYear)
                continue;
            if (p.dwBit == kPartDay && date.m_iComponents != kDateFull)
                continue;
            if (p.dwBit == kPartMonth && date.m_iComponents == kDateYear)
                continue;
            parts.push_back(p);
        }
    } else {
        const auto& time = static_cast<const CRespTimeItems&>(*pResp);
        bEnforce = time.m_iEnforce != 0;
        parts.push_back({ 0, kPartHour, 11, -1 });
        parts.push_back({ 1, kPartMinute, 12,
            time.m_iMissingMinutes != 0 ? static_cast<LONG>(time.m_nMinutesCode) : -1 });
        if (time.m_iComponents == kTimeFull)
            parts.push_back({ 2, kPartSecond, 13,
                time.m_iMissingSeconds != 0 ? static_cast<LONG>(time.m_nSecondsCode) : -1 });
    }
    // m_nVarIndex already includes the table category offset WriteData applied.
    CVekVar* pVar = item.m_nVarIndex >= 0 ? zic.GetVarInfo(static_cast<UINT>(item.m_nVarIndex)) : nullptr;
    // The element's own branch becomes the chain's: part i leads over the
    // parts after it to the element's target.
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        CZicDataItems partItem;
        partItem.m_strQuestion = item.m_strQuestion;
        partItem.m_strProbe = item.m_strProbe;
        partItem.m_strAudio = item.m_strAudio;
        partItem.m_strPicture = item.m_strPicture;
        partItem.m_dwPictureFlags = item.m_dwPictureFlags;
        partItem.m_nQuestionNumber = item.m_nQuestionNumber;
        partItem.m_dwFlags = (item.m_dwFlags & ~kPartMask) | p.dwBit;
        if (!bEnforce)
            partItem.m_dwFlags |= kFlagNoEnforce;
        // A part without its own variable in m_Parts falls back to the question's variable.
        partItem.m_nVarIndex = pVar && static_cast<size_t>(p.iSub) < pVar->m_Parts.size()
            ? static_cast<int>(pVar->m_Parts[static_cast<size_t>(p.iSub)])
            : item.m_nVarIndex;
        // Example: a branch of 3 over three parts stores 3, 2 and 1, so each part reaches the same
        // target from its own position.
        partItem.m_nNext = static_cast<UINT>(nBranch - static_cast<int>(i));
        auto* pKeypad = static_cast<CZicKeypadItems*>(partItem.SetResponseItems(ZIC_RESP_KEYPAD));
        pKeypad->m_strMask = Trans(p.nText);
        if (p.lMissing >= 0) {
            // The part may be left empty, and then stores the code its special slots carry.
            partItem.m_dwFlags |= kPartMayBeEmpty;
            // Every special slot stores the part's missing code, with branch 0.
            for (size_t s = 0; s < SPECIAL_COUNT; ++s)
                pKeypad->m_Specials[s] = { static_cast<int>(p.lMissing), 0 };
        } else {
            PutSpecials(*pResp, pKeypad->m_Specials, partItem.m_dwFlags);
        }
        pKeypad->m_nNext = partItem.m_nNext;
        if (!WriteRecord(zic, ZIC_KIND_QUESTION, partItem)) {
            bOk = false;
            return;
        }
    }
}

// ---- audio script and lists ----

void CBuildAI::OpenScript()
{
    m_pScript.reset();
    if (m_nMode != BUILD_MODE_ACASI)
        return;
    const QFileInfo spec(m_doc.GetPathName());
    const QString strFolder = spec.absolutePath();
    m_strScriptPath = QDir(strFolder).filePath(SpecTitle() + QLatin1Char(' ') + m_strTag + QLatin1Char(' ')
        + buildmsg::Get(kStrScript) + QStringLiteral(".RTF"));
    CPropItems props;
    m_doc.ReadAuxRecord(AUX_PROPERTIES, &props);
    auto pScript = std::make_unique<CAudioScript>();
    if (!pScript->OpenScript(m_strScriptPath, SpecTitle(), props.m_strAuthor, m_dwLCID, &m_doc)) {
        m_host.ErrorBox(kMsgScript, buildmsg::Format(kMsgScript, m_strScriptPath));
        m_strScriptPath.clear();
        return;
    }
    const int nLang = m_pOpts->m_arrLCIDs.GetCurrentIndex();
    // The script looks for recordings in arrTexts[0] of the language's build options.
    pScript->SetAudioPath(nLang >= 0 && static_cast<size_t>(nLang) < m_pOpts->m_arrLang.size()
            ? m_pOpts->m_arrLang[static_cast<size_t>(nLang)].arrTexts[0]
            : QString());
    m_pScript = std::move(pScript);
}

namespace {

// The folder a stored folder names, with either separator.
QString LocalFolder(const QString& strStored)
{
    // Backslashes become slashes, so QDir and QFileInfo accept folders stored with Windows
    // separators.
    QString str = strStored;
    str.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return str;
}

} // namespace

namespace {

// A script status as RTF: its words in the script's red.
QString Status(UINT nId)
{
    return buildmsg::Get(nId);
}

} // namespace

UINT CBuildAI::ScriptVersion() const
{
    const std::vector<DWORD>& langs = m_doc.GetLanguages();
    const auto it = std::find(langs.begin(), langs.end(), m_dwLCID);
    return it == langs.end() ? 0 : m_doc.GetAudioScriptVersion(static_cast<int>(it - langs.begin()));
}

void CBuildAI::ScriptLine(const QString& strAudio, UINT nVersion, bool bNewText, const QString& strText)
{
    if (!m_pScript || strAudio == kNoAudio)
        return;
    const UINT nLast = ScriptVersion();
    QString strStatus;
    if (strAudio.isEmpty()) {
        strStatus = Status(46);
    } else {
        const QString strFolder = LocalFolder(m_pScript->GetAudioPath());
        const QString strFile = QDir(strFolder).filePath(strAudio + QStringLiteral(".WAV"));
        // An empty audio folder always reports the recording as not found.
        const bool bFound = !strFolder.isEmpty()
            && (QFileInfo::exists(strFile)
                || QFileInfo::exists(QDir(strFolder).filePath(strAudio + QStringLiteral(".wav"))));
        if (!bFound)
            strStatus = Status(47);
        else if (nLast != 0 && nVersion >= nLast)
            strStatus = Status(48);
        else if (nLast != 0 && bNewText)
            strStatus = Status(49);
    }
    if (!strStatus.isEmpty())
        ++m_nMissingAudio;
    ++m_nScriptLines;
    m_pScript->WriteScriptItem(strStatus, strAudio, strText);
}

void CBuildAI::ScriptCards()
{
    if (!m_pScript || m_nMode != BUILD_MODE_ACASI || m_pOpts->m_bAudioResponses == 0)
        return;
    QStringList names;
    for (const auto& entry : m_doc.GetCardMap())
        names << entry.first;
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& strName : names) {
        const std::unique_ptr<CCardItems> pCard = m_doc.GetCard(strName);
        if (!pCard)
            continue;
        pCard->m_arrLCIDs.Select(m_dwLCID);
        const int nLang = pCard->m_arrLCIDs.GetCurrentIndex();
        const auto line = [&](const QString& strAudio, UINT nVersion, const QString& strText) {
            if (!strAudio.isEmpty() && strAudio != kNoAudio)
                ScriptLine(strAudio, nVersion, false, PlainText(strText, m_nCharSet));
        };
        // A card holding check items scripts those, otherwise its codes; items without audio, or
        // with kNoAudio, are skipped.
        if (pCard->HoldsCheckItems()) {
            for (const CCheckItem& check : pCard->m_arrChecks) {
                const CCheckItem::Lang* pLang = At(check.m_arrLang, nLang);
                line(check.m_strAudio, check.m_nAudioVersion, pLang ? pLang->strDescription : QString());
            }
        } else {
            for (const CCodeItem& code : pCard->m_arrCodes) {
                const CCodeItem::Lang* pLang = At(code.m_arrLang, nLang);
                line(code.m_strAudio, code.m_nAudioVersion, pLang ? pLang->strDescription : QString());
            }
        }
    }
}

void CBuildAI::ScriptResponses(CRespItems& resp)
{
    if (!m_pScript)
        return;
    const auto line = [&](const QString& strAudio, UINT nVersion, const QString& strText) {
        if (!strAudio.isEmpty() && strAudio != kNoAudio)
            ScriptLine(strAudio, nVersion, false, PlainText(strText, m_nCharSet));
    };
    if (auto* pYn = dynamic_cast<CRespYesNoItems*>(&resp)) {
        line(pYn->m_strYesAudio, 0, Trans(1));
        line(pYn->m_strNoAudio, 0, Trans(2));
    } else if (auto* pG = dynamic_cast<CRespGenderItems*>(&resp)) {
        line(pG->m_strMaleAudio, 0, Trans(3));
        line(pG->m_strFemaleAudio, 0, Trans(4));
    } else if (auto* pPick = dynamic_cast<CRespPickOneItems*>(&resp)) {
        const int nLang = pPick->m_arrLCIDs.GetCurrentIndex();
        for (const CCodeItem& code : pPick->m_arrCodes) {
            const CCodeItem::Lang* pLang = At(code.m_arrLang, nLang);
            line(code.m_strAudio, code.m_nAudioVersion, pLang ? pLang->strDescription : QString());
        }
    } else if (auto* pCheck = dynamic_cast<CRespCheckItems*>(&resp)) {
        const int nLang = pCheck->m_arrLCIDs.GetCurrentIndex();
        for (const CCheckItem& check : pCheck->m_arrItems) {
            const CCheckItem::Lang* pLang = At(check.m_arrLang, nLang);
            line(check.m_strAudio, check.m_nAudioVersion, pLang ? pLang->strDescription : QString());
        }
    } else if (auto* pRank = dynamic_cast<CRespRankItems*>(&resp)) {
        const int nLang = pRank->m_arrLCIDs.GetCurrentIndex();
        for (const CCheckItem& check : pRank->m_arrItems) {
            const CCheckItem::Lang* pLang = At(check.m_arrLang, nLang);
            line(check.m_strAudio, check.m_nAudioVersion, pLang ? pLang->strDescription : QString());
        }
    }
}

bool CBuildAI::OpenList(std::unique_ptr<CBuildList>& pList, UINT nNameId, UINT nHeadId, QString& strPath)
{
    const bool bImages = nNameId == kStrImage;
    const QFileInfo control(m_strPath);
    strPath = QDir(control.absolutePath())
                  .filePath(SpecTitle() + QLatin1Char(' ') + m_strTag + QLatin1Char(' ') + ModeName(m_nMode)
                      + QLatin1Char(' ') + buildmsg::Get(nNameId) + QStringLiteral(".RTF"));
    CPropItems props;
    m_doc.ReadAuxRecord(AUX_PROPERTIES, &props);
    CBuildList::Head head;
    head.dwLCID = m_dwLCID;
    head.font = m_doc.GetDefaultFont();
    head.strTitle = SpecTitle();
    head.strAuthor = props.m_strAuthor;
    head.nBuildCounter = m_doc.GetValidationCount();
    head.strModeName = ModeName(m_nMode);
    CArrLCIDs lang;
    lang.Add(m_dwLCID);
    head.strLanguageName = lang.GetLanguage(0);
    const int nLang = m_pOpts->m_arrLCIDs.GetCurrentIndex();
    if (nLang >= 0 && static_cast<size_t>(nLang) < m_pOpts->m_arrLang.size())
        head.strFolder = m_pOpts->m_arrLang[static_cast<size_t>(nLang)].arrTexts[bImages ? 2 : 3];
    head.today = QDate::currentDate();
    pList = std::make_unique<CBuildList>(bImages ? CBuildList::Kind::Images : CBuildList::Kind::Links);
    if (!pList->Open(strPath, head)) {
        m_host.ErrorBox(nHeadId, buildmsg::Format(nHeadId, strPath));
        pList.reset();
        strPath.clear();
        return false;
    }
    return true;
}

void CBuildAI::ImageLine(const QString& strQuestion, const QString& strFile)
{
    if (!m_pImageList)
        return;
    const int nLang = m_pOpts->m_arrLCIDs.GetCurrentIndex();
    const QString strFolder = nLang >= 0 && static_cast<size_t>(nLang) < m_pOpts->m_arrLang.size()
        ? LocalFolder(m_pOpts->m_arrLang[static_cast<size_t>(nLang)].arrTexts[2])
        : QString();
    QString strStatus;
    if (strFile.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        strStatus = buildmsg::Get(kStrNotSupported);
    else
        strStatus
            = buildmsg::Get(QFileInfo::exists(QDir(strFolder).filePath(strFile)) ? kStrFound : kStrNotFound);
    m_pImageList->WriteImage(strQuestion, strFile, strStatus);
}

void CBuildAI::LinkLine(const QString& strItemID, const QString& strLink)
{
    if (!m_pLinkList)
        return;
    const QUrl url(strLink.trimmed(), QUrl::StrictMode);
    const QString strScheme = url.scheme().toLower();
    bool bFound = false;
    // A web address needs an http or https scheme and a host, and is checked through the host.
    if (url.isValid() && (strScheme == QLatin1String("http") || strScheme == QLatin1String("https"))
        && !url.host().isEmpty()) {
        bFound = m_host.CheckLink(url);
    } else if (strScheme.isEmpty() || (strScheme.size() == 1 && strLink.contains(QLatin1Char('\\')))) {
        // A file is looked for in the linked-documents folder.
        const int nLang = m_pOpts->m_arrLCIDs.GetCurrentIndex();
        const QString strFolder = nLang >= 0 && static_cast<size_t>(nLang) < m_pOpts->m_arrLang.size()
            ? LocalFolder(m_pOpts->m_arrLang[static_cast<size_t>(nLang)].arrTexts[3])
            : QString();
        bFound = !strFolder.isEmpty() && QFileInfo::exists(QDir(strFolder).filePath(LocalFolder(strLink)));
    }
    // Any other address (file:, mailto:, ...) is never requested.
    m_pLinkList->WriteLink(strItemID, strLink, buildmsg::Get(bFound ? kStrFound : kStrNotFound));
}

// ---- the end ----

bool CBuildAI::Finish(CZicDoc& zic)
{
    if (!zic.WriteDict() || !zic.SaveDocument())
        return Fail(kMsgCannotCreate, m_strPath);
    // The control file is in place: the products written beside it follow.
    ScriptCards();
    if (m_pScript) {
        const std::vector<DWORD>& langs = m_doc.GetLanguages();
        const auto it = std::find(langs.begin(), langs.end(), m_dwLCID);
        // A closed script records this validation count as the language's script version, which
        // ScriptLine compares against in the next build.
        if (m_pScript->CloseScript()) {
            if (it != langs.end())
                m_doc.SetAudioScriptVersion(static_cast<int>(it - langs.begin()), m_doc.GetValidationCount());
            if (m_pOpts->m_bPromptAudio != 0) {
                // The missing-count message is chosen only when some but not all lines lack audio:
                // 0 of 10, or 10 of 10, shows the done message.
                const bool bSome = m_nMissingAudio > 0 && m_nMissingAudio < m_nScriptLines;
                const QString strText = bSome
                    ? buildmsg::Format(kMsgScriptMissing, QString::number(m_nMissingAudio))
                    : buildmsg::Get(kMsgScriptDone);
                if (m_host.AskYesNo(bSome ? kMsgScriptMissing : kMsgScriptDone, strText))
                    m_host.OpenFile(m_strScriptPath);
            }
        } else {
            m_host.ErrorBox(kMsgScript, buildmsg::Format(kMsgScript, m_strScriptPath));
            m_strScriptPath.clear();
        }
        m_pScript.reset();
    }
    // A failed close reports and clears the path. A closed list is offered for opening only when
    // its prompt option is on.
    const auto closeList
        = [&](std::unique_ptr<CBuildList>& pList, QString& strPath, int bPrompt, UINT nOffer, UINT nFailure) {
              if (!pList)
                  return;
              if (!pList->Close()) {
                  m_host.ErrorBox(nFailure, buildmsg::Format(nFailure, strPath));
                  strPath.clear();
              } else if (bPrompt != 0 && m_host.AskYesNo(nOffer, buildmsg::Get(nOffer))) {
                  m_host.OpenFile(strPath);
              }
              pList.reset();
          };
    closeList(m_pImageList, m_strImageListPath, m_pOpts->m_bPromptImages, kMsgImageOffer, kMsgImageList);
    closeList(m_pLinkList, m_strLinkListPath, m_pOpts->m_bPromptDocs, kMsgLinkOffer, kMsgLinkList);
    return true;
}
