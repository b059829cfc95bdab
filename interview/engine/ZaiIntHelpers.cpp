// The interview's helpers for the frame and the screen: probe, notes, picture, help topic, data file names.
#include "interview/engine/ZaiInt.h"

#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ArnDoc.h"
#include "common/TextPrep.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicInfoItems.h"
#include "interview/engine/ZicResponseItems.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace {

constexpr char kTextProbe[] = "Probe"; // 23400
constexpr char kMsgCannotOpenPicture[] = "Unable to open picture file %1%2."; // 23342
constexpr char kMsgGeneratedExists[] = "Generated file already exists:\n%s."; // 23429
constexpr char kMsgSavedInFile[] = "\n\nInterview was saved in file:\n\n%s"; // 23426
constexpr char kMsgCannotOpenDocument[] = "Unable to open %s."; // 19054
constexpr char kLogInfoBefore[] = "Info before ";
constexpr char kLogQuestion[] = "Question ";
constexpr char kNotesLogExtension[] = ".LOG";
constexpr char kDataExtension[] = "ARN";
// Identifier characters that have no place in a file name or a log field.
constexpr char16_t kIdUnsafe[] = u"/\\<>*?";

// Colour table entries the boxes are painted with.
constexpr DWORD kColorBackground = 0;
constexpr DWORD kColorProbeText = 3;

// The entry numbered nItem, else the one at that position; null without either.
const CColorRefItem* FindColor(const std::vector<CColorRefItem>& colors, DWORD nItem)
{
    // Matching on the entry's own number comes first, and position is only a fallback. With
    // entries numbered 5, 7 and 9, a request for 7 returns the second entry, while a request for 0
    // returns the first entry, the one numbered 5.
    for (const CColorRefItem& c : colors) {
        if (c.m_dwItem == nItem)
            return &c;
    }
    return nItem < colors.size() ? &colors[nItem] : nullptr;
}

// A stored folder or file name as this system writes paths.
QString Normalized(const QString& strPath)
{
    // Trims surrounding spaces and turns every backslash into a slash, so " docs\a.pdf" becomes
    // "docs/a.pdf"; nothing else in the path changes.
    QString str = strPath.trimmed();
    str.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return str;
}

bool IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    // Only http and https with a non-empty host count, so "http:page" parses but is refused for
    // having no host.
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool IsExecutable(const QFileInfo& info)
{
    constexpr QFile::Permissions kExec = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    // A single execute bit, whether for owner, user, group or others, is enough to count the file
    // as executable.
    return (info.permissions() & kExec) != 0;
}

// Whether strPath (canonical) lies below strFolder (canonical).
bool IsInside(const QString& strPath, const QString& strFolder)
{
    if (strPath.isEmpty() || strFolder.isEmpty())
        return false;
    // The separator is added before comparing so that a folder "/docs" does not take in
    // "/docs2/a.pdf"; the folder itself does not count as inside.
    const QString strPrefix = strFolder.endsWith(QLatin1Char('/')) ? strFolder : strFolder + QLatin1Char('/');
    return strPath.startsWith(strPrefix);
}

} // namespace

QString CZaiInt::GetIdText()
{
    QStringList parts;
    // Site, subject and qualifier identifiers are joined with single spaces and empty ones are
    // left out, so "12", "" and "A B" give "12 A B".
    for (const QString* p : { &m_IntData.m_strSiteID, &m_IntData.m_strSubjectID, &m_IntData.m_strQualIDs }) {
        if (!p->isEmpty())
            parts.append(*p);
    }
    QString str = PlainText(parts.join(QLatin1Char(' ')), static_cast<UINT>(GetDict().GetVersCharSet()));
    str.removeIf([](QChar c) {
        // The array ends in its zero terminator, which the test on u skips so that no character is
        // matched against it.
        for (char16_t u : kIdUnsafe) {
            if (u && c == QChar(u))
                return true;
        }
        return false;
    });
    return str;
}

