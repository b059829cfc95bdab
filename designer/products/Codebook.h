// CCodebookBuilder: the RTF codebook of a specification, and the options that shape it.
#pragma once

#include "designer/products/CodebookHelper.h"
#include "designer/products/ProductWalk.h"
#include "designer/products/TwipsMeasurer.h"
#include "platform/Types.h"

#include <QDate>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class CBuildCodebookItems;
class CDataItems;
class COptsItems;
class CRespItems;
class CRespPatternItems;
class CRespRankItems;
class CVarItems;
class CRichStdioFile;
class CVekDoc;
namespace platform {
class File;
}

// The include choices of the codebook's build options.
struct CCodebookOptions
{
    bool bDataNotes = true;
    bool bComponents = true;
    bool bSkips = true;
    bool bEdits = true;
    bool bInfo = true;
    bool bSections = true;
    bool bCards = true;
    bool bColors = false;

    static CCodebookOptions From(const CBuildCodebookItems& items);
    CProductKinds Kinds() const { return { bSkips, bEdits, bInfo, bSections }; }
};

// The entry pattern of a date response: the first letter of the translated Year,
// Month and Day words doubled in lower case (the year four times unless the
// response takes two-digit years), in the order and with the separator of the
// given short date format, cut to month and year or to the year (components 1, 2).
// A bound (a day number) is written the same way in digits. The codebook passes
// its language, whose short-date order and separator the locale table gives.
QString CodebookDatePattern(const QString& strYear, const QString& strMonth, const QString& strDay,
    int iComponents, bool bTwoDigitYear, const QString& strShortDateFormat);
QString CodebookDatePattern(const QString& strYear, const QString& strMonth, const QString& strDay,
    int iComponents, bool bTwoDigitYear, DWORD dwLCID);
QString CodebookDateBound(LONG lDay, int iComponents, bool bTwoDigitYear, const QString& strShortDateFormat);
QString CodebookDateBound(LONG lDay, int iComponents, bool bTwoDigitYear, DWORD dwLCID);
// The same for a time response: hours, minutes and seconds (cut by components 1
// and 2) with the time format's separator; a bound is seconds of the day.
QString CodebookTimePattern(const QString& strHour, const QString& strMinutes, const QString& strSeconds,
    int iComponents, const QString& strShortTimeFormat);
QString CodebookTimePattern(const QString& strHour, const QString& strMinutes, const QString& strSeconds,
    int iComponents, DWORD dwLCID);
QString CodebookTimeBound(LONG lSeconds, int iComponents, const QString& strShortTimeFormat);
QString CodebookTimeBound(LONG lSeconds, int iComponents, DWORD dwLCID);

// The value line of one component variable of a date, time or time span: its
// bounds ("Current" and "Unlimited" for the markers) and whether the response
// lets the part be left empty.
struct CCodebookPartRange
{
    QString strMin;
    QString strMax;
    bool bMissingAllowed = false;
};
// One entry per component the response keeps, in the order of its
// sub-variables (year, month, day; hour, minutes, seconds; the span's units).
// Only a date's first component reads "Unlimited": the later ones of a time
// and every span unit have fixed bounds.
std::vector<CCodebookPartRange> CodebookPartRanges(const CRespItems& resp);

// The text of each component of a response, in the order of its sub-variables,
// as both codebooks show it: a check-all or ranking item's text (plain, without
// speech commands), a date's Year, Month and Day, a time's Hour, Minutes and
// Seconds, or a time span's unit words, in the language of the document's
// current translations.
std::vector<QString> CodebookPartTexts(CVekDoc& doc, const CRespItems& resp, UINT nCharSet);

// How many items a ranking's answer ranks, and the range of each item's rank:
// at least the minimum the page requires (else 1) and at most the maximum it
// sets (else every item); an item may stay unranked (0) when fewer than all
// items are ranked or a minimum is set.
struct CCodebookRankRange
{
    LONG lFirst = 1;
    LONG lLast = 0;
    LONG lItemFirst = 1;
};
CCodebookRankRange CodebookRankRange(const CRespRankItems& rank);

// A pattern's value line and special codes come from its record, whatever
// variable the dictionary gives it: a custom mask reads its length as both
// bounds and writes its special codes with 2 digits (3 above length 9); the
// ZIP pattern reads 100 - 99999 with 6-digit codes.
struct CCodebookPatternRange
{
    LONG lMin = 0;
    LONG lMax = 0;
    int nCodeDigits = 2;
};
CCodebookPatternRange CodebookPatternRange(const CRespPatternItems& pattern);

// The special code i (don't know, refused, not applicable) the options' code
// text gives at nDigits digits.
LONG CodebookStandardCode(const COptsItems& opts, int iSpecial, int nDigits);

// Writes the codebook of one language. The specification must have been
// validated: the dictionary, the item identifiers and the marker map are
// validation's.
class CCodebookBuilder
{
public:
    CCodebookBuilder(
        CVekDoc& doc, DWORD dwLCID, const CCodebookOptions& options, const ITwipsMeasurer& measurer);
    ~CCodebookBuilder();

    // Writes the codebook beside strPath and puts it in place when complete;
    // a failed build leaves what was there.
    bool BuildCBRichText(const QString& strPath);
    // The same into a file the caller opened.
    bool BuildOn(platform::File& file);
    QString ErrorString() const { return m_strError; }

    // The columns, measured by the first pass (valid after a build).
    const CCodebookColumns& Columns() const { return m_cols; }
    bool IsRightToLeft() const { return m_bRightToLeft; }
    // The date the footer shows; the specification file's modification date
    // when not set.
    void SetFooterDate(const QDate& date) { m_footerDate = date; }

private:
    bool Prepare();
    void WritePrologue();
    void WriteElement(const CProductVisit& visit);
    void WriteData(const CProductVisit& visit, CDataItems& data);
    void WriteValues(const CProductVisit& visit, CDataItems& data, int iVar);
    void WriteAuto(const CProductVisit& visit);
    void WriteInfo(const CProductVisit& visit, bool bSection);
    void WriteSkip(const CProductVisit& visit);
    void WriteEdit(const CProductVisit& visit);
    void WriteLabel(const QString& strLabel, UINT nKind);
    void WriteNotes(const QString& strNotes, int nStyle);
    void WriteSummary();
    void WriteCardSummary();
    void ValueLine(const QString& strCode, const QString& strMeaning);
    // bPartWord: a date or time adds its year or hour word to the label.
    // The allowed special codes as the options' code texts give them at nDigits digits.
    void StandardCodeLines(const CRespItems& resp, int nDigits);
    void SkipCodeLines(int iVar, bool bPartWord = true);
    void WriteParts(const CRespItems& resp, const CVarItems& var, int iVar);
    QString TargetSentence(const CBranchTarget& t, bool bLower) const;
    QString ConditionText(const class CExpr& expr) const;
    QString Std(UINT nId) const;
    QString Subst(const CProductVisit& visit, const QString& strText) const;
    // Plain text as RTF.
    static QString Rich(const QString& strPlain);
    void Para(int nStyle);

    CVekDoc& m_doc;
    DWORD m_dwLCID;
    CCodebookOptions m_opt;
    const ITwipsMeasurer& m_measurer;
    CProductWalk m_walk;
    CCodebookHelper m_helper;
    CCodebookColumns m_cols;
    bool m_bRightToLeft = false;
    QDate m_footerDate;
    CRichStdioFile* m_pRtf = nullptr;
    QString m_strError;
    // Card name -> the elements that use it ("identifier  name").
    std::map<QString, QStringList> m_cardUses;
};
