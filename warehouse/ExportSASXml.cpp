// CExportSASXml: the data XML, the XML map, the value-label file and the FORMAT statement of a SAS XML
// export.
#include "warehouse/ExportSASXml.h"

#include "common/DateItem.h"
#include "common/ExclusionList.h"
#include "common/LabelHandler.h"
#include "common/TextPrep.h"
#include "common/VekIntData.h"
#include "common/VekNumValue.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/VersionText.h"
#include "platform/Locale.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString MonthAbbrev(int nMonth)
{
    static const char* const months[]
        = { "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC" };
    return nMonth >= 1 && nMonth <= 12 ? QString::fromLatin1(months[nMonth - 1]) : QString();
}

// "%ld" when whole, else the given format.
QString WholeOr(double d, int nDecimals)
{
    if (d == std::floor(d) && std::fabs(d) < 9.2e18)
        return QString::number(static_cast<qlonglong>(d));
    return nDecimals < 0 ? QString::asprintf("%f", d) : QString::number(d, 'f', nDecimals);
}

// At most 255 characters when longer than 256, without splitting a surrogate pair.
QString CutDescription(const QString& str)
{
    if (str.size() <= 256)
        return str;
    qsizetype n = 255;
    if (str[n - 1].isHighSurrogate())
        --n;
    return str.left(n);
}

QString Message(const char* format, const QString& arg)
{
    return QString::fromUtf8(format).arg(arg);
}

} // namespace

// The value-label file, finished but left unrenamed, so that it joins the
// export's other files in one commit.
class CSasXmlLabels : public CLabelHandlerForXML
{
public:
    using CLabelHandlerForXML::CLabelHandlerForXML;

    // The closing text of CLabelHandlerForXML::Close without its rename.
    bool Finish() { return m_pFile && (m_pFile->WriteText(QStringLiteral("</VEKFORMATS>")) || Fail()); }
    CExportFile* File() const { return m_pFile.get(); }
};

CExportSASXml::CExportSASXml(const CExportItems& items, UINT nCharSet, DWORD dwLCID)
    : CExportData(items)
    , m_nCharSet(nCharSet)
    , m_dwLCID(dwLCID)
    , m_strDataSet(items.m_strDataSetName.isEmpty() ? QString::fromLatin1(TEXT_EXPORT_DATASET)
                                                    : items.m_strDataSetName)
{
}

CExportSASXml::~CExportSASXml() = default;

QString CExportSASXml::BaseOf(const QString& strPath)
{
    const QFileInfo info(strPath);
    if (info.suffix().isEmpty())
        return strPath;
    return strPath.left(strPath.size() - info.suffix().size() - 1);
}

UINT CExportSASXml::Utf8Width(DWORD dwLCID)
{
    const QString strDay = platform::locale::ToQLocale(dwLCID).dayName(3, QLocale::LongFormat);
    const qsizetype nChars = strDay.toUcs4().size();
    if (nChars == 0)
        return 1;
    const double dPerChar = static_cast<double>(strDay.toUtf8().size()) / static_cast<double>(nChars);
    return dPerChar > 3 ? 4 : dPerChar > 2 ? 3 : dPerChar > 1 ? 2 : 1;
}

bool CExportSASXml::IsXmlName(const QString& strName)
{
    if (strName.isEmpty())
        return false;
    for (qsizetype i = 0; i < strName.size(); ++i) {
        const QChar ch = strName[i];
        const bool bStart = ch.isLetter() || ch == u'_' || ch.isSurrogate();
        const bool bInner
            = bStart || ch.isDigit() || ch == u'.' || ch == u'-' || ch.category() == QChar::Mark_NonSpacing;
        if (!(i == 0 ? bStart : bInner))
            return false;
    }
    return true;
}

bool CExportSASXml::Initialize()
{
    m_pLabels = std::make_unique<CSasXmlLabels>(m_nCharSet, true);
    return true;
}