int CZaiInt::GetHelpContext()
{
    if (!m_pCurData)
        return 0;
    int iType = 0;
    // A negative variable index or an unknown variable leaves the type at 0, which falls to the
    // default branch of each type test below.
    if (m_pCurData->m_nVarIndex >= 0) {
        if (const CVekVar* pVar = GetVarInfo(static_cast<UINT>(m_pCurData->m_nVarIndex)))
            iType = pVar->m_iType;
    }
    // The topic number follows the response kind and, for some kinds, the variable type. Buttons
    // give 2 for type 1 and 1 otherwise. Spins give 8 for type 6, 9 for type 7 and 7 otherwise.
    // Kinds not listed give 0, as does having no current question.
    switch (m_pCurData->m_nResponseKind) {
    case ZIC_RESP_BUTTONS:
        return iType == 1 ? 2 : 1;
    case ZIC_RESP_LIST:
        // A list gives 4 only when a current value exists with its lowest flag bit set; a missing
        // value gives 3.
        return m_pCurValue && (m_pCurValue->m_wFlags & 0x0001) != 0 ? 4 : 3;
    case ZIC_RESP_KEYPAD:
        return 6;
    case ZIC_RESP_SPIN:
    case ZIC_RESP_SPIN_EXTRA:
        return iType == 6 ? 8 : iType == 7 ? 9 : 7;
    case ZIC_RESP_SLIDE:
        return 5;
    case ZIC_RESP_TEXT:
        return 10;
    default:
        return 0;
    }
}

void CZaiInt::ShowProbe()
{
    // Nothing is shown on an information screen or for a question without probe text.
    if (!m_pHost || !m_pCurData || m_pCurData->m_strProbe.isEmpty())
        return;
    ZaiProbeRequest probe;
    probe.strTitle = m_Global.m_Interview.strProbe.isEmpty() ? QString::fromLatin1(kTextProbe)
                                                             : m_Global.m_Interview.strProbe;
    // The probe is stored as plain text and the box shows RTF.
    probe.strText = PlainToRich(m_pCurData->m_strProbe);
    probe.font = GetFont(4);
    // Colours come from the format item in force, else from the global colour table; a missing
    // entry leaves the request's own default colour.
    const std::vector<CColorRefItem>& colors = m_pFormat ? m_pFormat->m_colors : m_Global.m_Colors;
    if (const CColorRefItem* pText = FindColor(colors, kColorProbeText))
        probe.crText = pText->m_crForeground;
    if (const CColorRefItem* pBack = FindColor(colors, kColorBackground))
        probe.crBack = pBack->m_crBackground;
    m_pHost->ShowProbe(probe, m_nProbeX, m_nProbeY);
}

void CZaiInt::EditNotes()
{
    if (!m_pHost)
        return;
    CVekValue* pValue = nullptr;
    int nVar = -1;
    bool bInfo = false;
    // A question on screen takes precedence; only without one does the information screen's value
    // take the note, and that case is logged with the "Info before " prefix.
    if (m_pCurData && m_pCurValue) {
        pValue = m_pCurValue;
        nVar = m_pCurData->m_nVarIndex;
    } else if (m_pCurInfo && m_pInfoValue) {
        pValue = m_pInfoValue;
        nVar = m_pCurInfo->m_nVarIndex;
        bInfo = true;
    }
    if (!pValue)
        return;

    QString strNote = pValue->m_strNotes;
    // A cancelled edit changes nothing and writes no log line.
    if (!m_pHost->EditNote(strNote))
        return;
    CVekVar* pVar = nVar >= 0 ? GetVarInfo(static_cast<UINT>(nVar)) : nullptr;
    // When the note belongs to the variable's own value it is set through the variable; otherwise
    // the value is changed directly and the interview data is marked modified here.
    if (pVar && pVar->GetVarData() == pValue) {
        pVar->SetNotes(strNote);
    } else {
        pValue->m_strNotes = strNote;
        m_IntData.SetModified();
    }

    if (!m_bNotesLogOpen)
        return;
    // For identifier "12 A", variable Q5 and note "yes" on a question, the line is "12 A", tab,
    // "Question Q5", tab, "yes". The name part is empty when the variable is unknown.
    QString strLine = GetIdText() + QLatin1Char('\t');
    if (bInfo)
        strLine += QString::fromLatin1(kLogInfoBefore);
    strLine += QString::fromLatin1(kLogQuestion) + (pVar ? pVar->m_strName : QString()) + QLatin1Char('\t')
        + strNote;
    AppendNotesLog(strLine);
}

