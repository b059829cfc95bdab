// CChangeHistoryBuilder: the undo log walked newest first into the rows of the change-history table.
#include "designer/products/ChangeHistory.h"

#include "common/Block.h"
#include "common/BlockItems.h"
#include "common/RichFontInfo.h"
#include "common/RichStdioFile.h"
#include "common/TextPrep.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/BlockDoc.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/HistoryItems.h"
#include "designer/model/PropItems.h"
#include "designer/model/VekDoc.h"
#include "designer/products/ProductFile.h"
#include "designer/products/ProductStrings.h"
#include "designer/products/ProductWalk.h"
#include "platform/File.h"
#include "platform/Locale.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Line end written after each RTF group so the file has CRLF lines.
constexpr char kEnd[] = "\r\n";
// Right edges of the seven table cells in twips; the heading row and every data row use the same
// list, so their columns line up.
constexpr int kEdges[] = { 1350, 1890, 2720, 6466, 9849, 12222, 13410 };
constexpr std::uint64_t kFileTimeEpochMs = 11644473600000ULL;

// Escapes plain text for RTF and carries the encoded bytes as Latin-1 text.
QString Rtf(const QString& strPlain)
{
    return QString::fromLatin1(CRichStdioFile::EncodePlainText(strPlain));
}

// The stamp counts ten-thousandths of a millisecond, so dividing by 10000 gives milliseconds, and
// subtracting the epoch offset moves them to Qt's epoch. A stamp equal to the offset times 10000
// gives milliseconds 0. Zero, or any stamp earlier than the offset, gives an invalid time, which
// FormatTime turns into an empty cell.
QDateTime FromFileTime(std::uint64_t nFileTime)
{
    const std::uint64_t ms = nFileTime / 10000ULL;
    if (nFileTime == 0 || ms < kFileTimeEpochMs)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms - kFileTimeEpochMs));
}

} // namespace

// Kinds not listed map to 0, which ElementTitle turns into an empty title cell.
UINT GetElementTitleID(UINT nKind)
{
    switch (nKind) {
    case ITEM_DATA:
        return 22;
    case ITEM_INFO:
        return 23;
    case ITEM_SKIP:
        return 24;
    case ITEM_EDIT:
        return 25;
    case ITEM_MARKER:
        return 51;
    case ITEM_SECTION:
        return 27;
    case ITEM_FORMAT:
        return 29;
    case ITEM_TABLE:
        return 28;
    case ITEM_AUTO:
        return 26;
    case ITEM_COMMENT:
        return 45;
    case ITEM_REPORT:
        return 3079;
    case HISTORY_ANNOTATION_ENTRY:
        return 515;
    default:
        return 0;
    }
}

QString ElementTitle(UINT nKind)
{
    const UINT nId = GetElementTitleID(nKind);
    return nId == 0 ? QString() : prodstr::Get(nId);
}

// An invalid time gives an empty string. The 12-hour clock maps hour 0 to 12 AM, 12 to 12 PM and
// 13 to 01 PM, so 13:05 becomes the short date followed by " 01:05PM".
QString CChangeHistoryBuilder::FormatTime(const QDateTime& time, DWORD dwLCID)
{
    if (!time.isValid())
        return QString();
    const QDateTime local = time.toLocalTime();
    const int nHour = local.time().hour();
    return platform::locale::ShortDate(dwLCID, local.date())
        + QString::asprintf(" %02d:%02d%s", nHour % 12 == 0 ? 12 : nHour % 12, local.time().minute(),
            nHour < 12 ? "AM" : "PM");
}

CChangeHistoryBuilder::CChangeHistoryBuilder(CVekDoc& doc, DWORD dwLCID)
    : m_doc(doc)
    , m_dwLCID(dwLCID)
{
}

// BuildOn is the writer handed to WriteProductFile, with string 337 filled in with the target path
// as the accompanying message.
bool CChangeHistoryBuilder::Build(const QString& strPath)
{
    return WriteProductFile(
        strPath, m_strError, [this](platform::File& file) { return BuildOn(file); },
        prodstr::Get(337).arg(strPath));
}

