// CExportSASXml: the SAS XML export, four UTF-16LE files (data, XML map, value labels, FORMAT statement).
#pragma once

#include "common/ExportFile.h"
#include "warehouse/ExportData.h"

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

class CSasXmlLabels;
class CVekValue;
class CVekVar;

// Message numbers of the SAS XML export.
inline constexpr int IDS_SASXML_CANNOT_CREATE = 199;
inline constexpr int IDS_SASXML_NOT_OPEN = 200;
inline constexpr int IDS_SASXML_CANNOT_LABELS = 201;
inline constexpr int IDS_SASXML_CANNOT_FORMAT = 202;
inline constexpr int IDS_SASXML_DETAILS = 203;

// Writes the chosen path (data), base + "_Map.XML" (the XML map), base +
// "_Fmt.XML" (value labels) and base + ".SAS" (FORMAT statement), where the base is
// the path without its extension. Each file begins with FF FE, lines end with
// CR LF. Numbers are written in the C locale and dates with English month
// abbreviations, since SAS's DATE informat reads no other. All four files are put
// in place together by CloseFile, once every one is complete: when one of them
// cannot be written or replaced, none of the earlier files changes.
class CExportSASXml : public CExportData
{
public:
    // nCharSet: the standard version's character set; dwLCID its language.
    CExportSASXml(const CExportItems& items, UINT nCharSet, DWORD dwLCID);
    ~CExportSASXml() override;

    bool Initialize() override;
    // Refuses a variable whose name cannot name an XML element, before any file is made.
    bool CheckDictionary(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool OpenFile(const QString& strPath) override;
    bool WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool WriteValues(CVekVersDict* pDict, const CExclusionList* pList) override;
    // Each interview's element is made on the thread that read it, its units laid
    // out in the run as the data file holds them.
    std::unique_ptr<CCaseMaker> NewCaseMaker(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool WriteCases(const CCaseRun& run) override;
    // The tags of an element and a unit for each value: about 2 KB for 50 variables.
    qsizetype CaseBytes() const override;
    bool CloseFile() override;

    // The other three files' names for a data file path.
    static QString BaseOf(const QString& strPath);
    // Bytes per character a UTF-8 text of the language needs, 1 to 4.
    static UINT Utf8Width(DWORD dwLCID);
    static bool IsXmlName(const QString& strName);

    // The text of a value (a data element's content) and of a special value.
    QString ValueText(const CVekVar& var) const;
    QString RecodeNumeric(const CVekVar& var) const;

private:
    class CCaseMakerOf;
    class CUnits;
    // What writing a variable's element needs, taken from the dictionary once, so
    // that elements are made on any thread without the dictionary bound.
    struct Column
    {
        UINT nIndex = 0;
        int iSecond = -1; // a two-part date's second part, whose text says the month is known
        bool bText = false;
        bool bFilePath = false;
        bool bDate = false;
        bool bTime = false;
        UINT nDecimals = 0;
        std::u16string strOpen; // "      <NAME>"
        std::u16string strClose; // "</NAME>" CR LF
        std::u16string strAfter; // the closing tag, then the next column's opening tag or the element's end
    };
    static Column ColumnOf(const CVekVar& var);
    // The columns of the exported variables, made on the first call.
    void MakeColumns(CVekVersDict* pDict, const CExclusionList* pList);
    // Appends the element of the interview whose record is pValues to out, as UTF-16 units.
    void PutCase(CVekIntData* pValues, QByteArray& out) const;
    // Appends the text of a value (pSecond: the second part's value of a two-part date).
    void PutValue(const Column& column, const CVekValue* pValue, const CVekValue* pSecond, CUnits& out) const;
    QString ValueText(const Column& column, const CVekValue* pValue, const CVekValue* pSecond) const;
    QString RecodeNumeric(const Column& column, const CVekValue* pValue) const;
    bool PutVariable(const CVekVar& var);
    bool WriteFmtLabels(CVekVersDict* pDict, const CExclusionList* pList);
    bool Fail(CExportFile& file);

    UINT m_nCharSet;
    DWORD m_dwLCID;
    UINT m_nUtf8Width = 1;
    QString m_strDataSet;
    CExportFile m_Data;
    CExportFile m_Map;
    CExportFile m_Program;
    std::unique_ptr<CSasXmlLabels> m_pLabels;
    std::vector<Column> m_columns;
    bool m_bColumns = false;
    std::u16string m_strCaseOpen; // "   <DATASET>" CR LF
    std::u16string m_strCaseClose; // "   </DATASET>" CR LF
    std::u16string m_strCaseStart; // the element's start and the first column's opening tag
    std::u16string m_strMissing; // a numeric variable's text without a value
    QByteArray m_case; // one element's units, written by WriteValues
};
