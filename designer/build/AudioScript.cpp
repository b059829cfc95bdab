// CAudioScript: the head, the lines and the closing of the recording script.
#include "designer/build/AudioScript.h"

#include "common/RichFontInfo.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/VekDoc.h"

#include <QFile>

#include <algorithm>

namespace {

// Every line the script writes ends with CR LF, the font table's lines included once they are
// converted.
constexpr char kLineEnd[] = "\r\n";

} // namespace

CAudioScript::~CAudioScript()
{
    // A script never closed is dropped here: its temporary file is removed and the target stays as
    // it was.
    Discard();
}

void CAudioScript::Discard()
{
    // The writer goes first because it was built on the file released next.
    m_pRtf.reset();
    m_pOwnFile.reset();
    if (!m_strTemp.isEmpty())
        QFile::remove(m_strTemp);
    // m_strError is not cleared, so the error of a failed open is still there for ErrorString.
    m_strTemp.clear();
    m_strTarget.clear();
}

bool CAudioScript::OpenScript(const QString& strPathName, const QString& strQxTitle,
    const QString& strQxAuthor, DWORD dwLCID, CVekDoc* pDoc)
{
    // Discarding first means reopening drops any unfinished earlier script, its temporary file
    // included.
    Discard();
    if (!pDoc)
        return false;
    // The temporary file sits beside strPathName; its name and any error are filled in by the
    // call.
    m_pOwnFile = platform::CreateFreshSiblingTemp(strPathName, &m_strTemp, &m_strError);
    if (!m_pOwnFile) {
        Discard();
        return false;
    }
    m_strTarget = strPathName;
    m_pRtf = std::make_unique<CRichStdioFile>(*m_pOwnFile);
    // The error is copied out before Discard destroys the writer that holds it.
    if (!WriteHead(strQxTitle, strQxAuthor, dwLCID, pDoc)) {
        m_strError = m_pRtf->ErrorString();
        Discard();
        return false;
    }
    return true;
}

bool CAudioScript::OpenScriptOn(
    platform::File& file, const QString& strQxTitle, const QString& strQxAuthor, DWORD dwLCID, CVekDoc* pDoc)
{
    Discard();
    if (!pDoc)
        return false;
    // No temporary file or target here: a failure resets only the writer and leaves the caller's
    // file to the caller.
    m_pRtf = std::make_unique<CRichStdioFile>(file);
    if (!WriteHead(strQxTitle, strQxAuthor, dwLCID, pDoc)) {
        m_strError = m_pRtf->ErrorString();
        m_pRtf.reset();
        return false;
    }
    return true;
}