bool CExportSASXml::CheckDictionary(CVekVersDict* pDict, const CExclusionList* pList)
{
    bool ok = true;
    ForEachExported(pDict, pList, [&](const CVekVar& var) {
        if (IsXmlName(var.m_strName))
            return true;
        m_strError = QStringLiteral("The variable name \"%1\" cannot be used as an XML element name, so the "
                                    "SAS XML files cannot be written.")
                         .arg(var.m_strName);
        ok = false;
        return false;
    });
    return ok;
}

bool CExportSASXml::Fail(CExportFile& file)
{
    m_strError = Message("Cannot create SAS XML file: %1", file.ErrorText());
    return false;
}

bool CExportSASXml::OpenFile(const QString& strPath)
{
    const QString strBase = BaseOf(strPath);
    QString strWhy;
    if (!m_Data.Create(strPath, &strWhy) || !m_Map.Create(strBase + QStringLiteral("_Map.XML"), &strWhy)) {
        m_Data.Discard();
        m_strError = Message("Cannot create SAS XML file: %1", strWhy);
        return false;
    }
    const QString strFmt = strBase + QStringLiteral("_Fmt.XML");
    if (!m_pLabels || !m_pLabels->Open(strFmt) || !m_pLabels->WriteHeader()) {
        m_strError = Message("Cannot create format labels file: %1", strFmt);
        return false;
    }
    const QString strSas = strBase + QStringLiteral(".SAS");
    if (!m_Program.Create(strSas, &strWhy)) {
        m_strError = Message("Cannot create format statement file: %1", strSas);
        return false;
    }
    const QString strHead = QStringLiteral("<?xml version=\"1.0\" ?>") + kCrLf
        + QStringLiteral("<!-- Generated by Vek Warehouse Manager v. ") + GetProgramVersionText()
        + QStringLiteral(" -->") + kCrLf;
    if (!m_Data.WriteBom() || !m_Data.WriteText(strHead + QStringLiteral("<VEKEXPORT>") + kCrLf))
        return Fail(m_Data);
    if (!m_Map.WriteBom()
        || !m_Map.WriteText(strHead + QStringLiteral("<SXLEMAP version = \"2.1\">") + kCrLf + kCrLf))
        return Fail(m_Map);
    if (!m_Program.WriteBom() || !m_Program.WriteText(QStringLiteral("FORMAT") + kCrLf))
        return Fail(m_Program);
    return true;
}

bool CExportSASXml::WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList)
{
    if (!m_Map.IsOpen()) {
        m_strError = QStringLiteral("XML file must be open to perform this function.");
        return false;
    }
    m_nUtf8Width = Utf8Width(m_dwLCID);
    if (!m_Map.WriteText(QStringLiteral("   <TABLE name=\"%1\">").arg(m_strDataSet) + kCrLf + kCrLf
            + QStringLiteral("      <TABLE-PATH syntax=\"XPath\">/VEKEXPORT/%1</TABLE-PATH>")
                  .arg(m_strDataSet)
            + kCrLf + kCrLf))
        return Fail(m_Map);
    bool ok = true;
    ForEachExported(pDict, pList, [&](const CVekVar& var) { return ok = PutVariable(var); });
    if (!ok)
        return false;
    if (!m_Map.WriteText(QStringLiteral("   </TABLE>") + kCrLf + kCrLf))
        return Fail(m_Map);
    return WriteFmtLabels(pDict, pList);
}