void CZaiInt::ShowImage()
{
    if (!m_pHost)
        return;
    // The current question's picture is used, else the information screen's; with neither, only
    // the done notice is posted.
    QString strFile;
    if (m_pCurData)
        strFile = m_pCurData->m_strPicture;
    else if (m_pCurInfo)
        strFile = m_pCurInfo->m_strPicture;
    if (!strFile.isEmpty()) {
        const QString strFolder = m_Global.m_Interview.strImageFolder;
        const std::vector<CColorRefItem>& colors = m_pFormat ? m_pFormat->m_colors : m_Global.m_Colors;
        const CColorRefItem* pBack = FindColor(colors, kColorBackground);
        // Folder and file are joined without a separator, so the stored folder must end in one; a
        // missing background entry gives colour 0.
        if (!m_pHost->ShowImage(Normalized(strFolder + strFile), pBack ? pBack->m_crBackground : 0)) {
            platform::prompt().Show(
                platform::FormatMessage(QString::fromLatin1(kMsgCannotOpenPicture), { strFolder, strFile }),
                platform::Icon::Warning);
        }
    }
    // The frame gives the focus back when this arrives, whether or not a
    // picture was shown.
    m_pHost->PostImageDone();
}

QString CZaiInt::GetDefaultDataPath() const
{
    // Without a known control path there is no default, and the result is empty.
    const QString strPath = m_strControlBase + m_strControlExt;
    if (strPath.isEmpty())
        return {};
    // The name's own extension is replaced; a dot in a folder name is not one.
    const QFileInfo info(strPath);
    const QString strName = info.fileName();
    // Only the last suffix is replaced, so "/in/v1.2/survey.x.ctl" gives "/in/v1.2/survey.x.ARN".
    const QString strFolder = strPath.left(strPath.size() - strName.size());
    return strFolder + info.completeBaseName() + QLatin1Char('.') + QString::fromLatin1(kDataExtension);
}

bool CZaiInt::RenameDataFile()
{
    if (!m_pArnDoc || m_strFinalDataName.isEmpty())
        return false;
    const QString strCurrent = m_pArnDoc->GetOpenPath();
    // The data file is closed before the name check and stays closed whether or not the rename
    // succeeds; each warning names the current file as the one holding the interview.
    m_pArnDoc->CloseFile();
    if (QFileInfo::exists(m_strFinalDataName)) {
        platform::prompt().Show(
            platform::FormatMessage(QString::fromLatin1(kMsgGeneratedExists), { m_strFinalDataName })
                + platform::FormatMessage(QString::fromLatin1(kMsgSavedInFile), { strCurrent }),
            platform::Icon::Warning);
        return false;
    }
    // QFile::rename never replaces an existing file, so a file made meanwhile
    // under the final name survives too.
    if (!QFile::rename(strCurrent, m_strFinalDataName)) {
        // The saved-in message stands alone here, so trimming drops its leading blank lines.
        platform::prompt().Show(
            platform::FormatMessage(QString::fromLatin1(kMsgSavedInFile), { strCurrent }).trimmed(),
            platform::Icon::Warning);
        return false;
    }
    return true;
}

void CZaiInt::RevertDataFile()
{
    if (m_pArnDoc)
        m_pArnDoc->RevertFile();
}

void CZaiInt::CloseDataFile()
{
    if (m_pArnDoc)
        m_pArnDoc->CloseFile();
}

std::unique_ptr<CZicDataItems> CZaiInt::ReadItemCallback(UINT n)
{
    // Indices past the row directory and items of any other kind are refused before anything is
    // read.
    if (n >= static_cast<UINT>(GetRowDirectory().GetSize()) || GetDataType(n) != ZIC_KIND_QUESTION)
        return nullptr;
    std::unique_ptr<CBlockItems> pItems = ReadItem(n, false);
    auto* pData = dynamic_cast<CZicDataItems*>(pItems.get());
    if (!pData)
        return nullptr;
    // Ownership moves to the returned pointer only after the cast succeeded; otherwise pItems
    // destroys the record on return.
    pItems.release();
    return std::unique_ptr<CZicDataItems>(pData);
}

