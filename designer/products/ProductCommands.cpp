// CProductCommands: the command flows of the codebook and the skip report.
#include "designer/products/ProductCommands.h"

#include "designer/build/Validator.h"
#include "designer/model/BuildItems.h"
#include "designer/model/VekDoc.h"
#include "designer/products/ChangeHistory.h"
#include "designer/products/Codebook.h"
#include "designer/products/CodebookCsv.h"
#include "designer/products/PaperQxBuild.h"
#include "designer/products/ProductStrings.h"
#include "designer/products/SkipReportBuild.h"
#include "designer/products/SqlScriptBuild.h"
#include "platform/Locale.h"
#include "platform/Profile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// The language's entry of a build record's per-language arrays.
int LangIndex(const CBuildItems& items, DWORD dwLCID)
{
    // Linear search over the record's language list; AskProductFile uses the index to reach the
    // matching entry of m_arrLang, a separate array.
    for (int i = 0; i < items.m_arrLCIDs.GetSize(); ++i) {
        if (items.m_arrLCIDs.GetAt(i) == dwLCID)
            return i;
    }
    // -1 when the language is not listed; AskProductFile then neither reads nor writes a stored
    // name.
    return -1;
}

QString FolderOf(const QString& strPath)
{
    // Gives the folder without a trailing separator, so AskProductFile appends '/' before storing
    // it.
    return QFileInfo(strPath).absolutePath();
}

// The save-build dialog of a product. It offers the language's stored name (the
// entry's field pName) or strDefault, in the stored folder or strFallbackDir; a
// chosen file's folder and name are written back into the record. Empty when
// cancelled.
template <typename Items>
QString AskProductFile(Items& items, QString Items::Lang::*pName, QString& strFolder, UINT nMode,
    DWORD dwLCID, const QString& strDefault, const QString& strFallbackDir, const QString& strExt,
    const QString& strFilter, CProductHost& host)
{
    const int iLang = LangIndex(items, dwLCID);
    // The stored name is used only when the language is listed and m_arrLang is long enough to
    // hold its index, because the two arrays are sized apart; otherwise strDefault is offered and
    // the chosen name is not written back.
    const bool bLang = iLang >= 0 && static_cast<size_t>(iLang) < items.m_arrLang.size();
    QString strName = bLang ? items.m_arrLang[static_cast<size_t>(iLang)].*pName : QString();
    if (strName.isEmpty())
        strName = strDefault;
    const QString strDir = strFolder.isEmpty() ? strFallbackDir : strFolder;
    const QString strPath = host.AskBuildFile(nMode, &items, dwLCID, strDir, strExt, strName, strFilter);
    if (strPath.isEmpty())
        return strPath;
    // The folder is stored with a trailing '/' so the next dialog opens there; it is written even
    // when the language has no entry.
    strFolder = FolderOf(strPath) + QLatin1Char('/');
    if (bLang)
        items.m_arrLang[static_cast<size_t>(iLang)].*pName = QFileInfo(strPath).completeBaseName();
    return strPath;
}

// The product's build record from the document, made ready for the language;
// null (and nothing held) when the record is not of that product.
template <typename Items>
Items* ReadOptions(CVekDoc& doc, UINT nMode, DWORD dwLCID)
{
    CBuildItems* pItems = doc.ReadBuildOptions(nMode);
    // The cast yields null when the stored record is not of the requested product type, and the
    // function then returns null.
    auto* pOptions = dynamic_cast<Items*>(pItems);
    if (!pOptions) {
        doc.FreeBuildOptions(pOptions);
        return nullptr;
    }
    // Process runs before the record is returned, so the per-language names AskProductFile reads
    // are ready for dwLCID.
    pOptions->Process(dwLCID);
    return pOptions;
}

// After a product is built: a failure is shown; a built file is offered to open.
bool Finish(bool bOk, const QString& strError, const QString& strPath, CProductHost& host)
{
    // A failed build shows its error and returns false without offering to open anything.
    if (!bOk) {
        host.ErrorBox(strError);
        return false;
    }
    // A successful build still returns true when the user declines to open the file.
    if (host.AskYesNo(prodstr::Get(343)))
        host.OpenFile(strPath);
    return true;
}

} // namespace

