// CExportSasTransport: the header, the NAMESTRs and one observation per interview of a SAS transport file.
#include "warehouse/ExportSasTransport.h"

#include "common/VekVersDict.h"
#include "warehouse/ExportSasDict.h"

#include <QFileInfo>

CExportSasTransport::CExportSasTransport(const CExportItems& items, int nCodePage)
    : CExportData(items)
    , m_nCodePage(nCodePage)
{
}

CExportSasTransport::~CExportSasTransport() = default;

bool CExportSasTransport::Initialize()
{
    return true;
}

// Builds the SAS dictionary only on the first call with a non-null dictionary; later calls keep
// that first one, whatever pDict they pass. A null pDict fails with the general error text.
bool CExportSasTransport::Dict(CVekVersDict* pDict)
{
    if (!pDict) {
        m_strError = QStringLiteral("Cannot create SAS file.");
        return false;
    }
    if (!m_pDict)
        m_pDict = std::make_unique<CSasDict>(*pDict, m_Items, m_nCodePage);
    return true;
}

bool CExportSasTransport::CheckDictionary(CVekVersDict* pDict, const CExclusionList* pList)
{
    if (!Dict(pDict))
        return false;
    // A negative count means the dictionary was refused, and the CSasDict's own text says why.
    m_nVars = m_pDict->SasVars(pList);
    if (m_nVars < 0) {
        m_strError = m_pDict->ErrorText();
        return false;
    }
    return true;
}

// Used once the file is open. It adds the file's own reason, when it has one, and discards the
// file, so nothing is put in place at the target.
bool CExportSasTransport::Fail()
{
    m_strError = QStringLiteral("Cannot create SAS file.");
    const QString strWhy = m_File.ErrorText();
    if (!strWhy.isEmpty())
        m_strError += QStringLiteral("\n\n") + strWhy;
    m_File.Discard();
    return false;
}

bool CExportSasTransport::OpenFile(const QString& strPath)
{
    QString strWhy;
    if (!m_File.Create(strPath, &strWhy)) {
        m_strError = QStringLiteral("Cannot create SAS file.");
        if (!strWhy.isEmpty())
            m_strError += QStringLiteral("\n\n") + strWhy;
        return false;
    }
    // The base name without its last extension, e.g. "c:/out/survey.v2.xpt" gives "survey.v2".
    // WriteHeaders gets it as the data set's title.
    m_strTitle = QFileInfo(strPath).completeBaseName();
    return true;
}

bool CExportSasTransport::WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList)
{
    // An m_nVars of -1 means CheckDictionary has not run yet, so the variables are counted here
    // before the headers need the count.
    if (!Dict(pDict) || (m_nVars < 0 && !CheckDictionary(pDict, pList)))
        return false;
    if (!m_File.WriteHeaders(m_strTitle, static_cast<UINT>(m_nVars), &m_strDataSet)
        || !m_pDict->SasHeader(m_File, pList))
        return Fail();
    return true;
}

bool CExportSasTransport::WriteValues(CVekVersDict* pDict, const CExclusionList* pList)
{
    if (!Dict(pDict) || !m_pDict->SasValues(m_File, pList))
        return Fail();
    return true;
}

namespace {

// Observations made on a reading thread, their fields as the writer found them.
class CObservationMaker : public CCaseMaker
{
public:
    CObservationMaker(const CSasDict& dict, qsizetype nSize)
        : m_dict(dict)
        , m_nSize(nSize)
    {
    }

    // Each call appends one fixed-size observation to the run's bytes and lays its fields out in
    // place there.
    void Make(CVekIntData& values, CCaseRun& run) override
    {
        const qsizetype nAt = run.bytes.size();
        run.bytes.resize(nAt + m_nSize);
        m_dict.PutObservation(run.bytes.data() + nAt, &values);
        ++run.nCases;
    }

private:
    const CSasDict& m_dict;
    const qsizetype m_nSize;
};

} // namespace

std::unique_ptr<CCaseMaker> CExportSasTransport::NewCaseMaker(
    CVekVersDict* pDict, const CExclusionList* pList)
{
    if (!Dict(pDict))
        return nullptr;
    // The maker holds a reference to m_pDict, so this export must outlive every maker it hands
    // out.
    return std::make_unique<CObservationMaker>(*m_pDict, m_pDict->ObservationSize(pList));
}

bool CExportSasTransport::WriteCases(const CCaseRun& run)
{
    if (!m_File.Put(run.bytes))
        return Fail();
    return true;
}

bool CExportSasTransport::CloseFile()
{
    QString strWhy;
    // The last record is filled out to full length before the temporary file is renamed over the
    // target.
    if (!m_File.PadRecord())
        return Fail();
    if (!m_File.Commit(&strWhy)) {
        m_strError = QStringLiteral("Cannot create SAS file.\n\n") + strWhy;
        return false;
    }
    return true;
}