bool CExportSASXml::PutVariable(const CVekVar& var)
{
    QString str = QStringLiteral("      <COLUMN name=\"%1\">").arg(var.m_strName) + kCrLf
        + QStringLiteral("         <PATH syntax=\"XPath\">/VEKEXPORT/%1/%2</PATH>")
              .arg(m_strDataSet, var.m_strName)
        + kCrLf;
    QString strDesc = PlainText(var.m_strText11, m_nCharSet);
    if (m_Items.m_iOptions[0] != 0)
        strDesc = var.m_strText2 + QStringLiteral(": ") + strDesc;
    strDesc = CPrepareXML::EscapeSpecialChars(CutDescription(strDesc));
    if (!strDesc.isEmpty())
        str += QStringLiteral("         <DESCRIPTION>%1</DESCRIPTION>").arg(strDesc) + kCrLf;
    const auto element = [&](const char* tag, const QString& value) {
        str += QStringLiteral("         <%1>%2</%1>").arg(QLatin1String(tag), value) + kCrLf;
    };
    if (var.m_dwFlags & VARFLAG_TEXT) {
        element("TYPE", QStringLiteral("character"));
        element("DATATYPE", QStringLiteral("string"));
        element("LENGTH", QString::number(var.GetExportLength() * m_nUtf8Width));
    } else {
        element("TYPE", QStringLiteral("numeric"));
        if (var.IsDate())
            element("DATATYPE", QStringLiteral("date"));
        else if (var.IsTime())
            element("DATATYPE", QStringLiteral("time"));
        else if (var.m_nDecimals > 0 || var.m_nAutoKind == 7)
            element("DATATYPE", QStringLiteral("double"));
        else
            element("DATATYPE", QStringLiteral("integer"));
        if (var.IsDate()) {
            str += QStringLiteral("         <FORMAT width=\"9\">DATE</FORMAT>") + kCrLf;
            str += (var.GetPartCount() == 2
                           ? QStringLiteral("         <INFORMAT width=\"7\">MONYY</INFORMAT>")
                           : QStringLiteral("         <INFORMAT width=\"9\">DATE</INFORMAT>"))
                + kCrLf;
        }
    }
    str += QStringLiteral("      </COLUMN>") + kCrLf + kCrLf;
    return m_Map.WriteText(str) || Fail(m_Map);
}

bool CExportSASXml::WriteValues(CVekVersDict* pDict, const CExclusionList* pList)
{
    if (!m_Data.IsOpen()) {
        m_strError = QStringLiteral("XML file must be open to perform this function.");
        return false;
    }
    QString str = QStringLiteral("   <%1>").arg(m_strDataSet) + kCrLf;
    ForEachExported(pDict, pList, [&](const CVekVar& var) {
        str += QStringLiteral("      <%1>%2</%1>").arg(var.m_strName, ValueText(var)) + kCrLf;
        return true;
    });
    str += QStringLiteral("   </%1>").arg(m_strDataSet) + kCrLf;
    return m_Data.WriteText(str) || Fail(m_Data);
}

QString CExportSASXml::ValueText(const CVekVar& var) const
{
    const CVekValue* pValue = var.GetVarData();
    const bool bHasValue = pValue && pValue->IsValueSet() && !pValue->IsMissing();
    const bool bNumeric = (var.m_dwFlags & VARFLAG_TEXT) == 0;
    const QString strMissing = m_Items.m_iSpecialMode == EXPORT_SPECIAL_CODES
        ? m_Items.m_strCodes[EXPORT_MISSING]
        : QStringLiteral(".");
    if (!bHasValue)
        return bNumeric ? strMissing : QStringLiteral(".");
    if (!bNumeric) {
        if (var.IsFilePath())
            return CPrepareXML::EscapeSpecialChars(pValue->m_strDisp);
        return CPrepareXML::EscapeSpecialChars(PlainText(pValue->m_strDisp, m_nCharSet));
    }
    if (pValue->IsNumber()) {
        if (var.IsDate()) {
            CDateItem date;
            if (!date.SetDate(pValue->m_range.lMin))
                return QStringLiteral(".");
            return QString::asprintf("%02u", static_cast<unsigned>(date.GetDay()))
                + MonthAbbrev(date.GetMonth())
                + QString::asprintf("%04u", static_cast<unsigned>(date.GetYear()));
        }
        if (var.IsTime())
            return CPrepareXML::EscapeSpecialChars(pValue->m_strDisp);
        const double d = pValue->Bottom();
        if (var.m_nDecimals > 0)
            return QString::number(d, 'f', static_cast<int>(var.m_nDecimals));
        return WholeOr(d, -1);
    }
    if (pValue->IsSpecial() || (!var.IsDate() && !var.IsTime()))
        return RecodeNumeric(var);
    if (var.IsDate()) {
        const CVekVar* pSecond = var.GetPartCount() == 2 ? var.GetPart(1) : nullptr;
        const CVekValue* pSecondValue = pSecond ? pSecond->GetVarData() : nullptr;
        CDateItem date;
        if (pSecondValue && !pSecondValue->m_strDisp.isEmpty() && date.SetDate(pValue->m_range.lMin))
            return MonthAbbrev(date.GetMonth())
                + QString::asprintf("%04u", static_cast<unsigned>(date.GetYear()));
        return strMissing;
    }
    return CPrepareXML::EscapeSpecialChars(pValue->m_strDisp);
}