bool CProductHost::SaveModified(CVekDoc& doc)
{
    // OK saves, Cancel stops: the build never reverts the edits.
    return doc.SaveNeeded();
}

// Both paper questionnaire commands go through OnBuildQx and differ only in the build mode; an
// unknown ID returns false.
bool CProductCommands::OnCommand(UINT nID, CVekDoc& doc, DWORD dwLCID, CProductHost& host)
{
    if (nID == ID_BUILD_CODEBOOK)
        return OnBuildCB(doc, dwLCID, host);
    if (nID == ID_BUILD_SKIP_REPORT)
        return OnBuildSkipReport(doc, dwLCID, host);
    if (nID == ID_BUILD_QX)
        return OnBuildQx(doc, dwLCID, BUILD_PAPER_INTERVIEWER, host);
    if (nID == ID_BUILD_SELF)
        return OnBuildQx(doc, dwLCID, BUILD_PAPER_SELF, host);
    if (nID == ID_BUILD_WEB)
        return OnBuildWeb(doc, dwLCID, host);
    if (nID == ID_BUILD_HISTORY)
        return OnBuildHistory(doc, host);
    return false;
}

bool CProductCommands::IsEnabled(UINT nID, CVekDoc& doc)
{
    if (nID == ID_BUILD_HISTORY)
        return OnUpdateBuildHist(doc);
    // Every command except the change history is enabled only when the document has at least one
    // element.
    return doc.GetElementCount() > 0;
}

bool CProductCommands::Validated(CVekDoc& doc, DWORD dwLCID, UINT nMode, CProductHost& host)
{
    // Validation runs only for a document not yet marked validated, but PassedValidation is
    // reached on both paths.
    if (!doc.IsValidated()) {
        CVekValidator validator(doc, host.ValidateDisplay());
        // The third argument is true only for the skip report.
        if (!validator.Validate(dwLCID, nMode, nMode == BUILD_SKIP_REPORT)) {
            host.ShowErrors(validator.GetErrorList());
            // Validate can fail with no errors, that is with warnings only; then the user may go
            // on by answering yes.
            if (validator.GetErrorCount() > 0) {
                host.ErrorBox(prodstr::Get(245));
                return false;
            }
            if (!host.AskYesNo(prodstr::Get(426)))
                return false;
        }
    }
    host.PassedValidation(doc);
    return true;
}

bool CProductCommands::OnBuildCB(CVekDoc& doc, DWORD dwLCID, CProductHost& host)
{
    if (!Validated(doc, dwLCID, BUILD_CODEBOOK, host))
        return false;
    auto* pOptions = ReadOptions<CBuildCodebookItems>(doc, BUILD_CODEBOOK, dwLCID);
    if (!pOptions)
        return false;
    // The stored choice only decides which extension the dialog offers.
    const bool bCsv = pOptions->m_nWord1 == 1;
    const QString strPath
        = AskProductFile(*pOptions, &CBuildCodebookItems::Lang::strText, pOptions->m_strWord1, BUILD_CODEBOOK,
            dwLCID, doc.GetFileTitle() + QLatin1Char(' ') + prodstr::Get(116), FolderOf(doc.GetPathName()),
            bCsv ? QStringLiteral("CSV") : QStringLiteral("RTF"), prodstr::Get(493), host);
    if (strPath.isEmpty()) {
        doc.FreeBuildOptions(pOptions);
        return false;
    }
    // The format really follows the chosen suffix: "report.rtf" gives RTF, "report.csv" or any
    // suffix not starting with R gives CSV. The choice is stored before WriteBuildOptions so the
    // next dialog offers it again.
    const bool bRtf = QFileInfo(strPath).suffix().startsWith(QLatin1Char('R'), Qt::CaseInsensitive);
    pOptions->m_nWord1 = bRtf ? 0 : 1;
    doc.WriteBuildOptions(pOptions);
    // Everything the builders need is copied out of the record here, because the record is freed
    // before the build starts.
    const CCodebookOptions options = CCodebookOptions::From(*pOptions);
    const bool bSasNames = pOptions->m_arrIncludes[7] != 0;
    doc.FreeBuildOptions(pOptions);

    if (!bRtf) {
        CCodebookCsvBuilder csv(doc, dwLCID, options, bSasNames);
        const bool bOk = csv.BuildCBCommaDelimited(strPath);
        // The document's translation data is freed after every build, whether or not it succeeded.
        doc.FreeTrans();
        if (!bOk) {
            host.ErrorBox(csv.ErrorString());
            return false;
        }
        // A CSV build reports both written paths and does not offer to open them.
        host.InfoBox(prodstr::Get(509).arg(strPath, CCodebookCsvBuilder::ValuesPath(strPath)));
        return true;
    }
    CCodebookBuilder builder(doc, dwLCID, options, host.Measurer());
    const bool bOk = builder.BuildCBRichText(strPath);
    doc.FreeTrans();
    // When the RTF builder leaves no error text, a general message that names the path is shown.
    return Finish(bOk, builder.ErrorString().isEmpty() ? prodstr::Get(337).arg(strPath) : builder.ErrorString(),
        strPath, host);
}