// Font 0 is the report language's font, or the document default when the language has none; font 1
// is always the default font. Cells choose between them with \f0 and \f1.
void CChangeHistoryBuilder::WritePrologue(CRichStdioFile& rtf)
{
    CRichFontInfo langFont;
    if (const CRichFontInfo* pFont = m_doc.GetFontForLng(m_dwLCID))
        langFont = *pFont;
    else
        langFont = m_doc.GetDefaultFont();
    langFont.m_nFontNumber = 0;
    CRichFontInfo docFont = m_doc.GetDefaultFont();
    docFont.m_nFontNumber = 1;
    CRichFontTable fonts;
    fonts.Add(langFont);
    fonts.Add(docFont);

    rtf << "{\\rtf1\\ansi\\deff0\\deflang" << QString::number(m_dwLCID) << kEnd;
    // The font table's own line breaks become CRLF to match kEnd.
    rtf << fonts.GetControlWords().replace(QLatin1Char('\n'), QLatin1String(kEnd));
    rtf << "{\\colortbl\\red0\\green0\\blue0;}" << kEnd;
    rtf << "{\\stylesheet{\\fs20 \\sbasedon222\\snext0{\\*\\keycode \\shift\\ctrl n} Normal;}"
        << "{\\s1\\sa60\\sb60 \\sbasedon0\\snext1 Header;}"
        << "{\\s2\\sa60\\sb0 \\sbasedon0\\snext2 Body;}}" << kEnd;
    CPropItems props;
    m_doc.ReadAuxRecord(AUX_PROPERTIES, &props);
    rtf << ProductInfoGroup(m_doc, m_dwLCID, props, &Rtf) << kEnd;
    // The page is landscape: its width is the larger of the two sizes.
    rtf << "\\paperw15840\\paperh12240\\margl1440\\margr1440\\margt1350\\margb1260\\landscape " << kEnd;

    rtf << "{\\header\\pard\\plain\\s1\\sa240\\sb0\\f1\\fs20\\qc\\i " << prodstr::Get(2801) << " \\par }"
        << kEnd;
    // The footer uses the set time if there is one, else the file's modification time, else the
    // current time when the file does not exist yet.
    QDateTime asOf = m_footerTime;
    if (!asOf.isValid()) {
        const QFileInfo info(m_doc.GetPathName());
        asOf = info.exists() ? info.lastModified() : QDateTime::currentDateTime();
    }
    rtf << "{\\footer\\pard\\plain\\s1\\sa0\\sb240\\f1\\fs20\\tqc\\tx6480\\tqr\\tx12960 "
        << prodstr::Get(2808) << Rtf(QLatin1Char(' ') + FormatTime(asOf, m_dwLCID)) << "\\i\\tab "
        << Rtf(m_doc.GetFileTitle()) << "\\i0\\tab " << prodstr::Get(124) << " \\chpgn\\par }" << kEnd;
}

void CChangeHistoryBuilder::WriteHeadingRow(CRichStdioFile& rtf)
{
    // \trhdr marks this as the heading row; its double borders set it apart from the single
    // borders of data rows.
    rtf << "\\trowd \\trgaph108\\trrh240\\trleft-108\\trkeep\\trhdr" << kEnd;
    for (const int n : kEdges)
        rtf << "\\clbrdrt\\brdrdb\\brdrw15 \\clbrdrb\\brdrdb\\brdrw15 \\cellx" << QString::number(n) << kEnd;
    // Seven captions in the order of kEdges; the second is the literal "#" over the row-number
    // column.
    const QString captions[] = { prodstr::Get(2802), QStringLiteral("#"), prodstr::Get(2803),
        prodstr::Get(2804), prodstr::Get(2805), prodstr::Get(2806), prodstr::Get(2807) };
    for (const QString& str : captions)
        rtf << "\\pard\\plain\\intbl {\\s2\\f1\\fs18 {\\b " << Rtf(str) << "}\\cell }" << kEnd;
    rtf << "\\pard \\widctlpar\\intbl {\\b\\s2\\f1\\fs18 \\row }" << kEnd;
}

void CChangeHistoryBuilder::WriteRow(CRichStdioFile& rtf, const CHistoryLine& line)
{
    rtf << "\\trowd\\trgaph108\\trleft-108\\trkeep" << kEnd;
    for (const int n : kEdges)
        rtf << "\\clbrdrt\\brdrs\\brdrw15 \\clbrdrb\\brdrs\\brdrw15 \\cellx" << QString::number(n) << kEnd;
    // The question cell (index 4) switches to font 0, the language font; every other cell stays in
    // font 1.
    const QString cells[] = { ElementTitle(line.nKind), line.strNumber, line.strAction, line.strTitle,
        line.strQuestion, line.strChanges, line.strTime };
    for (size_t i = 0; i < std::size(cells); ++i) {
        rtf << "\\pard\\plain\\intbl {\\s2\\f1\\fs18 " << (i == 4 ? "\\f0 " : "");
        rtf.WriteText(cells[i]);
        rtf << "\\cell }" << kEnd;
    }
    rtf << "{\\f0\\fs18 \\row }" << kEnd;
    // Counts only rows actually written, which RowCount reports.
    ++m_nRows;
}

