// The warehouse's export formats, the protocol every format writer follows (CExportData) and the option
// checks.
#pragma once

#include "common/ExclusionList.h"
#include "common/ExportItems.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

// Export types as the warehouse stores them.
enum ExportType : UINT {
    EXPORT_SPSS61 = 1,
    EXPORT_SAS_FORMATS = 2,
    EXPORT_SAS_XPORT = 3,
    EXPORT_ACCESS_RELATIONAL = 4,
    EXPORT_ACCESS_FLAT = 5,
    EXPORT_COMMENTS = 6,
    EXPORT_TEXT = 7,
    EXPORT_SPSS17 = 8,
    EXPORT_STATA = 9,
    EXPORT_SAS_XML = 10
};

struct ExportTypeInfo
{
    UINT nType;
    const char* filter; // the save dialog's entry
    const char* extension;
};

// The save dialog's entries in their order; the position is not the type.
const std::array<ExportTypeInfo, 10>& ExportTypes();
// The type of the entry at nFilter (0-based); the default type past the list.
UINT ExportTypeOfFilter(int nFilter);
// The entry of a type; the first entry for an unknown type.
int ExportFilterOfType(UINT nType);
QString ExportExtension(UINT nType);
// Types 2 and 6 take neither a subset nor options.
bool ExportTakesOptions(UINT nType);

// A variable's label as the statistics formats write it: plain text in the
// version's character set, after the question number and ": " when asked.
QString ExportVarLabel(const CVekVar& var, UINT nCharSet, bool bQuestionNumber);

// A time span: its value is a count of its own unit.
inline bool IsTimeSpan(const CVekVar& var)
{
    return (var.m_iType & VARTYPE_COUNTED) != 0 && !var.IsDate() && !var.IsTime();
}

// The decimals the statistics formats show a numeric variable's values with: its
// own, or, for a time span whose parts it counts in a unit they do not divide (2
// years 7 months are 2.583333 years), as many as a fraction of its unit needs to
// be told from its neighbours (EXPORT_SPAN_DECIMALS); a format of none would show
// the months rounded into the years.
inline constexpr UINT EXPORT_SPAN_DECIMALS = 6;
UINT ExportDecimals(const CVekVar& var);

// A run of cases made on a reading thread, handed to the writer in order.
struct CCaseRun
{
    QByteArray bytes; // the cases one after another, as the writer takes them
    UINT nCases = 0;
    // By dictionary index: the most bytes a text of the run needs (a format that
    // sizes its columns by its texts); the maker sizes it.
    std::vector<int> widths;
    // A format that writes its cases while it counts them: the same cases laid
    // out as its file holds them, and whether every one of them fitted that layout.
    QByteArray laid;
    bool bLaidWhole = true;
    void Reset()
    {
        bytes.resize(0);
        nCases = 0;
        std::fill(widths.begin(), widths.end(), 0);
        laid.resize(0);
        bLaidWhole = true;
    }
};

// Makes a case's bytes from an interview's record alone: no dictionary is bound
// while it works, so several work at once, one on each reading thread, and the
// writer's own thread only appends what they made.
class CCaseMaker
{
public:
    virtual ~CCaseMaker() = default;
    // Appends the case of the interview whose record is values to run.
    virtual void Make(CVekIntData& values, CCaseRun& run) = 0;
};

// The common part of the format writers. The driver calls Initialize, OpenFile,
// WriteDictionary, WriteValues for each interview bound to the dictionary, then
// CloseFile; a step that fails leaves its reason in GetErrorMessage and ends the
// export, and the writer's files are then removed with the writer. Nothing is put
// under the chosen names before CloseFile succeeds.
class CExportData
{
public:
    explicit CExportData(const CExportItems& items)
        : m_Items(items)
    {
    }
    virtual ~CExportData() = default;
    CExportData(const CExportData&) = delete;
    CExportData& operator=(const CExportData&) = delete;