bool CZaiInt::OpenLinkedDocument(const QString& strPath)
{
    const QString strTrimmed = strPath.trimmed();
    QString strShown = strTrimmed;
    QString strTarget;

    // Strict parsing rejects malformed addresses; one that parses with http or https and a host is
    // opened fully encoded.
    const QUrl url(strTrimmed, QUrl::StrictMode);
    if (IsWebAddress(url)) {
        strTarget = url.toString(QUrl::FullyEncoded);
    } else if (url.scheme().isEmpty()) {
        // A control file made on Windows names the document with backslashes
        // below a folder that ends in one.
        QString strFolder = Normalized(m_Global.m_Interview.strDocFolder);
        const QString strControlFolder = QFileInfo(m_strControlBase).absolutePath();
        // An empty document folder means the control file's own folder, and a relative one is
        // taken below it.
        if (strFolder.isEmpty())
            strFolder = strControlFolder;
        else if (QDir::isRelativePath(strFolder))
            strFolder = QDir(strControlFolder).filePath(strFolder);
        QString strName = Normalized(strTrimmed);
        // A leading slash is dropped because QDir::filePath returns an absolute name unchanged,
        // which would step outside the folder.
        if (strName.startsWith(QLatin1Char('/')))
            strName.remove(0, 1);
        const QString strFull = QDir(strFolder).filePath(strName);
        // The message names the full path tried, while web addresses and refused schemes are shown
        // as typed.
        strShown = strFull;
        // Both sides resolved, symbolic links followed, so that neither ".."
        // nor a link can lead out of the folder.
        const QFileInfo target(strFull);
        // canonicalFilePath is empty for a file that does not exist, so IsInside refuses it.
        const QString strCanonical = target.canonicalFilePath();
        const QString strFolderCanonical = QFileInfo(strFolder).canonicalFilePath();
        if (!strName.isEmpty() && IsInside(strCanonical, strFolderCanonical)) {
            const QFileInfo resolved(strCanonical);
            if (resolved.isFile() && !IsExecutable(resolved))
                strTarget = strCanonical;
        }
    }
    // Any other scheme (file:, javascript:, a drive letter) is refused.

    if (strTarget.isEmpty() || !m_pHost || !m_pHost->OpenDocument(strTarget)) {
        platform::prompt().Show(
            platform::FormatMessage(QString::fromLatin1(kMsgCannotOpenDocument), { strShown }),
            platform::Icon::Stop);
        return false;
    }
    return true;
}

void CZaiInt::AppendNotesLog(const QString& strLine)
{
    if (!m_bNotesLogOpen)
        return;
    QString str = strLine;
    // Each line ends in CR LF, added unless it is already there.
    if (!str.endsWith(QStringLiteral("\r\n")))
        str += QStringLiteral("\r\n");
    QByteArray bytes;
    bytes.reserve(str.size() * 2);
    // Characters go out as UTF-16 little-endian, low byte first, matching the byte order mark
    // OpenNotesLog puts at the start of a new log.
    for (QChar c : str) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    // A short write or failed flush closes the log and clears the flag, so no later note of this
    // interview is logged.
    if (m_NotesLog.write(bytes) != bytes.size() || !m_NotesLog.flush()) {
        // A log that cannot be written is no reason to stop the interview.
        m_NotesLog.close();
        m_bNotesLogOpen = false;
    }
}

bool CZaiInt::OpenNotesLog(const QString& strDataBase)
{
    // A log already open is closed first, so a second call moves logging to the new data name.
    if (m_bNotesLogOpen)
        m_NotesLog.close();
    m_bNotesLogOpen = false;
    m_NotesLog.setFileName(strDataBase + QString::fromLatin1(kNotesLogExtension));
    // Append mode creates a missing log and never cuts an existing one. The log
    // quotes answers, so a new one is this user's only; an existing one keeps its mode.
    if (!m_NotesLog.open(
            QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // The byte order mark goes only into an empty file, so reopening an existing log adds none in
    // the middle.
    if (m_NotesLog.size() == 0) {
        static constexpr char kBom[] = { '\xFF', '\xFE' };
        if (m_NotesLog.write(kBom, 2) != 2 || !m_NotesLog.flush()) {
            m_NotesLog.close();
            return false;
        }
    }
    m_bNotesLogOpen = true;
    return true;
}

QString CZaiInt::GetFileNameValueText() const
{
    // Empty when there is no file-name automatic value or it has not been set.
    return m_pFileNameValue && m_pFileNameValue->IsValueSet() ? m_pFileNameValue->m_strDisp : QString();
}
