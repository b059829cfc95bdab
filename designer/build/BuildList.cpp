// CBuildList: the head, rows and closing of the image and linked-documents lists.
#include "designer/build/BuildList.h"

#include "common/RichStdioFile.h"
#include "designer/build/BuildMessages.h"
#include "platform/Locale.h"

#include <QFile>

namespace {

// Wrap cuts link texts at 45 characters per line.
constexpr int kLinkWidth = 45;
// Room for an item ID before the link column; at 110 twips per character a 19-character ID (2090)
// still fits, a 20-character one (2200) does not.
constexpr int kItemIdTwips = 2100;
constexpr int kTwipsPerChar = 110;

// A wrapped line may end just after a blank or a punctuation mark.
bool IsBreak(QChar ch)
{
    return ch.isSpace() || ch.isPunct();
}

// Writes the head through the escaping writer: plain texts escaped, control
// words as they are.
void WriteHead(CRichStdioFile& rtf, CBuildList::Kind kind, const CBuildList::Head& head)
{
    const bool bImages = kind == CBuildList::Kind::Images;
    // The head's font becomes font 0 of a one-font table, so \deff0 and every \f0 below refer to
    // it.
    CRichFontInfo font = head.font;
    font.m_nFontNumber = 0;
    CRichFontTable fonts;
    fonts.Add(font);
    rtf << "{\\rtf1\\ansi\\deff0\\deflang" << QString::number(head.dwLCID);
    rtf << fonts.GetControlWords();
    rtf << "{\\info{\\title ";
    rtf.WriteText(head.strTitle);
    rtf << "}{\\author ";
    rtf.WriteText(head.strAuthor);
    rtf << "}{\\vern" << QString::number(head.nBuildCounter) << "}}\n";
    rtf << "{\\header\\pard\\plain\\qc\\f0\\fs24\\b\\i ";
    rtf.WriteText(buildmsg::Get(bImages ? 145 : 165) + head.strTitle);
    rtf << " \\b0\\i0\\par\\par\\par}\n";
    rtf << "{\\footer\\pard\\plain\\f0\\fs20\\i\\tqr\\tx8640 ";
    // The footer date follows the user's default locale, not the list's own LCID.
    rtf.WriteText(platform::locale::ShortDate(platform::locale::UserDefaultLcid(), head.today));
    rtf << "\\tab Page \\chpgn\\i0\\par }\n";
    // The source: mode, language and folder.
    rtf << "\\f0\\fs20 ";
    rtf.WriteText(buildmsg::Get(157));
    rtf << "  ";
    rtf.WriteText(head.strModeName);
    rtf << "\\par\n";
    rtf.WriteText(buildmsg::Get(156));
    rtf << "  ";
    rtf.WriteText(head.strLanguageName);
    rtf << "\\par\n";
    rtf << "\\f0\\fs20 ";
    rtf.WriteText(buildmsg::Get(153));
    rtf << "  ";
    rtf.WriteText(head.strFolder);
    rtf << "\\par\\par\n";
    // The column heads: a section whose running header repeats the title and
    // adds the heads, then the heads once more over the first rows.
    const UINT nHeads[3] = { bImages ? 146u : 163u, bImages ? 147u : 164u, 148u };
    // The two kinds of list use different tab stops, and images set their heading and row tabs
    // slightly apart.
    const char* pszHeaderTabs = bImages ? "\\tx1440\\tx6120" : "\\tx2160\\tx6930";
    const char* pszRowTabs = bImages ? "\\tx1440\\tx6210" : "\\tx2160\\tx6930";
    const auto heads = [&] {
        rtf << "\\f0\\fs20\\b ";
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                rtf << "\\tab ";
            rtf.WriteText(buildmsg::Get(nHeads[i]));
        }
        rtf << "\\b0\\par";
    };
    rtf << "\\sect\\sectd\\sbknone{\\header\\pard\\plain\\qc\\f0\\fs24\\b\\i ";
    rtf.WriteText(buildmsg::Get(bImages ? 145 : 165) + head.strTitle);
    rtf << " \\b0\\i0\\par\\pard\\plain" << pszHeaderTabs;
    heads();
    rtf << "}\n\\pard\\plain" << pszRowTabs;
    heads();
    rtf << "\n";
}

} // namespace

CBuildList::CBuildList(Kind kind)
    : m_kind(kind)
{
}

CBuildList::~CBuildList()
{
    Discard();
}

// The writer is released before the file it writes to, then the temporary file is deleted; the
// target path itself is never touched here.
void CBuildList::Discard()
{
    m_pRtf.reset();
    m_pOwnFile.reset();
    if (!m_strTemp.isEmpty())
        QFile::remove(m_strTemp);
    m_strTemp.clear();
    m_strTarget.clear();
}