    virtual bool Initialize() = 0;
    // A dictionary the format cannot carry is refused here, before any file is made.
    virtual bool CheckDictionary(CVekVersDict* pDict, const CExclusionList* pList)
    {
        (void)pDict;
        (void)pList;
        return true;
    }
    // A format that states its number of cases before the first case says so; the
    // driver then counts the interviews that load and passes the count before OpenFile.
    virtual bool NeedsRowCount() const { return false; }
    virtual void SetRowCount(UINT nRows) { (void)nRows; }
    // While counting, the driver hands over each interview bound to the dictionary,
    // so a format that sizes its columns by the values it will write can learn them.
    virtual void MeasureRow(CVekVersDict* pDict, const CExclusionList* pList)
    {
        (void)pDict;
        (void)pList;
    }
    // A format that counts its cases first may keep, while counting, what each case
    // writes (appended to row) and write it from there afterwards, instead of the
    // interviews being read a second time. False from SpoolRow: the format keeps
    // nothing, and the driver reads the interviews again for WriteValues.
    virtual bool SpoolRow(CVekVersDict* pDict, const CExclusionList* pList, QByteArray& row)
    {
        (void)pDict;
        (void)pList;
        (void)row;
        return false;
    }
    // A format that counts its cases first may also write them while it counts, in
    // the layout its file has when every case fits what the dictionary declares:
    // BeginStream after OpenFile, with the number of cases the driver expects (its
    // makers, asked after it, lay each case out in run.laid as well), StreamCases
    // for each run in order, and FinishStream with the count. FinishStream true: the
    // file is whole and only CloseFile is left. False from any of them: the writer
    // is back where OpenFile found it, and the driver counts the cases again and
    // writes them the usual way.
    virtual bool BeginStream(CVekVersDict* pDict, const CExclusionList* pList, UINT nExpected)
    {
        (void)pDict;
        (void)pList;
        (void)nExpected;
        return false;
    }
    virtual bool StreamCases(const CCaseRun& run)
    {
        (void)run;
        return false;
    }
    virtual bool FinishStream(UINT nRows)
    {
        (void)nRows;
        return false;
    }
    // Writes one case kept by SpoolRow (its nBytes at pRow), in place of WriteValues.
    virtual bool WriteSpooled(
        CVekVersDict* pDict, const CExclusionList* pList, const char* pRow, qsizetype nBytes)
    {
        (void)pDict;
        (void)pList;
        (void)pRow;
        (void)nBytes;
        return false;
    }
    // A writer that can make a case from the interview's record alone gives a
    // maker for each thread that reads, asked on the writer's thread and used on
    // one thread at a time; null: each case is written from the bound dictionary.
    // A format that counts its cases first is asked after CheckDictionary and
    // makes them as SpoolRow keeps them; any other is asked after WriteDictionary
    // and makes them as WriteCases writes them. The writer outlives its makers.
    virtual std::unique_ptr<CCaseMaker> NewCaseMaker(CVekVersDict* pDict, const CExclusionList* pList)
    {
        (void)pDict;
        (void)pList;
        return nullptr;
    }
    // Bytes a case its makers make takes at the least (0: unknown, or a few
    // hundred), asked after NewCaseMaker. The cases made on the reading threads
    // wait in runs, two for each thread, until the writer takes them in order: a
    // format of large cases has its runs cut short, so that what waits stays
    // within a few megabytes and is still in the cache when it is written.
    virtual qsizetype CaseBytes() const { return 0; }
    // While counting, what a run of cases measured (in place of MeasureRow for each).
    virtual void MeasureCases(const CCaseRun& run) { (void)run; }
    // Writes a run of cases its makers made, in place of WriteValues for each.
    virtual bool WriteCases(const CCaseRun& run)
    {
        (void)run;
        return false;
    }
    virtual bool OpenFile(const QString& strPath) = 0;
    virtual bool WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList) = 0;
    virtual bool WriteValues(CVekVersDict* pDict, const CExclusionList* pList) = 0;
    virtual bool CloseFile() = 0;

    const QString& GetErrorMessage() const { return m_strError; }
    // What a finished export had to change, for the end of the report; empty when nothing.
    virtual QString GetNotes() const { return {}; }

protected:
    CExportItems m_Items;
    QString m_strError;
};