bool CAudioScript::WriteHead(
    const QString& strQxTitle, const QString& strQxAuthor, DWORD dwLCID, CVekDoc* pDoc)
{
    // Font 0 the language's, font 1 the document's default.
    CRichFontInfo langFont;
    // A language with no font of its own keeps a default-constructed font entry, renumbered to 0.
    if (const CRichFontInfo* pFont = pDoc->GetFontForLng(dwLCID))
        langFont = *pFont;
    langFont.m_nFontNumber = 0;
    CRichFontInfo defaultFont = pDoc->GetDefaultFont();
    defaultFont.m_nFontNumber = 1;
    // A Hebrew or Arabic charset makes WriteScriptItem wrap each text in \rtlch ... \ltrch.
    m_bRightToLeft = langFont.m_nCharSet == CHARSET_HEBREW || langFont.m_nCharSet == CHARSET_ARABIC;
    CRichFontTable fonts;
    fonts.Add(langFont);
    fonts.Add(defaultFont);

    // The version of the last script of this language: what the new one's
    // statuses are measured against.
    const std::vector<DWORD>& langs = pDoc->GetLanguages();
    const auto it = std::find(langs.begin(), langs.end(), dwLCID);
    // A language missing from the document's list is measured against version 0; the version found
    // goes out as \vern.
    const UINT nOldVersion
        = it == langs.end() ? 0 : pDoc->GetAudioScriptVersion(static_cast<int>(it - langs.begin()));
    CArrLCIDs lang;
    lang.Add(dwLCID);

    CRichStdioFile& rtf = *m_pRtf;
    rtf << "{\\rtf1\\ansi\\deff1\\deflang" << QString::number(dwLCID) << kLineEnd;
    // The table ends its entries with bare line feeds; the script ends every line alike.
    rtf << fonts.GetControlWords().replace(QLatin1Char('\n'), QLatin1String(kLineEnd));
    rtf << "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}" << kLineEnd;
    rtf << "{\\stylesheet{\\fs22 \\sbasedon222\\snext0{\\*\\keycode \\shift\\ctrl n} Normal;}" << kLineEnd;
    rtf << "{\\s1\\sa240\\sb140\\fi-2880\\li2880\\tx1440\\tx2880\\fs24 \\sbasedon0\\snext1 Header;}"
        << kLineEnd;
    rtf << "{\\s2\\sa140\\sb140\\fi-2880\\li2880\\tx1440\\tx2880\\fs22 \\sbasedon0\\snext2 Script;}}"
        << kLineEnd;
    rtf << "{\\info{\\title ";
    rtf.WriteText(strQxTitle);
    rtf << " Audio Script}{\\author ";
    rtf.WriteText(strQxAuthor);
    rtf << "}{\\vern" << QString::number(nOldVersion) << "}}" << kLineEnd;
    rtf << "\\deftab1440 " << kLineEnd;
    rtf << "\\pard\\plain \\s1\\sa240\\sb140\\fi-2880\\li2880\\tx1440\\tx2880\\fs24 " << m_strStatusPrefix;
    rtf.WriteText(lang.GetLanguage(0));
    rtf << " Audio Script for ";
    rtf.WriteText(pDoc->GetFileTitle());
    rtf << "\\par ";
    rtf << "\\fs22 When recording, format sound files as 8 Bit or 16 Bit waveform (.wav) audio "
           "files\\par\\fs24 "
        << kLineEnd;
    rtf << "Status\\tab File\\tab Text\\par ";
    rtf << "\\pard\\plain \\s2\\sa140\\sb140\\fi-2880\\li2880\\tx1440\\tx2880\\fs22 ";
    // Errors are checked once, here, after the whole head was written.
    return rtf.IsOk();
}

void CAudioScript::WriteScriptItem(const QString& strStatus, const QString& strAudio, const QString& strText)
{
    // Nothing is written when no script is open.
    if (!m_pRtf)
        return;
    CRichStdioFile& rtf = *m_pRtf;
    rtf << m_strStatusPrefix << strStatus << "\\tab ";
    rtf.WriteText(strAudio);
    rtf << "\\tab " << m_strTextPrefix;
    if (m_bRightToLeft)
        rtf << "\\rtlch ";
    rtf.WriteText(strText);
    if (m_bRightToLeft)
        rtf << "\\ltrch";
    rtf << kLineEnd << "\\par ";
}

bool CAudioScript::CloseScript()
{
    if (!m_pRtf)
        return false;
    *m_pRtf << "}";
    bool bOk = m_pRtf->IsOk();
    if (!bOk)
        m_strError = m_pRtf->ErrorString();
    // For a script on disk the writer and file are released before CommitReplace moves the
    // temporary file over the target; a failed write or flush skips the replace.
    if (m_pOwnFile) {
        bOk = bOk && m_pOwnFile->Flush();
        m_pRtf.reset();
        m_pOwnFile.reset();
        if (bOk)
            bOk = platform::CommitReplace(m_strTemp, m_strTarget, &m_strError);
        // Clearing the name after a successful replace keeps Discard from trying to remove it;
        // after a failure Discard deletes the temporary file.
        if (bOk)
            m_strTemp.clear();
        Discard();
    } else {
        // A caller's file is left to the caller; only the writer is released.
        m_pRtf.reset();
    }
    return bOk;
}
