// CExportSPSS: the SPSS system-file export (.SAV, "SPSS 6.1" and "SPSS 17.0"), written through the spssio
// service.
#pragma once

#include "common/ExportFile.h"
#include "platform/SpssIo.h"
#include "warehouse/ExportData.h"

#include <QByteArray>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class CVekValue;
class CVekVar;

// Message numbers of the SPSS export.
inline constexpr int IDS_SPSS_CANNOT_CREATE = 191;
inline constexpr int IDS_SPSS_CANNOT_WRITE = 192;
inline constexpr int IDS_SPSS_NAME_TOO_LONG = 209;
inline constexpr int IDS_SPSS_VARIABLE = 224;
inline constexpr int IDS_SPSS_CANNOT_CLOSE = 326;

// Both flavours write the same system-file layout (ReadStat's, texts in UTF-8);
// "SPSS 6.1" keeps that release's limits: 8-character names (refused before any
// file is made), 120-byte variable labels, 60-byte value labels, 255-byte strings.
// A string variable is as wide as its declared width in the language's characters
// or its longest text in bytes, whichever is more, up to the flavour's limit; a text
// past the limit is shortened at a character boundary and named in the notes.
// The file is written to a temporary file beside the target and put in place by
// CloseFile only, so a failed export leaves an earlier file as it was.
class CExportSPSS : public CExportData
{
public:
    // nType: EXPORT_SPSS61 or EXPORT_SPSS17; nCharSet and dwLCID: the standard
    // version's character set and language.
    CExportSPSS(const CExportItems& items, UINT nType, int nCharSet, DWORD dwLCID);
    ~CExportSPSS() override;

