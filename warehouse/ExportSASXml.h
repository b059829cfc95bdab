// CExportSASXml: the SAS XML export, four UTF-16LE files (data, XML map, value labels, FORMAT statement).
#pragma once

#include "common/ExportFile.h"
#include "warehouse/ExportData.h"

#include <memory>

class CSasXmlLabels;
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
};