// Rows go to a new temporary file beside strPath, and strPath is replaced only by a successful
// Close; on any failure nothing is left behind and false is returned.
bool CBuildList::Open(const QString& strPath, const Head& head)
{
    Discard();
    m_pOwnFile = platform::CreateFreshSiblingTemp(strPath, &m_strTemp);
    if (!m_pOwnFile) {
        Discard();
        return false;
    }
    m_strTarget = strPath;
    m_pRtf = std::make_unique<CRichStdioFile>(*m_pOwnFile);
    WriteHead(*m_pRtf, m_kind, head);
    if (!m_pRtf->IsOk()) {
        Discard();
        return false;
    }
    return true;
}

// The caller's file is written directly: with no temporary file, Close only finishes the text and
// reports the writer's state.
bool CBuildList::OpenOn(platform::File& file, const Head& head)
{
    Discard();
    m_pRtf = std::make_unique<CRichStdioFile>(file);
    WriteHead(*m_pRtf, m_kind, head);
    return m_pRtf->IsOk();
}

// Writes the head into memory and returns its bytes, without touching this object's state.
QByteArray CBuildList::HeadBytes(Kind kind, const Head& head)
{
    platform::MemFile file;
    CRichStdioFile rtf(file);
    WriteHead(rtf, kind, head);
    return file.Data();
}

// Before Open or after Close this does nothing.
void CBuildList::WriteImage(const QString& strQuestion, const QString& strFile, const QString& strStatus)
{
    if (!m_pRtf)
        return;
    CRichStdioFile& rtf = *m_pRtf;
    rtf << "\\f0\\fs20 ";
    rtf.WriteText(strQuestion);
    rtf << "\\tab ";
    rtf.WriteText(strFile);
    rtf << "\\tab ";
    rtf.WriteText(strStatus);
    rtf << "\\par\\par\n";
}

void CBuildList::WriteLink(const QString& strItemID, const QString& strLink, const QString& strStatus)
{
    if (!m_pRtf)
        return;
    CRichStdioFile& rtf = *m_pRtf;
    rtf << "\\f0\\fs20 ";
    rtf.WriteText(strItemID);
    // A long ID ends its own line, so the link starts at the tab on the next one.
    if (WiderThan(strItemID, kItemIdTwips))
        rtf << "\\line";
    const QStringList lines = Wrap(strLink, kLinkWidth);
    for (int i = 0; i < lines.size(); ++i) {
        // Continuation lines break and tab back to the link column, and only the first line
        // carries the status.
        rtf << (i == 0 ? "\\tab " : "\\line\\tab ");
        rtf.WriteText(lines.at(i));
        if (i == 0) {
            rtf << "\\tab ";
            rtf.WriteText(strStatus);
        }
    }
    // An empty link still needs two tabs so the status lands in the third column.
    if (lines.isEmpty()) {
        rtf << "\\tab \\tab ";
        rtf.WriteText(strStatus);
    }
    rtf << "\\par\\par\n";
}

bool CBuildList::Close()
{
    if (!m_pRtf)
        return false;
    *m_pRtf << "}\n";
    const bool bOk = m_pRtf->IsOk();
    m_pRtf.reset();
    // For OpenOn there is nothing to commit.
    if (m_strTemp.isEmpty())
        return bOk;
    if (!bOk) {
        Discard();
        return false;
    }
    // The temporary file is let go before CommitReplace moves it over the target; if the move
    // fails, the temporary file is removed.
    m_pOwnFile.reset();
    const bool bCommitted = platform::CommitReplace(m_strTemp, m_strTarget);
    if (!bCommitted)
        QFile::remove(m_strTemp);
    m_strTemp.clear();
    return bCommitted;
}

// The line ends just past the last blank or punctuation mark in the width, or is cut hard at
// nWidth; e.g. "abc def" at width 5: index 5 is 'e', the scan back finds the blank at 3, giving
// "abc" then "def". An empty name gives no lines.
QStringList CBuildList::Wrap(const QString& strName, int nWidth)
{
    QStringList lines;
    QString strRest = strName;
    while (strRest.size() > nWidth) {
        // A blank just past the limit ends a full line.
        int nBreak = strRest.at(nWidth).isSpace() ? nWidth : -1;
        for (int i = nWidth - 1; nBreak < 0 && i > 0; --i) {
            if (IsBreak(strRest.at(i))) {
                nBreak = i + 1;
                break;
            }
        }
        if (nBreak <= 0)
            nBreak = nWidth;
        lines.append(strRest.left(nBreak).trimmed());
        strRest = strRest.mid(nBreak).trimmed();
    }
    if (!strRest.isEmpty())
        lines.append(strRest);
    return lines;
}

bool CBuildList::WiderThan(const QString& strText, int nTwips)
{
    // A fixed estimate per character, computed in 64 bits so a huge length cannot overflow.
    return static_cast<long long>(strText.size()) * kTwipsPerChar > nTwips;
}