QString CExportSASXml::RecodeNumeric(const CVekVar& var) const
{
    const CVekValue* pValue = var.GetVarData();
    if (!pValue)
        return QStringLiteral(".");
    const int nMode = m_Items.m_iSpecialMode;
    if ((var.IsDate() || var.IsTime()) && nMode != EXPORT_SPECIAL_NOTHING && nMode != EXPORT_SPECIAL_CODES)
        return QStringLiteral(".");
    switch (nMode) {
    case EXPORT_SPECIAL_INTEGER:
        return QString::number(pValue->m_lData);
    case EXPORT_SPECIAL_BOTTOM:
        return QString::number(static_cast<qlonglong>(pValue->Bottom()));
    case EXPORT_SPECIAL_TOP:
        return QString::number(static_cast<qlonglong>(pValue->Top()));
    case EXPORT_SPECIAL_MIDDLE:
        return WholeOr((pValue->Bottom() + pValue->Top()) * 0.5, 2);
    case EXPORT_SPECIAL_CODES:
        return CPrepareXML::EscapeSpecialChars(m_Items.m_strCodes[ExportKindOf(pValue->m_wFlags)]);
    default:
        return QStringLiteral(".");
    }
}

bool CExportSASXml::WriteFmtLabels(CVekVersDict* pDict, const CExclusionList* pList)
{
    ForEachExported(pDict, pList, [&](const CVekVar& var) {
        if (var.m_iCombo >= 0)
            return true;
        const bool bAutomatic = (var.m_iType & VARTYPE_AUTOMATIC) != 0;
        if (!((var.IsDate() || var.IsTime()) && !bAutomatic))
            m_pLabels->AddCodeValues(&var, false, 0);
        for (int k = 0; k < var.GetPartCount(); ++k)
            if (const CVekVar* pPart = var.GetPart(k))
                m_pLabels->AddCodeValues(pPart, false, 0);
        return true;
    });
    if (!m_pLabels->WriteLabels()) {
        m_strError = Message("Cannot create format labels file: %1", m_pLabels->GetErrorMessage());
        return false;
    }
    QString str;
    for (const bool bText : { false, true }) {
        ForEachExported(pDict, pList, [&](const CVekVar& var) {
            if (((var.m_dwFlags & VARFLAG_TEXT) != 0) != bText)
                return true;
            const QString strLabel = m_pLabels->GetLabelName(var.GetIndex());
            if (!strLabel.isEmpty())
                str += QStringLiteral("   %1  %2.").arg(var.m_strName, strLabel) + kCrLf;
            return true;
        });
    }
    str += u';' + kCrLf;
    if (!m_Program.WriteText(str)) {
        m_strError = Message("Cannot create format statement file: %1", m_Program.Target());
        return false;
    }
    return true;
}

bool CExportSASXml::CloseFile()
{
    if (!m_Data.WriteText(QStringLiteral("</VEKEXPORT>") + kCrLf))
        return Fail(m_Data);
    if (!m_Map.WriteText(QStringLiteral("</SXLEMAP>") + kCrLf))
        return Fail(m_Map);
    if (!m_pLabels->Finish()) {
        m_strError = Message("Cannot create format labels file: %1", m_pLabels->GetErrorMessage());
        return false;
    }
    QString strWhy;
    QString strFailed;
    if (!CExportFile::CommitAll({ &m_Data, &m_Map, m_pLabels->File(), &m_Program }, &strWhy, &strFailed)) {
        if (strFailed == m_Program.Target())
            m_strError = Message("Cannot create format statement file: %1", strFailed);
        else if (m_pLabels->File() && strFailed == m_pLabels->File()->Target())
            m_strError = Message("Cannot create format labels file: %1", strWhy);
        else
            m_strError = Message("Cannot create SAS XML file: %1", strWhy);
        return false;
    }
    return true;
}