bool CChangeHistoryBuilder::BuildOn(platform::File& file)
{
    m_nRows = 0;
    CRichStdioFile rtf(file);
    WritePrologue(rtf);
    WriteHeadingRow(rtf);
    // A range of 0 means no known total. A false StepProgress below means the user cancelled.
    m_doc.InitProgress(QStringLiteral("Building"), QStringLiteral("Building"), 0);
    CHistCursor cursor;
    CHistRow row;
    CBlockEntry entry;
    bool bCancelled = false;
    // The loop ends when HistTrans has no further transaction, when a step is cancelled, or as
    // soon as the file reports an error. Both blocks are created anew on each pass, so one
    // transaction's records never carry into the next.
    while (rtf.IsOk()) {
        CBlock oldBlock(GROW_RECORD);
        CBlock newBlock(GROW_RECORD);
        if (!m_doc.HistTrans(cursor, row, entry, &oldBlock, &newBlock))
            break;
        if (!m_doc.StepProgress()) {
            bCancelled = true;
            break;
        }
        CHistoryLine line;
        // Annotations take the annotation kind, so their title cell reads as an annotation rather
        // than the element kind of the entry.
        line.nKind = row.nType == TRANS_COMMENT ? HISTORY_ANNOTATION_ENTRY : entry.m_nType;
        line.strTitle = entry.m_strName;
        line.strTime = FormatTime(FromFileTime(row.nFileTime), m_dwLCID);
        // An annotation fills the action cell with the user and the question cell with its text,
        // but only when a new record exists and parses.
        if (row.nType == TRANS_COMMENT) {
            line.strNumber = QStringLiteral(" ");
            CHistoryItems note;
            if (row.bNew && note.ParseData(&newBlock, false)) {
                line.strAction = note.m_strUser;
                line.strQuestion = note.m_strAnnotation;
            }
        } else {
            // Row numbers are shown one-based: nRow 0 prints "1".
            line.strNumber = QString::number(row.nRow + 1);
            // The action string is 125 for an insert, 126 for a delete and 127 for any other
            // transaction type.
            line.strAction = prodstr::Get(row.nType == TRANS_INSERT ? 125
                    : row.nType == TRANS_DELETE                     ? 126
                                                                    : 127);
            // A record that does not parse leaves its cells empty.
            std::unique_ptr<CElementItems> pNew;
            std::unique_ptr<CElementItems> pOld;
            if (row.bNew) {
                pNew = m_doc.NewElementItems(entry.m_nType, false);
                if (pNew && !pNew->ParseData(&newBlock, false))
                    pNew.reset();
            }
            if (row.bOld) {
                pOld = m_doc.NewElementItems(entry.m_nType, false);
                if (pOld && !pOld->ParseData(&oldBlock, false))
                    pOld.reset();
            }
            // A deleted element is described from its old record; inserts and replacements are
            // described from the new one.
            const CElementItems* pShown = row.nType == TRANS_DELETE ? pOld.get() : pNew.get();
            if (const auto* pData = dynamic_cast<const CDataItems*>(pShown)) {
                // The question text uses the last index whose LCID equals the report language,
                // else the array's current index, else 0. With LCIDs {A, B} and a report in B,
                // index 1 is used.
                int i = -1;
                for (int k = 0; k < pData->m_arrLCIDs.GetSize(); ++k) {
                    if (pData->m_arrLCIDs.GetAt(k) == m_dwLCID)
                        i = k;
                }
                if (i < 0)
                    i = pData->m_arrLCIDs.GetCurrentIndex() >= 0 ? pData->m_arrLCIDs.GetCurrentIndex() : 0;
                // An index past the text array leaves the question cell empty; the text's charset
                // comes from the language font, or 0 without one.
                if (static_cast<size_t>(i) < pData->m_arrTexts.size()) {
                    CRichFontInfo* pFont = m_doc.GetFontForLng(m_dwLCID);
                    line.strQuestion = StripSpeechMarkup(
                        PlainText(pData->m_arrTexts[static_cast<size_t>(i)], pFont ? pFont->m_nCharSet : 0));
                }
            }
            // The changes cell is filled only for replacements where both the old and the new
            // record parsed.
            if (row.nType == TRANS_REPLACE && pNew && pOld)
                line.strChanges = pNew->Changes(pOld.get());
        }
        WriteRow(rtf, line);
    }
    // The document trailer is written even after a cancel, but a cancel still returns false with
    // its own message.
    m_doc.DoneProgress();
    rtf << "\\pard\\par }" << kEnd;
    if (bCancelled) {
        m_strError = QStringLiteral("The change history was cancelled.");
        return false;
    }
    // A write error is reported only when there was no cancel.
    if (!rtf.IsOk()) {
        m_strError = rtf.ErrorString();
        return false;
    }
    return true;
}
