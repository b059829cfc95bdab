// CExportStata: the Stata export, a Stata 10 dataset (.dta format 114, low-high byte order) written directly.
#pragma once

#include "warehouse/ExportData.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CVekValue;
class CVekVar;

// Message numbers of the Stata export.
inline constexpr int IDS_STATA_CANNOT_CREATE = 340;
inline constexpr int IDS_STATA_NOT_OPEN = 341;

// Storage types of the type list.
inline constexpr std::uint8_t STATA_TYPE_DOUBLE = 255;
inline constexpr std::uint8_t STATA_TYPE_LONG = 253;
inline constexpr std::uint8_t STATA_MAX_STRING = 244;

// Stata's missing values: "." of a long and the bit pattern of "." of a double.
inline constexpr std::int32_t STATA_LONG_MISSING = 2147483621;
inline constexpr std::int32_t STATA_LONG_MAX = 2147483620;
inline constexpr std::int32_t STATA_LONG_MIN = -2147483647;
inline constexpr std::uint64_t STATA_DOUBLE_MISSING = 0x7FE0000000000000ULL;
// The most variables a format 114 dataset holds.
inline constexpr UINT STATA_MAX_VARS = 32767;
// A code list longer than this gets no value label.
inline constexpr UINT STATA_MAX_CODES = 1001;

// One value-label table candidate, built from one variable.
struct CFormatInfo
{
    bool bGroup = false; // the first part of a check-all or ranking group
    UINT nVar = 0; // index in the written list
    UINT nCodes = 0;
    int nParts = 0; // the group's part count
    std::vector<UINT> codes;
    std::vector<QString> labels;

    // The same codes and labels in the same order (labels compared case-sensitively).
    bool Matches(const CFormatInfo& other) const;
};

// One label entry of a table as it is written.
struct CValueLabel
{
    std::int32_t lValue = 0;
    QByteArray label; // in the export's code page; empty when it would pass 32000 bytes
};

// Writes export type 9. The file is made beside the target and put in place by
// CloseFile; its observation count is the number of records written, set when
// the file is closed, so interviews that could not be read are not promised in
// the header.
class CExportStata : public CExportData
{
public:
    // nCharSet: the standard version's character set (plain text of rich texts);
    // nCodePage: the code page of every text written (0, for a version whose texts
    // are Unicode: the ANSI code page of the version's language, UTF-8 for a
    // language that has none); dwLCID: the version's language, whose decimal
    // separator the number formats take.
    CExportStata(const CExportItems& items, UINT nCharSet, int nCodePage, DWORD dwLCID);
    ~CExportStata() override;

    bool Initialize() override;
    // Refuses more variables than a dataset holds, before any file is made.
    bool CheckDictionary(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool OpenFile(const QString& strPath) override;
    bool WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool WriteValues(CVekVersDict* pDict, const CExclusionList* pList) override;
    std::unique_ptr<CCaseMaker> NewCaseMaker(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool WriteCases(const CCaseRun& run) override;
    bool CloseFile() override;

    // A missing-value code typed in the options as a long: "." plus a letter is
    // that letter's missing value, any other code beginning with "." is ".",
    // anything else its number.
    static std::int32_t ToMissLong(const QString& strCode);
    // The same as a double's bit pattern.
    static std::uint64_t ToMissDouble(const QString& strCode);
    // The storage type (255, 253 or a string width) and display format of a variable.
    std::uint8_t StorageType(const CVekVar& var) const;
    QString DisplayFormat(const CVekVar& var) const;
    // "L_" and the rest lower-cased, or all upper-cased with the upper-case setting.
    QString CaseLabelName(const QString& strName) const;
    QString CaseVarName(const QString& strName) const;

    UINT GetObservationCount() const { return m_nObservations; }

private:
    class CStataFile;
    struct VarOut
    {
        UINT nIndex; // in the dictionary
        std::uint8_t nType;
        bool bDate;
        bool bTime;
        bool bFilePath;
        qsizetype nAt; // where its field begins in a record
        int iSecond; // a month and year: its second part's index in the dictionary; else -1
    };
    class CCaseMakerOf;

    bool Fail(const QString& strWhy);
    std::vector<UINT> WrittenVariables(CVekVersDict* pDict, const CExclusionList* pList) const;
    bool WriteHeader(CVekVersDict* pDict);
    bool WriteDescriptors(CVekVersDict* pDict);
    bool WriteVarLabels(CVekVersDict* pDict);
    bool WriteExpansionFields();
    bool WriteData(CVekVersDict* pDict);
    void SetFmtValues(CVekVersDict* pDict);
    bool WriteFmtLabels();
    QByteArray PutFormatLabel(const QString& strCasedName) const;
    // The text a label or variable label is written with.
    QString AsciiText(const QString& strRich) const;
    // At most nMax bytes of the text in the code page, cut between characters.
    QByteArray ToCodePage(const QString& strText, int nMax) const;
    // Writes one numeric field of a record at p from the variable's value in pValues.
    void PutNumeric(char* p, const VarOut& out, const CVekValue* pValue, CVekIntData* pValues) const;
    // Writes the record of the interview whose values are pValues at pRecord, from
    // the record alone: several threads may at once.
    void PutRecord(char* pRecord, CVekIntData* pValues) const;

    UINT m_nCharSet;
    int m_nCodePage;
    DWORD m_dwLCID;
    int m_nCharWidth = 1;
    UINT m_nVarCount = 0;
    UINT m_nObservations = 0;
    std::int32_t m_lBaseDate = 0;
    std::unique_ptr<CStataFile> m_pFile;
    std::vector<VarOut> m_vars;
    std::vector<QString> m_labelNames; // per written variable, final casing; empty: none
    std::vector<CFormatInfo> m_tables; // in table-list order
    std::array<std::int32_t, EXPORT_KINDS> m_lMissLong {};
    std::array<std::uint64_t, EXPORT_KINDS> m_qMissDouble {};
    std::array<bool, EXPORT_KINDS> m_bMissCode {}; // the code is one of Stata's missing values
    QByteArray m_record;
    qsizetype m_nRecordSize = 0;
};
