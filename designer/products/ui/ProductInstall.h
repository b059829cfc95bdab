// The window side of Build > Codebook and Build > Skip Report, installed into the document windows by the
// program.
#pragma once

#include "designer/products/ProductCommands.h"
#include "designer/products/ui/FontMetricsTwipsMeasurer.h"

class CVekFrame;

// The designer's windows as the product commands see them: the save-build
// dialog, message boxes, the element list's selection and the desktop viewer.
class CProductDialogHost : public CProductHost
{
public:
    explicit CProductDialogHost(CVekFrame* pFrame)
        : m_pFrame(pFrame)
    {
    }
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

private:
    CVekFrame* m_pFrame;
    CFontMetricsTwipsMeasurer m_measurer;
};

// Hands the product commands to every document window.
void InstallProductCommands();