// Calls fn(var) for each variable an export carries (present, with a flag word,
// not left out by the list), in dictionary order; stops when fn returns false.
template <typename Fn> bool ForEachExported(CVekVersDict* pDict, const CExclusionList* pList, Fn fn)
{
    for (UINT i = 0; i < pDict->GetVarCount(); ++i) {
        CVekVar* pVar = pDict->GetVarInfo(i);
        if (!pVar || pVar->m_dwFlags == 0 || (pList && pList->Exclude(static_cast<int>(i)) != 0))
            continue;
        if (!fn(*pVar))
            return false;
    }
    return true;
}

// ---- option checks ----
// The result of a check: 0 accepted; otherwise the message number and its text.
struct ExportCheck
{
    int nMessage = 0;
    QString strText;
    bool Ok() const { return nMessage == 0; }
};

// Message numbers of the checks.
inline constexpr int IDS_EXPORT_REQUIRED = 23360;
inline constexpr int IDS_EXPORT_STATA_CODES = 23361;
inline constexpr int IDS_EXPORT_NUMBER_RANGE = 23362;
inline constexpr int IDS_EXPORT_SASXML_CODES = 207;
inline constexpr int IDS_EXPORT_DSN_SPACES = 357;
inline constexpr int IDS_EXPORT_DSN_START = 362;
inline constexpr int IDS_EXPORT_DSN_LENGTH = 363;
inline constexpr int IDS_EXPORT_DSN_RESERVED = 364;

// A SAS missing code of the special value nKind: trimmed in place; "." or "."
// with "_" or a letter sets the letter; any other text not beginning with "."
// is replaced by the numeric code of that kind ("%d") and sets no letter (0).
ExportCheck DDV_SpecSAS(QString& strCode, QChar& chLetter, LONG lNumericCode);
// A Stata missing code: ".", ".a" to ".z", or a whole number in the 32-bit range.
ExportCheck DDV_StataCode(QString& strCode);
// A SAS XML missing code: ".", "._" or ".A" to ".Z".
ExportCheck DDV_SasXmlCode(QString& strCode);
// A SAS data-set name: 1 to 32 letters, digits and underscores, beginning with a
// letter or underscore but not with "xml", and none of SAS's reserved names.
ExportCheck DDV_SasDataSetName(QString& strName);
// A numeric code typed in an option dialog: a whole number in the 32-bit range.
ExportCheck DDV_ExportNumber(const QString& strText, LONG& lValue);

// The settings' stored form, to tell whether an option dialog changed anything.
QByteArray PackExportItems(const CExportItems& items);

// Appends a text of printable ASCII characters without markup (no brace, no
// backslash) as its own bytes, cut or padded with cPad to nLength: such a text is
// its own plain text, has no comparison sign to spell out, and a one-byte code
// page or UTF-8 writes each character as itself. False, with nothing appended,
// for any other text.
bool AppendPlainAscii(QByteArray& out, const QString& strText, int nLength, char cPad);
// The same written into the nLength bytes at d; on false those bytes are
// undefined (the caller writes the field another way), and no byte past them is
// touched.
bool PutPlainAscii(char* d, const QString& strText, int nLength, char cPad);
// Whether the n UTF-16 units at p are printable ASCII without markup; with
// bControls, control characters (0 to 0x1F and 0x7F) pass as well.
bool IsPlainAscii(const char16_t* p, qsizetype n, bool bControls);
// The same, writing the first nTake (at most n) units as their bytes to d while it
// looks; on false d's nTake bytes are undefined.
bool NarrowPlainAscii(char* d, const char16_t* p, qsizetype n, qsizetype nTake, bool bControls);

// A value's number, the bottom of its range: a whole number, most answers, is its
// count as it stands, which dividing by one would give.
inline double BottomOf(const CVekValue& value)
{
    return value.m_range.lDiv == 1 ? static_cast<double>(value.m_range.lMin) : value.Bottom();
}

// The bound interview's value of the variable at nIndex, as the variable finds it
// (null when it has none); a value the record holds is answered without a call.
inline const CVekValue* BoundValue(CVekIntData* pValues, UINT nIndex)
{
    return pValues ? pValues->GetVarData(nIndex) : nullptr;
}
