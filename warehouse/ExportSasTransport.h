// CExportSasTransport: the SAS transport file export, one data set of one observation per interview.
#pragma once

#include "warehouse/ExportData.h"
#include "warehouse/ExportSasFile.h"

#include <QDateTime>

#include <memory>

class CSasDict;

// Export type 3. The member is named after the export's file title; the file is
// put in place by CloseFile only, so a failed export leaves an earlier file.
class CExportSasTransport : public CExportData
{
public:
    // nCodePage: the export's code page (CWhExport::ExportCodePage).
    CExportSasTransport(const CExportItems& items, int nCodePage);
    ~CExportSasTransport() override;

    bool Initialize() override;
    // A name longer than 8 bytes or more than 9,999 variables is refused here.
    bool CheckDictionary(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool OpenFile(const QString& strPath) override;
    bool WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool WriteValues(CVekVersDict* pDict, const CExclusionList* pList) override;
    std::unique_ptr<CCaseMaker> NewCaseMaker(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool WriteCases(const CCaseRun& run) override;
    bool CloseFile() override;

    // Fixes the headers' time stamp (tests).
    void SetTime(const QDateTime& dt) { m_File.SetTime(dt); }
    const QString& DataSetName() const { return m_strDataSet; }

private:
    bool Dict(CVekVersDict* pDict);
    bool Fail();

    int m_nCodePage;
    int m_nVars = -1; // not counted yet
    CSasFile m_File;
    QString m_strTitle;
    QString m_strDataSet;
    std::unique_ptr<CSasDict> m_pDict;
};
