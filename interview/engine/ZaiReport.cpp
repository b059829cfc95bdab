// Report items and summary reports of an interview.
#include "interview/engine/ZaiInt.h"

#include "interview/engine/ArnDoc.h"
#include "interview/engine/RichTextOutput.h"
#include "interview/engine/SummaryReportWriter.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicReportItems.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QFileInfo>

namespace {

QString Message(const char* pFormat, const QString& strArg)
{
    return platform::FormatMessage(QString::fromLatin1(pFormat), { strArg });
}

} // namespace

void CZaiInt::WriteReportItem(CZicReportItems* pItem)
{
    if (!pItem)
        return;

    // The subfolder and the prefix come from the control file and the
    // identifiers were typed by a person: the path is made from safe pieces
    // and must stay inside the data file's folder.
    QString strDataPath = m_strDataBase;
    if (strDataPath.isEmpty() && m_pArnDoc)
        strDataPath = m_pArnDoc->GetPathName();
    const QString strDataFolder = strDataPath.isEmpty() ? QString() : QFileInfo(strDataPath).absolutePath();
    QString strPath;
    if (!CRichTextOutput::MakeReportPath(
            strDataFolder, pItem->m_strSubfolder, pItem->m_strPrefix, GetIdText(), strPath)) {
        platform::prompt().Show(Message(MSG_REPORT_CANNOT_OPEN, strPath), platform::Icon::Stop);
        return;
    }

    const QFileInfo existing(strPath);
    if (existing.exists() || existing.isSymLink()) {
        const platform::Button answer = platform::prompt().Ask(
            Message(MSG_REPORT_REPLACE, strPath), platform::Buttons::YesNo, platform::Icon::Warning);
        if (answer != platform::Button::Yes) {
            // The person picks the file in the save dialog; that choice is theirs.
            QString strChosen = strPath;
            if (!m_pHost || !m_pHost->ChooseReportFile(strChosen))
                return;
            strPath = strChosen;
        }
    }

    CRichTextOutput output(
        strPath, *pItem, GetDict(), m_IntData, [this](UINT n) { return ReadItemCallback(n); }, m_nItemCount);
    if (!output.WriteReport()) {
        platform::prompt().Show(Message(MSG_REPORT_CANNOT_OPEN, strPath), platform::Icon::Stop);
        return;
    }
    if (pItem->m_nPromptView
        && platform::prompt().Ask(
               Message(MSG_REPORT_OPEN_NOW, strPath), platform::Buttons::YesNo, platform::Icon::Question)
            == platform::Button::Yes
        && m_pHost)
        m_pHost->OpenDocument(strPath);
}

bool CZaiInt::WriteSummaryReport(const QString& strPath)
{
    CSummaryReportWriter writer(strPath, GetDict(), m_IntData, GetFont(3));
    const QString strTitle = Message(MSG_SUMMARY_TITLE, GetIdText());
    if (!writer.Open() || !writer.Write(strTitle, m_Global.m_Interview.bIncludeComments != 0)
        || !writer.Close()) {
        platform::prompt().Show(writer.GetErrorText(), platform::Icon::Stop);
        return false;
    }
    return true;
}
