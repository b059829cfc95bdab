// The window side of Build > Codebook and Build > Skip Report, installed into the document windows by the
// program.
#pragma once

#include "designer/products/ProductCommands.h"
#include "designer/products/ui/FontMetricsTwipsMeasurer.h"
#include "designer/shell/BuildCommands.h"

class CVekFrame;

// The designer's windows as the product commands see them: the save-build
// dialog, message boxes, the element list's selection and the desktop viewer.
// A specification that held no unsaved change when the command began keeps
// what the product wrote back (validation, the chosen folder and name) saved,
// as the interview builds do, through the builds' own host; a change of the
// user's is still asked about.
class CProductDialogHost : public CProductHost
{
public:
    explicit CProductDialogHost(CVekFrame* pFrame);
    CValidateDisplay* ValidateDisplay() override { return nullptr; }
    QString AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter) override;
    void ErrorBox(const QString& strText) override;
    void InfoBox(const QString& strText) override;
    bool AskYesNo(const QString& strText) override;
    // Through the desktop's handler for a local file, never a command line.
    void OpenFile(const QString& strPath) override;
    const ITwipsMeasurer& Measurer() override { return m_measurer; }
    void SelectedRows(UINT& nFirst, UINT& nLast) override;
    void ShowErrors(const CErrorList& errors) override;
    QString AskSaveFile(const QString& strPath, const QString& strFilter, const QString& strDefExt) override;
    bool SaveModified(CVekDoc& doc) override;
    void PassedValidation(CVekDoc& doc) override;
    // After the command: saves what it wrote back once the specification was
    // saved for it.
    void SaveWriteBacks();

private:
    CVekFrame* m_pFrame;
    CFontMetricsTwipsMeasurer m_measurer;
    // Holds the rule the interview builds follow for their write-backs.
    CBuildWindowHost m_saves;
    bool m_bCleanAtStart;
};

// Hands the product commands to every document window.
void InstallProductCommands();