    bool Initialize() override;
    bool CheckDictionary(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool NeedsRowCount() const override { return true; }
    void SetRowCount(UINT nRows) override { m_nRows = nRows; }
    void MeasureRow(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool OpenFile(const QString& strPath) override;
    bool WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool WriteValues(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool SpoolRow(CVekVersDict* pDict, const CExclusionList* pList, QByteArray& row) override;
    std::unique_ptr<CCaseMaker> NewCaseMaker(CVekVersDict* pDict, const CExclusionList* pList) override;
    void MeasureCases(const CCaseRun& run) override;
    bool WriteSpooled(
        CVekVersDict* pDict, const CExclusionList* pList, const char* pRow, qsizetype nBytes) override;
    bool BeginStream(CVekVersDict* pDict, const CExclusionList* pList, UINT nExpected) override;
    bool StreamCases(const CCaseRun& run) override;
    bool FinishStream(UINT nRows) override;
    bool CloseFile() override;
    QString GetNotes() const override;

    // Byte limits of the flavour.
    int VarLabelLimit() const { return m_b61 ? 120 : 256; }
    int ValueLabelLimit() const { return m_b61 ? 60 : 120; }
    int StringLimit() const { return m_b61 ? 255 : 32767; }

    // SPSS keeps dates as seconds since 14 October 1582 and times as seconds.
    static double SpssDate(int nYear, int nMonth, int nDay);
    static double SpssTime(int nHour, int nMinute, int nSecond);
    // The UTF-8 bytes of the text, at most nBytes, never ending inside a character.
    static QByteArray CutUtf8(const QString& strText, int nBytes);

    // The print and write format of a variable ("F8.2", "DATE11", "A20", ...).
    QString FormatOf(const CVekVar& var) const;
    // The columns a numeric variable's values can need: each end of its allowed
    // range, its codes and the special values the recode mode writes, each with
    // its sign and its decimals.
    int NumberWidth(const CVekVar& var) const;
    // The string width of a text variable: its declared width in bytes of the
    // language's characters, or the most bytes a text measured for it needs.
    int StringWidth(const CVekVar& var) const;
    // The discrete missing values a numeric variable gets (at most three) and,
    // when the special codes make one more, the code left out.
    struct Missing
    {
        std::vector<double> values;
        bool bRange = false; // values holds the range's low and high end
        bool bDropped = false;
        double dDropped = 0.0;
    };
    Missing MissingOf(const CVekVar& var) const;
    // The value of a numeric variable in the bound interview; NaN for system missing.
    double NumericValue(const CVekVar& var) const;
    // The text of a text variable in the bound interview, whole.
    QByteArray TextBytes(const CVekVar& var) const;
    // The same cut to its width; *pbShortened tells whether it had to be.
    QByteArray TextValue(const CVekVar& var, bool* pbShortened = nullptr) const;
    QByteArray FitText(QByteArray bytes, const CVekVar& var, bool* pbShortened) const;

private:
    // What writing a case needs to know of an exported variable, in the file's order.
    struct Column
    {
        UINT nIndex = 0; // in the dictionary
        bool bText = false;
        bool bDate = false;
        bool bTime = false;
        bool bTwoPartDate = false;
        bool bFilePath = false;
        int iSecond = -1; // a month and year: its second part's index in the dictionary
        int iVar = -1; // the file's variable, once the dictionary is written
        int nWidth = 0; // a text's width, once the dictionary is written
        // Where the variable lies in a case of the file, once the first case is begun.
        std::size_t nOffset = 0;
        std::size_t nBytes = 0;
    };
    // The exported variables, found once for the subset.
    std::vector<Column>& Columns(CVekVersDict* pDict, const CExclusionList* pList);
    // Days already put on SPSS's calendar, by the day's low bits: the same days
    // come back interview after interview, and the calendar costs more than the case.
    struct KnownDay
    {
        LONG lDay = 0;
        double dValue = 0;
        bool bKnown = false;
    };
    using KnownDays = std::vector<KnownDay>;
    static double DayValue(KnownDays& days, LONG lDay);
    // The value of a numeric variable from its value record; secondValue() gives
    // the second part's value of a month and year.
    template <typename SecondFn>
    double NumberOf(
        const CVekValue* pValue, bool bDate, bool bTime, KnownDays& days, SecondFn secondValue) const;
    // Appends the case of the interview whose record is pData as SpoolRow keeps
    // it, raising needed (by dictionary index) to the bytes its texts need. Reads
    // nothing but the record and what the writer set before the first case.
    void PutCase(const std::vector<Column>& columns, CVekIntData* pData, KnownDays& days, QByteArray& row,
        std::vector<int>& needed, CCaseRun* pLaid = nullptr) const;
    // Leaves the file written while counting and puts the writer back where
    // OpenFile found it: the cases are then counted again and written anew.
    void DropStream();
    class CCaseMakerOf;
    // Finds where each column lies in a case of the file, as the library lays the
    // cases out, and sizes the case; false when the columns do not tile it.
    bool LayOutCase(std::vector<Column>& columns);
    // A text that is not plain ASCII, as its variable is written.
    QByteArray ConvertedText(const QString& strDisp, bool bFilePath) const;
    bool PutVariable(const CVekVar& var);
    QByteArray Label(const QString& strPlain, int nLimit) const;
    bool Fail(int nMessage, const QString& strText);

    // The texts of one variable that had to be shortened.
    struct Shortened
    {
        QString strName;
        UINT nCount = 0;
        QStringList ids; // the first few interviews
    };
    void NoteShortened(const CVekVar& var, const QString& strId);

    bool m_b61;
    int m_nCharSet;
    int m_nUtf8Width = 1;
    UINT m_nRows = 0;
    UINT m_nCase = 0; // cases written so far
    std::vector<int> m_needed; // the most bytes a text needs, by dictionary index
    mutable KnownDays m_days; // the writer's own thread's
    std::map<UINT, Shortened> m_shortened; // by dictionary index
    std::unique_ptr<platform::spssio::Writer> m_pWriter;
    std::vector<int> m_vars; // the file's variable by dictionary index; -1 when not exported
    std::vector<Column> m_columns;
    // A kept case laid out in the file's layout; empty until the first is.
    std::vector<char> m_case;
    bool m_bCaseLaidOut = false;
    // Writing while counting: the dictionary it began with, the cases it expects,
    // and whether the file is still being written so.
    CVekVersDict* m_pStreamDict = nullptr;
    UINT m_nStreamRows = 0;
    bool m_bStreaming = false;
    bool m_bRowBegun = false; // the library's first case begun before its bytes are known
    const CExclusionList* m_pColumnsList = nullptr;
    bool m_bColumns = false;
    CExportFile m_File;
    bool m_bFileFailed = false;
    QStringList m_notes;
};