bool CProductCommands::OnBuildSkipReport(CVekDoc& doc, DWORD dwLCID, CProductHost& host)
{
    if (!Validated(doc, dwLCID, BUILD_SKIP_REPORT, host))
        return false;
    auto* pOptions = ReadOptions<CBuildCodebookItems>(doc, BUILD_SKIP_REPORT, dwLCID);
    if (!pOptions)
        return false;
    QString strDefault = QStringLiteral("%1 %2").arg(doc.GetFileTitle(), prodstr::Get(544));
    // The item id goes into the default name only when the record asks for it and m_nWord3 is 1.
    if (pOptions->m_bItemIdInReport != 0 && pOptions->m_nWord3 == 1)
        strDefault
            = QStringLiteral("%1 %2 %3").arg(doc.GetFileTitle(), prodstr::Get(544), pOptions->m_strItemId);
    const QString strPath = AskProductFile(*pOptions, &CBuildCodebookItems::Lang::strText2,
        pOptions->m_strWord2, BUILD_SKIP_REPORT, dwLCID, strDefault, FolderOf(doc.GetPathName()),
        QStringLiteral("RTF"), prodstr::Get(544) + QStringLiteral("|*.RTF||"), host);
    if (strPath.isEmpty()) {
        doc.FreeBuildOptions(pOptions);
        return false;
    }
    doc.WriteBuildOptions(pOptions);

    CSkipReportOptions options;
    // A stored method of 0 is treated as 3.
    options.nMethod = pOptions->m_nWord2 == 0 ? 3 : pOptions->m_nWord2;
    options.bTestDate = pOptions->m_nTestDateChoice != 0;
    // m_dwTestDate holds seconds since the epoch; only the date part is kept.
    options.testDate = QDateTime::fromSecsSinceEpoch(pOptions->m_dwTestDate).date();
    options.iScope = static_cast<int>(pOptions->m_nWord3);
    options.strItemId = pOptions->m_strItemId;
    options.bIgnoreLeading = pOptions->m_bIgnoreLeading != 0;
    // The host fills nFirst and nLast from the highlighted rows before the record is freed.
    host.SelectedRows(options.nFirst, options.nLast);
    doc.FreeBuildOptions(pOptions);

    CSkipReportBuilder builder(doc, dwLCID, options, host.Measurer());
    const bool bOk = builder.Build(strPath);
    doc.FreeTrans();
    return Finish(bOk, builder.ErrorString(), strPath, host);
}

bool CProductCommands::OnBuildQx(CVekDoc& doc, DWORD dwLCID, UINT nMode, CProductHost& host)
{
    if (!Validated(doc, dwLCID, nMode, host))
        return false;
    auto* pOptions = ReadOptions<CBuildQxItems>(doc, nMode, dwLCID);
    if (!pOptions)
        return false;
    // For a specification at ".../Survey.vek" in a language whose abbreviation is "En", the
    // default name is "Survey En" followed by the mode's label.
    const QString strDefault
        = QStringLiteral("%1 %2 %3")
              .arg(QFileInfo(doc.GetPathName()).completeBaseName(), CPaperQxBuilder::LangAbbreviation(dwLCID),
                  prodstr::Get(nMode == BUILD_PAPER_INTERVIEWER ? 69 : 70));
    const QString strPath = AskProductFile(*pOptions, &CBuildQxItems::Lang::strText, pOptions->m_strWord3,
        nMode, dwLCID, strDefault, FolderOf(doc.GetPathName()), QStringLiteral("RTF"),
        prodstr::Get(44) + QStringLiteral("|*.RTF||"), host);
    if (strPath.isEmpty()) {
        doc.FreeBuildOptions(pOptions);
        return false;
    }
    doc.WriteBuildOptions(pOptions);
    const CPaperQxOptions options = CPaperQxOptions::From(*pOptions);
    doc.FreeBuildOptions(pOptions);

    CPaperQxBuilder builder(doc, dwLCID, nMode, options, host.Measurer());
    const bool bOk = builder.BuildQx(strPath);
    doc.FreeTrans();
    return Finish(bOk, builder.ErrorString(), strPath, host);
}

