// CProductCommands: Build > Codebook and Build > Skip Report, from validation to opening the product, and the
// host interface they reach the windows through.
#pragma once

#include "designer/products/TwipsMeasurer.h"
#include "platform/Types.h"

#include <QString>

class CBuildItems;
class CErrorList;
class CValidateDisplay;
class CVekDoc;

// What the product commands ask of the designer's windows. Tests answer with
// their own implementation.
class CProductHost
{
public:
    virtual ~CProductHost() = default;
    // The display validation shows its progress and list through; may be null.
    virtual CValidateDisplay* ValidateDisplay() = 0;
    // The save-build dialog: the chosen path, or empty when cancelled.
    virtual QString AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter)
        = 0;
    virtual void ErrorBox(const QString& strText) = 0;
    // A message that reports success.
    virtual void InfoBox(const QString& strText) { ErrorBox(strText); }
    virtual bool AskYesNo(const QString& strText) = 0;
    // Hands the file to the desktop's viewer for its type.
    virtual void OpenFile(const QString& strPath) = 0;
    virtual const ITwipsMeasurer& Measurer() = 0;
    // The highlighted rows, for a section-scoped report.
    virtual void SelectedRows(UINT& nFirst, UINT& nLast) = 0;
    // Shows what validation found beside the element list.
    virtual void ShowErrors(const CErrorList& errors) { (void)errors; }
    // A plain save dialog (overwrite prompt, path must exist): the chosen path,
    // or empty when cancelled.
    virtual QString AskSaveFile(const QString& strPath, const QString& strFilter, const QString& strDefExt)
    {
        (void)strPath;
        (void)strFilter;
        (void)strDefExt;
        return QString();
    }
    // The document's save prompt before a product that needs it saved: false on Cancel.
    virtual bool SaveModified(CVekDoc& doc);
    // Validation let the product go on. The windows keep what validation wrote
    // back into a specification that held no change of the user's; the default
    // leaves the document as it is.
    virtual void PassedValidation(CVekDoc& doc) { (void)doc; }
};

class CProductCommands
{
public:
    static constexpr UINT ID_BUILD_CODEBOOK = 32865;
    static constexpr UINT ID_BUILD_SKIP_REPORT = 32914;
    static constexpr UINT ID_BUILD_QX = 32776;
    static constexpr UINT ID_BUILD_SELF = 32874;
    static constexpr UINT ID_BUILD_WEB = 32892;
    static constexpr UINT ID_BUILD_HISTORY = 32875;

    static bool Handles(UINT nID)
    {
        return nID == ID_BUILD_CODEBOOK || nID == ID_BUILD_SKIP_REPORT || nID == ID_BUILD_QX
            || nID == ID_BUILD_SELF || nID == ID_BUILD_WEB || nID == ID_BUILD_HISTORY;
    }
    // Whether the command is enabled for the document.
    static bool IsEnabled(UINT nID, CVekDoc& doc);
    // Runs the command; false when it stopped before a product was written.
    static bool OnCommand(UINT nID, CVekDoc& doc, DWORD dwLCID, CProductHost& host);
    static bool OnBuildCB(CVekDoc& doc, DWORD dwLCID, CProductHost& host);
    static bool OnBuildSkipReport(CVekDoc& doc, DWORD dwLCID, CProductHost& host);
    // The paper questionnaire: nMode 1 interviewer, 2 self-administered.
    static bool OnBuildQx(CVekDoc& doc, DWORD dwLCID, UINT nMode, CProductHost& host);
    // Build > Web Application: the SQL script of the web build.
    static bool OnBuildWeb(CVekDoc& doc, DWORD dwLCID, CProductHost& host);
    // Build > Change History: the undo log as an RTF table.
    static bool OnBuildHistory(CVekDoc& doc, CProductHost& host);
    // Enabled while the document keeps its undo information and has something to undo.
    static bool OnUpdateBuildHist(CVekDoc& doc);

private:
    // Validation as the gate of a product: errors stop, warnings ask.
    static bool Validated(CVekDoc& doc, DWORD dwLCID, UINT nMode, CProductHost& host);
};