bool CProductCommands::OnBuildWeb(CVekDoc& doc, DWORD dwLCID, CProductHost& host)
{
    if (!Validated(doc, dwLCID, BUILD_WEB, host))
        return false;
    // Of these products, only the web build requires that unsaved edits be saved first; Cancel
    // stops it before options are read.
    if (doc.IsModified() && !host.SaveModified(doc))
        return false;
    auto* pOptions = ReadOptions<CBuildWebItems>(doc, BUILD_WEB, dwLCID);
    if (!pOptions)
        return false;
    // The abbreviation is cut to two letters and the second is lowered: "ENU" becomes "En".
    QString strAbbrev = platform::locale::Abbreviation(dwLCID).left(2);
    if (strAbbrev.size() == 2)
        strAbbrev[1] = strAbbrev[1].toLower();
    QString strAdmin
        = platform::Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("Admin Path"));
    // An Admin Path that is only a root separator counts as unset, so the dialog is given an empty
    // folder unless the record stores one.
    if (strAdmin == QLatin1String("\\") || strAdmin == QLatin1String("/"))
        strAdmin.clear();
    const QString strPath = AskProductFile(*pOptions, &CBuildWebItems::Lang::strText, pOptions->m_strWord,
        BUILD_WEB, dwLCID, doc.GetFileTitle() + QLatin1Char(' ') + strAbbrev + QStringLiteral(" WBS"),
        strAdmin, QStringLiteral("SQL"), prodstr::Get(388) + QStringLiteral("|*.SQL||"), host);
    if (strPath.isEmpty()) {
        doc.FreeBuildOptions(pOptions);
        return false;
    }
    doc.WriteBuildOptions(pOptions);
    const CWebOptions options = CWebOptions::From(*pOptions, dwLCID);
    doc.FreeBuildOptions(pOptions);

    CSqlScriptBuilder builder(doc, dwLCID, options);
    const bool bOk = builder.Build(strPath);
    doc.FreeTrans();
    // A successful web build reports its path and, unlike the RTF products, does not offer to open
    // the file.
    if (!bOk) {
        host.ErrorBox(builder.ErrorString());
        return false;
    }
    host.InfoBox(prodstr::Get(391).arg(strPath));
    return true;
}

bool CProductCommands::OnUpdateBuildHist(CVekDoc& doc)
{
    // Change history needs undo information that is kept and something to undo; it ignores the
    // element count.
    return !doc.GetAlwaysDiscard() && doc.CanUndo();
}

bool CProductCommands::OnBuildHistory(CVekDoc& doc, CProductHost& host)
{
    if (!OnUpdateBuildHist(doc))
        return false;
    const QFileInfo spec(doc.GetPathName());
    const QString strProposed
        = QDir(spec.absolutePath())
              .filePath(doc.GetFileTitle() + QLatin1Char(' ') + prodstr::Get(117) + QStringLiteral(".RTF"));
    // The default host answers with an empty path, so without an override the command stops here.
    const QString strPath = host.AskSaveFile(
        strProposed, prodstr::Get(117) + QStringLiteral("|*.RTF||"), QStringLiteral(".RTF"));
    if (strPath.isEmpty())
        return false;
    // Change history skips validation and build options, and it is written in the user's default
    // language rather than dwLCID.
    CChangeHistoryBuilder builder(doc, platform::locale::UserDefaultLcid());
    const bool bOk = builder.Build(strPath);
    return Finish(bOk, builder.ErrorString(), strPath, host);
}
