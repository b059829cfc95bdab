// CExportSPSS: variables, missing values, formats, labels and cases of an SPSS system file through ReadStat.
#include "warehouse/ExportSPSS.h"

#include "common/DateItem.h"
#include "common/ExclusionList.h"
#include "common/SymbolFixer.h"
#include "common/TextPrep.h"
#include "common/TimeItem.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "warehouse/ExportSASXml.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double kSysMis = std::numeric_limits<double>::quiet_NaN();

bool IsTwoPartDate(const CVekVar& var)
{
    return var.IsDate() && var.GetPartCount() == 2;
}

double DateValue(LONG lDay)
{
    CDateItem date;
    if (!date.SetDate(lDay))
        return kSysMis;
    return CExportSPSS::SpssDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

double TimeValue(LONG lTime)
{
    CTimeItem time;
    if (!time.SetTime(lTime))
        return kSysMis;
    return CExportSPSS::SpssTime(time.GetHour(), time.GetMinute(), time.GetSecond());
}

// A code of the variable's list as its answers hold it. The list keeps each code
// unsigned; a number question's special codes may be negative (-9 kept as
// 4294967287), and its answers store them as such.
double CodeValue(UINT nCode)
{
    return static_cast<std::int32_t>(nCode);
}

// The code a special index names, as the variable defines it.
bool SpecialCode(const CVekVar& var, int nIndex, int iCode, double& dCode)
{
    if (nIndex >= 0 && static_cast<std::size_t>(nIndex) < var.m_Codes.size()) {
        dCode = CodeValue(var.m_Codes[static_cast<std::size_t>(nIndex)]);
        return true;
    }
    if (iCode >= 0) {
        dCode = iCode;
        return true;
    }
    return false;
}

// The first bytes of a UTF-8 text, at most nBytes, never ending inside a character.
QByteArray CutUtf8Bytes(QByteArray bytes, int nBytes)
{
    if (bytes.size() <= nBytes)
        return bytes;
    qsizetype n = std::max(nBytes, 0);
    // A continuation byte (10xxxxxx) would leave half a character behind.
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
        --n;
    bytes.truncate(n);
    return bytes;
}

// The bytes of a text of ASCII characters without markup (no brace, no
// backslash): such a text is its own plain text, has no comparison sign to spell
// out, and its UTF-8 is its characters. False, with bytes unset, for any other.
bool PlainAsciiBytes(const QString& strText, QByteArray& bytes)
{
    bytes.resize(strText.size());
    return NarrowPlainAscii(
        bytes.data(), reinterpret_cast<const char16_t*>(strText.constData()), strText.size(), strText.size(), true);
}

using platform::spssio::kOk;
using platform::spssio::Writer;

QString Reason(int err)
{
    return Writer::ErrorText(err);
}

} // namespace

CExportSPSS::CExportSPSS(const CExportItems& items, UINT nType, int nCharSet, DWORD dwLCID)
    : CExportData(items)
    , m_b61(nType == EXPORT_SPSS61)
    , m_nCharSet(nCharSet)
    , m_nUtf8Width(static_cast<int>(CExportSASXml::Utf8Width(dwLCID)))
{
}

CExportSPSS::~CExportSPSS()
{
    m_pWriter.reset();
    m_File.Discard();
}

double CExportSPSS::SpssDate(int nYear, int nMonth, int nDay)
{
    static const qint64 kEpoch = QDate(1582, 10, 14).toJulianDay();
    const QDate date(nYear, nMonth, nDay);
    if (!date.isValid())
        return kSysMis;
    return static_cast<double>(date.toJulianDay() - kEpoch) * 86400.0;
}

double CExportSPSS::SpssTime(int nHour, int nMinute, int nSecond)
{
    return nHour * 3600.0 + nMinute * 60.0 + nSecond;
}

QByteArray CExportSPSS::CutUtf8(const QString& strText, int nBytes)
{
    return CutUtf8Bytes(strText.toUtf8(), nBytes);
}

bool CExportSPSS::Fail(int nMessage, const QString& strText)
{
    (void)nMessage;
    m_strError = strText;
    return false;
}

bool CExportSPSS::Initialize()
{
    m_pWriter = std::make_unique<Writer>([this](const char* pData, std::size_t nLen) {
        if (m_File.Write(pData, static_cast<std::int64_t>(nLen)))
            return true;
        m_bFileFailed = true;
        return false;
    });
    return true;
}

bool CExportSPSS::CheckDictionary(CVekVersDict* pDict, const CExclusionList* pList)
{
    if (!m_b61)
        return true;
    return ForEachExported(pDict, pList, [&](const CVekVar& var) {
        if (var.m_strName.size() <= 8)
            return true;
        return Fail(IDS_SPSS_NAME_TOO_LONG,
            QStringLiteral(
                "Cannot create export file:\n\nVariable name %1 exceeds 8 character limit in SPSS 6.1 "
                "system files.")
                .arg(var.m_strName));
    });
}

bool CExportSPSS::OpenFile(const QString& strPath)
{
    QString strWhy;
    if (!m_File.Create(strPath, &strWhy))
        return Fail(IDS_SPSS_CANNOT_CREATE,
            QStringLiteral("Cannot create SPSS file for reason %1.\r\n%2")
                .arg(Writer::OpenError())
                .arg(strWhy));
    return true;
}

QByteArray CExportSPSS::Label(const QString& strPlain, int nLimit) const
{
    return CutUtf8(CSymbolFixer::PrepareForAscii(strPlain), nLimit);
}

int CExportSPSS::StringWidth(const CVekVar& var) const
{
    // The declared width stays the floor, so that a file whose texts all fit it is
    // the same as before texts were measured.
    const qint64 nDeclared = static_cast<qint64>(var.GetExportLength()) * m_nUtf8Width;
    const std::size_t nIndex = var.GetIndex();
    const qint64 nNeeded = nIndex < m_needed.size() ? m_needed[nIndex] : 0;
    return static_cast<int>(std::clamp<qint64>(std::max(nDeclared, nNeeded), 1, StringLimit()));
}

void CExportSPSS::MeasureRow(CVekVersDict* pDict, const CExclusionList* pList)
{
    ForEachExported(pDict, pList, [&](const CVekVar& var) {
        if ((var.m_dwFlags & VARFLAG_TEXT) == 0)
            return true;
        if (m_needed.size() <= var.GetIndex())
            m_needed.resize(var.GetIndex() + 1, 0);
        int& nNeeded = m_needed[var.GetIndex()];
        // Past the limit every text is cut to it anyway.
        const qsizetype nBytes = std::min<qsizetype>(TextBytes(var).size(), StringLimit());
        nNeeded = std::max(nNeeded, static_cast<int>(nBytes));
        return true;
    });
}

QString CExportSPSS::FormatOf(const CVekVar& var) const
{
    if (var.m_dwFlags & VARFLAG_TEXT)
        return QStringLiteral("A%1").arg(StringWidth(var));
    if (var.IsDate())
        return IsTwoPartDate(var) ? QStringLiteral("MOYR8") : QStringLiteral("DATE11");
    if (var.IsTime())
        return QStringLiteral("TIME10.1");
    // SPSS shows at most 40 columns and needs room for the point and a digit before it.
    const int nDecimals = std::min(static_cast<int>(ExportDecimals(var)), 16);
    int nWidth = static_cast<int>(var.GetExportLength());
    if (nWidth <= 0)
        nWidth = 8;
    // The declared width counts the digits typed; a value it cannot hold would be
    // shown as asterisks.
    nWidth = std::max(nWidth, NumberWidth(var));
    nWidth = std::clamp(nWidth, nDecimals > 0 ? nDecimals + 2 : 1, 40);
    return QStringLiteral("F%1.%2").arg(nWidth).arg(nDecimals);
}

int CExportSPSS::NumberWidth(const CVekVar& var) const
{
    const int nDecimals = std::min(static_cast<int>(ExportDecimals(var)), 16);
    int nWidth = 1;
    // Limits and codes are whole numbers: the decimals follow the point.
    const auto fit = [&](qint64 n) {
        const int nDigits = static_cast<int>(QString::number(n).size());
        nWidth = std::max(nWidth, nDigits + (nDecimals > 0 ? nDecimals + 1 : 0));
    };
    fit(var.GetMinValue());
    fit(var.GetMaxValue(true));
    for (const UINT nCode : var.m_Codes)
        fit(static_cast<qint64>(CodeValue(nCode)));
    const int nMode = m_Items.m_iSpecialMode;
    if (nMode == EXPORT_SPECIAL_CODES) {
        for (const LONG lCode : m_Items.m_lCodes)
            fit(lCode);
        return nWidth;
    }
    if (nMode == EXPORT_SPECIAL_NOTHING)
        return nWidth;
    // The stored code of a special answer, or the ends of its stored range.
    const struct
    {
        int nIndex, iCode;
        LONG lMin, lMax;
    } specials[] = {
        { var.m_indexDK, var.m_iCodeDK, var.m_lMinDK, var.m_lMaxDK },
        { var.m_indexRef, var.m_iCodeRef, var.m_lMinRef, var.m_lMaxRef },
        { var.m_indexNA, var.m_iCodeNA, var.m_lMinNA, var.m_lMaxNA },
    };
    for (const auto& special : specials) {
        double dCode = 0.0;
        if (!SpecialCode(var, special.nIndex, special.iCode, dCode))
            continue;
        fit(static_cast<qint64>(dCode));
        if (nMode != EXPORT_SPECIAL_INTEGER) {
            fit(special.lMin);
            fit(special.lMax);
        }
    }
    for (const LONG lSkip : { var.m_lSkip1, var.m_lSkip2 })
        if (lSkip >= 0)
            fit(lSkip);
    return nWidth;
}

CExportSPSS::Missing CExportSPSS::MissingOf(const CVekVar& var) const
{
    Missing missing;
    if (m_Items.m_iSpecialMode == EXPORT_SPECIAL_CODES) {
        const auto [lo, hi] = std::minmax_element(m_Items.m_lCodes.begin(), m_Items.m_lCodes.end());
        missing.values = { static_cast<double>(*lo), static_cast<double>(*hi) };
        missing.bRange = true;
        return missing;
    }
    if (m_Items.m_iSpecialMode != EXPORT_SPECIAL_INTEGER)
        return missing;
    std::vector<double> codes;
    const auto add = [&](double d) {
        if (std::find(codes.begin(), codes.end(), d) == codes.end())
            codes.push_back(d);
    };
    double d = 0.0;
    if (SpecialCode(var, var.m_indexDK, var.m_iCodeDK, d))
        add(d);
    if (SpecialCode(var, var.m_indexRef, var.m_iCodeRef, d))
        add(d);
    if (SpecialCode(var, var.m_indexNA, var.m_iCodeNA, d))
        add(d);
    if (var.m_lSkip1 >= 0)
        add(static_cast<double>(var.m_lSkip1));
    // SPSS takes three discrete missing values; the skip code, named last, gives way.
    if (codes.size() > 3) {
        missing.bDropped = true;
        missing.dDropped = codes[3];
        codes.resize(3);
    }
    missing.values = codes;
    return missing;
}

bool CExportSPSS::PutVariable(const CVekVar& var)
{
    const bool bText = (var.m_dwFlags & VARFLAG_TEXT) != 0;
    const int nWidth = bText ? StringWidth(var) : 0;
    const int iVar = m_pWriter->AddVariable(var.m_strName.toUtf8(), bText, nWidth);
    const auto fail = [&](int nCode) {
        return Fail(
            IDS_SPSS_VARIABLE, QStringLiteral("SPSS error %1, variable %2").arg(nCode).arg(var.m_strName));
    };
    if (iVar < 0)
        return fail(Writer::OutOfMemory());
    if (m_vars.size() <= var.GetIndex())
        m_vars.resize(var.GetIndex() + 1, -1);
    m_vars[var.GetIndex()] = iVar;

    int err = kOk;
    if (bText) {
        if (nWidth <= 8)
            err = m_pWriter->AddMissingString(iVar, QByteArray(" "));
    } else {
        const Missing missing = MissingOf(var);
        if (missing.bRange)
            err = m_pWriter->AddMissingRange(iVar, missing.values[0], missing.values[1]);
        else
            for (const double d : missing.values)
                if (err == kOk)
                    err = m_pWriter->AddMissingValue(iVar, d);
        if (missing.bDropped)
            m_notes << QStringLiteral("SPSS keeps three discrete missing values: the code %1 of variable %2 "
                                      "is not marked missing.")
                           .arg(missing.dDropped)
                           .arg(var.m_strName);
    }
    if (err != kOk)
        return fail(err);

    m_pWriter->SetFormat(iVar, FormatOf(var).toLatin1());

    const QString strLabel = ExportVarLabel(var, static_cast<UINT>(m_nCharSet), m_Items.m_iOptions[0] != 0);
    const QByteArray label = Label(strLabel, VarLabelLimit());
    if (!label.isEmpty())
        m_pWriter->SetLabel(iVar, label);

    if (bText)
        return true;
    const bool bOnlySpecials = var.IsRanking() && !var.IsCheckAll();
    for (std::size_t i = 0; i < var.m_Codes.size() && i < var.m_Labels.size(); ++i) {
        const int n = static_cast<int>(i);
        if (bOnlySpecials && n != var.m_indexDK && n != var.m_indexRef && n != var.m_indexNA)
            continue;
        const QByteArray valueLabel
            = Label(PlainText(var.m_Labels[i], static_cast<UINT>(m_nCharSet)), ValueLabelLimit());
        if (valueLabel.isEmpty())
            continue;
        err = m_pWriter->AddValueLabel(iVar, CodeValue(var.m_Codes[i]), valueLabel);
        if (err != kOk)
            return fail(err);
    }
    return true;
}

bool CExportSPSS::WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList)
{
    if (!m_pWriter || !m_File.IsOpen())
        return Fail(IDS_SPSS_CANNOT_CREATE,
            QStringLiteral("Cannot create SPSS file for reason %1.").arg(Writer::OpenError()));
    if (!ForEachExported(pDict, pList, [&](const CVekVar& var) { return PutVariable(var); }))
        return false;
    // The widths are final now that every case has been measured.
    for (Column& column : Columns(pDict, pList)) {
        column.iVar = m_vars[column.nIndex];
        const CVekVar* pVar = pDict->GetVarInfo(column.nIndex);
        column.nWidth = column.bText && pVar ? StringWidth(*pVar) : 0;
    }
    int err = m_pWriter->Begin(static_cast<long>(m_nRows));
    if (err != kOk)
        return Fail(IDS_SPSS_CANNOT_CREATE,
            QStringLiteral("Cannot create SPSS file for reason %1.\r\n%2").arg(err).arg(Reason(err)));
    // ReadStat would find a name SPSS refuses only when the first case is written;
    // asked here, the message can name the variable.
    return ForEachExported(pDict, pList, [&](const CVekVar& var) {
        err = m_pWriter->Validate(m_vars[var.GetIndex()]);
        if (err == kOk)
            return true;
        return Fail(IDS_SPSS_VARIABLE,
            QStringLiteral("SPSS error %1, variable %2\r\n%3").arg(err).arg(var.m_strName, Reason(err)));
    });
}

double CExportSPSS::DayValue(KnownDays& days, LONG lDay)
{
    constexpr std::size_t kDays = 4096;
    if (days.empty())
        days.resize(kDays);
    KnownDay& known = days[static_cast<std::size_t>(static_cast<DWORD>(lDay)) % kDays];
    if (!known.bKnown || known.lDay != lDay)
        known = KnownDay { lDay, DateValue(lDay), true };
    return known.dValue;
}

double CExportSPSS::NumericValue(const CVekVar& var) const
{
    return NumberOf(var.GetVarData(), var.IsDate(), var.IsTime(), m_days, [&]() -> const CVekValue* {
        // A month and year: the parts say the month is known although the day is not.
        const CVekVar* pSecond = IsTwoPartDate(var) ? var.GetPart(1) : nullptr;
        return pSecond ? pSecond->GetVarData() : nullptr;
    });
}

template <typename SecondFn>
double CExportSPSS::NumberOf(
    const CVekValue* pValue, bool bDate, bool bTime, KnownDays& days, SecondFn secondValue) const
{
    const int nMode = m_Items.m_iSpecialMode;
    const double dNoValue = nMode == EXPORT_SPECIAL_CODES ? m_Items.m_lCodes[EXPORT_MISSING] : kSysMis;
    if (!pValue || !pValue->IsValueSet())
        return dNoValue;
    const bool bDateTime = bDate || bTime;
    if (pValue->IsNumber()) {
        if (bDate)
            return DayValue(days, pValue->m_range.lMin);
        if (bTime)
            return TimeValue(pValue->m_range.lMin);
        return BottomOf(*pValue);
    }
    if (!pValue->IsSpecial() && bDateTime) {
        // A month and year: the parts say the month is known although the day is not.
        const CVekValue* pSecondValue = secondValue();
        if (pSecondValue && !pSecondValue->m_strDisp.isEmpty())
            return DayValue(days, pValue->m_range.lMin);
        return dNoValue;
    }
    // A special day or time has no place on the calendar or the clock.
    if (bDateTime)
        return kSysMis;
    switch (nMode) {
    case EXPORT_SPECIAL_INTEGER:
        return pValue->m_lData;
    case EXPORT_SPECIAL_BOTTOM:
        return pValue->Bottom();
    case EXPORT_SPECIAL_TOP:
        return pValue->Top();
    case EXPORT_SPECIAL_MIDDLE:
        return (pValue->Bottom() + pValue->Top()) * 0.5;
    case EXPORT_SPECIAL_CODES:
        return m_Items.m_lCodes[static_cast<std::size_t>(ExportKindOf(pValue->m_wFlags))];
    default:
        return kSysMis;
    }
}

QByteArray CExportSPSS::TextBytes(const CVekVar& var) const
{
    const CVekValue* pValue = var.GetVarData();
    if (!pValue || !pValue->IsValueSet() || pValue->m_strDisp.isEmpty())
        return QByteArray(" ");
    QByteArray ascii;
    if (PlainAsciiBytes(pValue->m_strDisp, ascii))
        return ascii;
    return ConvertedText(pValue->m_strDisp, var.IsFilePath());
}

QByteArray CExportSPSS::ConvertedText(const QString& strDisp, bool bFilePath) const
{
    const QString strText = bFilePath
        ? strDisp
        : CSymbolFixer::PrepareForAscii(PlainText(strDisp, static_cast<UINT>(m_nCharSet)));
    const QByteArray bytes = strText.toUtf8();
    return bytes.isEmpty() ? QByteArray(" ") : bytes;
}

QByteArray CExportSPSS::TextValue(const CVekVar& var, bool* pbShortened) const
{
    return FitText(TextBytes(var), var, pbShortened);
}

QByteArray CExportSPSS::FitText(QByteArray bytes, const CVekVar& var, bool* pbShortened) const
{
    const int nWidth = StringWidth(var);
    const bool bShortened = bytes.size() > nWidth;
    if (pbShortened)
        *pbShortened = bShortened;
    if (bShortened)
        bytes = CutUtf8Bytes(std::move(bytes), nWidth);
    return bytes.isEmpty() ? QByteArray(" ") : bytes;
}

void CExportSPSS::NoteShortened(const CVekVar& var, const QString& strId)
{
    // The report is read in a message box: a few interviews show where, the count how often.
    constexpr qsizetype kNamed = 10;
    Shortened& shortened = m_shortened[var.GetIndex()];
    shortened.strName = var.m_strName;
    ++shortened.nCount;
    if (shortened.ids.size() < kNamed)
        shortened.ids << (strId.isEmpty() ? QStringLiteral("case %1").arg(m_nCase) : strId);
}

QString CExportSPSS::GetNotes() const
{
    QStringList notes = m_notes;
    for (const auto& [nIndex, shortened] : m_shortened) {
        (void)nIndex;
        QString strWhere = shortened.ids.join(QStringLiteral(", "));
        if (shortened.nCount > static_cast<UINT>(shortened.ids.size()))
            strWhere += QStringLiteral(" and %1 more").arg(shortened.nCount - shortened.ids.size());
        notes << QStringLiteral(
            "SPSS %1 keeps at most %2 bytes of text in a variable: the text of variable %3 "
            "was shortened in %4: %5.")
                     .arg(m_b61 ? QStringLiteral("6.1") : QStringLiteral("17.0"))
                     .arg(StringLimit())
                     .arg(shortened.strName,
                         shortened.nCount == 1 ? QStringLiteral("1 interview")
                                               : QStringLiteral("%1 interviews").arg(shortened.nCount),
                         strWhere);
    }
    return notes.join(QStringLiteral("\r\n"));
}

bool CExportSPSS::WriteValues(CVekVersDict* pDict, const CExclusionList* pList)
{
    const CVekIntData* pData = pDict->GetValues();
    const QString strId = pData ? pData->IdString() : QString();
    const auto failCase = [&](int err) {
        const QString strWhy = m_bFileFailed ? m_File.ErrorText() : Reason(err);
        return Fail(IDS_SPSS_CANNOT_WRITE,
            QStringLiteral("Cannot write interview %1 for reason %2.\r\n%3").arg(strId).arg(err).arg(strWhy));
    };
    ++m_nCase;
    int err = m_pWriter->BeginRow();
    if (err != kOk)
        return failCase(err);
    const bool ok = ForEachExported(pDict, pList, [&](const CVekVar& var) {
        const int iVar = m_vars[var.GetIndex()];
        if (var.m_dwFlags & VARFLAG_TEXT) {
            bool bShortened = false;
            err = m_pWriter->InsertString(iVar, TextValue(var, &bShortened));
            if (bShortened)
                NoteShortened(var, strId);
        } else {
            const double d = NumericValue(var);
            err = std::isnan(d) ? m_pWriter->InsertSystemMissing(iVar) : m_pWriter->InsertNumber(iVar, d);
        }
        if (err == kOk)
            return true;
        return Fail(IDS_SPSS_VARIABLE,
            QStringLiteral("SPSS error %1, variable %2\r\n%3").arg(err).arg(var.m_strName, Reason(err)));
    });
    if (!ok)
        return false;
    err = m_pWriter->EndRow();
    return err == kOk || failCase(err);
}

namespace {

// A kept case: the interview's identifier (its length in UTF-16 units, then the
// units), then each exported variable in dictionary order: a number as its 8
// bytes, a text as its length, its bytes and a zero byte, so that the text can be
// handed on from where it lies.
bool TakeRaw(const char* pRow, qsizetype nRow, qsizetype& at, void* p, std::size_t n)
{
    if (at < 0 || static_cast<std::size_t>(nRow - at) < n)
        return false;
    std::memcpy(p, pRow + at, n);
    at += static_cast<qsizetype>(n);
    return true;
}

// Puts a case's bytes straight into a row that is reused from case to case: the
// row is opened to all the room it has, and grows only for a case larger than any
// before; Close gives it the length written.
class CRowWriter
{
public:
    explicit CRowWriter(QByteArray& row)
        : m_row(row)
        , m_at(row.size())
    {
        m_row.resize(std::max(m_row.capacity(), m_at + 256));
        m_p = m_row.data();
    }
    // Room for n more bytes.
    char* Room(qsizetype n)
    {
        if (m_row.size() - m_at < n) {
            m_row.resize(std::max(m_at + n, 2 * m_row.size()));
            m_p = m_row.data();
        }
        return m_p + m_at;
    }
    void Advance(qsizetype n) { m_at += n; }
    void Close() { m_row.resize(m_at); }

private:
    QByteArray& m_row;
    qsizetype m_at;
    char* m_p;
};

} // namespace

namespace {

// SPSS's system-missing value: the lowest double, as the file stores it.
constexpr std::uint64_t kSysMisBits = 0xFFEFFFFFFFFFFFFFull;

// A number as a numeric variable holds it, system-missing for no number.
void PutNumber(char* pSlot, double d)
{
    if (std::isnan(d))
        std::memcpy(pSlot, &kSysMisBits, sizeof kSysMisBits);
    else
        std::memcpy(pSlot, &d, sizeof d);
}

// A text as a string variable holds it: up to its first zero byte, 255 bytes in
// each segment of 256, blanks after. The caller has checked that it fits.
void PutTextSegments(char* pSlot, std::size_t nSlot, const char* pText, std::size_t nText)
{
    if (const void* pZero = std::memchr(pText, '\0', nText))
        nText = static_cast<std::size_t>(static_cast<const char*>(pZero) - pText);
    std::memset(pSlot, ' ', nSlot);
    while (nText > 255) {
        std::memcpy(pSlot, pText, 255);
        pSlot += 256;
        pText += 255;
        nText -= 255;
    }
    std::memcpy(pSlot, pText, nText);
}

// The same for the usual text, a short one in a slot of whole words: copied and
// blanked a word at a time, since a call to copy a few bytes costs more than they
// do. A zero byte sends it the long way.
void PutText(char* pSlot, std::size_t nSlot, const char* pText, std::size_t nText)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    if (nText > 255 || nSlot > 256 || nSlot % 8 != 0)
        return PutTextSegments(pSlot, nSlot, pText, nText);
    std::size_t i = 0;
    for (; i + 8 <= nText; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, pText + i, 8);
        if ((w - kOnes) & ~w & kHighs)
            return PutTextSegments(pSlot, nSlot, pText, nText);
        std::memcpy(pSlot + i, &w, 8);
    }
    if (i < nSlot) {
        std::uint64_t w = kBlanks;
        auto* pWord = reinterpret_cast<unsigned char*>(&w);
        for (std::size_t j = 0; i + j < nText; ++j) {
            if (pText[i + j] == '\0')
                return PutTextSegments(pSlot, nSlot, pText, nText);
            pWord[j] = static_cast<unsigned char>(pText[i + j]);
        }
        std::memcpy(pSlot + i, &w, 8);
        for (i += 8; i < nSlot; i += 8)
            std::memcpy(pSlot + i, &kBlanks, 8);
    }
}

} // namespace

std::vector<CExportSPSS::Column>& CExportSPSS::Columns(CVekVersDict* pDict, const CExclusionList* pList)
{
    if (m_bColumns && m_pColumnsList == pList)
        return m_columns;
    m_columns.clear();
    ForEachExported(pDict, pList, [&](const CVekVar& var) {
        Column column;
        column.nIndex = var.GetIndex();
        column.bText = (var.m_dwFlags & VARFLAG_TEXT) != 0;
        column.bDate = var.IsDate();
        column.bTime = var.IsTime();
        column.bTwoPartDate = IsTwoPartDate(var);
        column.bFilePath = var.IsFilePath();
        // The second part is found by its index, so that a case is made from the
        // record alone, with no dictionary bound.
        if (const CVekVar* pSecond = column.bTwoPartDate ? var.GetPart(1) : nullptr)
            column.iSecond = static_cast<int>(pSecond->GetIndex());
        m_columns.push_back(column);
        if (m_needed.size() <= var.GetIndex())
            m_needed.resize(var.GetIndex() + 1, 0);
        return true;
    });
    m_bColumns = true;
    m_pColumnsList = pList;
    return m_columns;
}

// A case maker of its own for each reading thread: the columns as the writer
// found them, and a calendar of its own.
class CExportSPSS::CCaseMakerOf : public CCaseMaker
{
public:
    CCaseMakerOf(const CExportSPSS& writer, std::vector<Column> columns, std::size_t nWidths, bool bLay)
        : m_writer(writer)
        , m_columns(std::move(columns))
        , m_nWidths(nWidths)
        , m_bLay(bLay)
    {
    }

    void Make(CVekIntData& values, CCaseRun& run) override
    {
        if (run.widths.size() < m_nWidths)
            run.widths.resize(m_nWidths, 0);
        if (m_bLay) {
            // Written while counting, the case is kept nowhere: its kept form is
            // made over the last one's, and only its layout goes with the run.
            m_scratch.resize(0);
            m_writer.PutCase(m_columns, &values, m_days, m_scratch, run.widths, &run);
        } else {
            m_writer.PutCase(m_columns, &values, m_days, run.bytes, run.widths);
        }
        ++run.nCases;
    }

private:
    const CExportSPSS& m_writer;
    const std::vector<Column> m_columns;
    const std::size_t m_nWidths;
    const bool m_bLay; // the writer writes while it counts
    QByteArray m_scratch;
    KnownDays m_days;
};

std::unique_ptr<CCaseMaker> CExportSPSS::NewCaseMaker(CVekVersDict* pDict, const CExclusionList* pList)
{
    std::vector<Column> columns = Columns(pDict, pList);
    return std::make_unique<CCaseMakerOf>(*this, std::move(columns), m_needed.size(), m_bStreaming);
}

void CExportSPSS::MeasureCases(const CCaseRun& run)
{
    if (m_needed.size() < run.widths.size())
        m_needed.resize(run.widths.size(), 0);
    for (std::size_t i = 0; i < run.widths.size(); ++i)
        m_needed[i] = std::max(m_needed[i], run.widths[i]);
}

bool CExportSPSS::SpoolRow(CVekVersDict* pDict, const CExclusionList* pList, QByteArray& row)
{
    const std::vector<Column>& columns = Columns(pDict, pList);
    PutCase(columns, pDict->GetValues(), m_days, row, m_needed);
    return true;
}

void CExportSPSS::PutCase(const std::vector<Column>& columns, CVekIntData* pData, KnownDays& days,
    QByteArray& row, std::vector<int>& needed, CCaseRun* pLaid) const
{
    // The case laid out as the file holds it as well, while every text fits.
    char* pCase = nullptr;
    if (pLaid && pLaid->bLaidWhole) {
        const qsizetype nAt = pLaid->laid.size();
        pLaid->laid.resize(nAt + static_cast<qsizetype>(m_case.size()));
        pCase = pLaid->laid.data() + nAt;
    }
    const QString strId = pData ? pData->IdString() : QString();
    const auto nId = static_cast<std::uint32_t>(strId.size());
    CRowWriter out(row);
    char* p = out.Room(sizeof nId + nId * sizeof(char16_t));
    std::memcpy(p, &nId, sizeof nId);
    std::memcpy(p + sizeof nId, strId.constData(), nId * sizeof(char16_t));
    out.Advance(static_cast<qsizetype>(sizeof nId + nId * sizeof(char16_t)));
    for (const Column& column : columns) {
        const CVekValue* pValue = BoundValue(pData, column.nIndex);
        if (!column.bText) {
            const double d = NumberOf(pValue, column.bDate, column.bTime, days, [&]() -> const CVekValue* {
                return column.iSecond >= 0 ? BoundValue(pData, static_cast<UINT>(column.iSecond)) : nullptr;
            });
            std::memcpy(out.Room(sizeof d), &d, sizeof d);
            out.Advance(sizeof d);
            if (pCase)
                PutNumber(pCase + column.nOffset, d);
            continue;
        }
        const QString* pText = pValue && pValue->IsValueSet() ? &pValue->m_strDisp : nullptr;
        std::uint32_t nBytes = 1;
        if (!pText || pText->isEmpty()) {
            p = out.Room(sizeof nBytes + 2);
            std::memcpy(p, &nBytes, sizeof nBytes);
            p[sizeof nBytes] = ' ';
        } else {
            // As its own bytes, straight from the answer into the row, when it is
            // plain ASCII; otherwise converted, over what was put there.
            nBytes = static_cast<std::uint32_t>(pText->size());
            p = out.Room(static_cast<qsizetype>(sizeof nBytes + nBytes + 1));
            if (!NarrowPlainAscii(p + sizeof nBytes, reinterpret_cast<const char16_t*>(pText->constData()),
                    pText->size(), pText->size(), true)) {
                const QByteArray converted = ConvertedText(*pText, column.bFilePath);
                nBytes = static_cast<std::uint32_t>(converted.size());
                p = out.Room(static_cast<qsizetype>(sizeof nBytes + nBytes + 1));
                std::memcpy(p + sizeof nBytes, converted.constData(), nBytes);
            }
            std::memcpy(p, &nBytes, sizeof nBytes);
        }
        p[sizeof nBytes + nBytes] = '\0';
        if (pCase && nBytes <= static_cast<std::uint32_t>(column.nWidth)) {
            PutText(pCase + column.nOffset, column.nBytes, p + sizeof nBytes, nBytes);
        } else if (pCase) {
            // Wider than its column: the file is written from the kept cases instead.
            pLaid->bLaidWhole = false;
            pLaid->laid.clear();
            pCase = nullptr;
        }
        out.Advance(static_cast<qsizetype>(sizeof nBytes + nBytes + 1));
        int& nNeeded = needed[column.nIndex];
        // Past the limit every text is cut to it anyway.
        nNeeded = std::max(nNeeded, static_cast<int>(std::min<qint64>(nBytes, StringLimit())));
    }
    out.Close();
}

bool CExportSPSS::LayOutCase(std::vector<Column>& columns)
{
    std::size_t nEnd = 0;
    for (Column& column : columns) {
        if (!m_pWriter->Slot(column.iVar, column.nOffset, column.nBytes) || column.nOffset != nEnd)
            return false;
        // A number is its 8 bytes; a text needs its width, 255 bytes of it in each
        // segment of 256 past the first.
        const std::size_t nSegments = column.bText ? (static_cast<std::size_t>(column.nWidth) + 254) / 255 : 1;
        const std::size_t nNeeded = column.bText
            ? (nSegments - 1) * 256 + static_cast<std::size_t>(column.nWidth) - (nSegments - 1) * 255
            : sizeof(double);
        if (column.nBytes < nNeeded || (!column.bText && column.nBytes != sizeof(double)))
            return false;
        nEnd += column.nBytes;
    }
    m_case.assign(nEnd, ' ');
    m_bCaseLaidOut = true;
    return true;
}

bool CExportSPSS::WriteSpooled(
    CVekVersDict* pDict, const CExclusionList* pList, const char* pRow, qsizetype nRow)
{
    qsizetype at = 0;
    std::uint32_t nId = 0;
    qsizetype nIdAt = 0;
    if (TakeRaw(pRow, nRow, at, &nId, sizeof nId) && nId <= static_cast<std::uint32_t>(nRow - at) / 2) {
        nIdAt = at;
        at += static_cast<qsizetype>(nId * sizeof(char16_t));
    } else {
        at = -1;
        nId = 0;
    }
    // The identifier is made into a text only for a message or a note.
    const auto id = [&] {
        QString strId(static_cast<qsizetype>(nId), Qt::Uninitialized);
        std::memcpy(strId.data(), pRow + nIdAt, nId * sizeof(char16_t));
        return strId;
    };
    const auto failCase = [&](int err) {
        const QString strWhy = m_bFileFailed ? m_File.ErrorText() : Reason(err);
        return Fail(IDS_SPSS_CANNOT_WRITE,
            QStringLiteral("Cannot write interview %1 for reason %2.\r\n%3").arg(id()).arg(err).arg(strWhy));
    };
    const auto unreadable
        = [&] { return Fail(IDS_SPSS_CANNOT_WRITE, QStringLiteral("Cannot write interview %1.").arg(id())); };
    ++m_nCase;
    int err = m_pWriter->BeginRow();
    if (err != kOk)
        return failCase(err);
    std::vector<Column>& columns = Columns(pDict, pList);
    // The case is laid out here and handed over whole: the library is asked once
    // where each variable lies, not called for every value.
    if (!m_bCaseLaidOut && !LayOutCase(columns))
        return Fail(IDS_SPSS_CANNOT_WRITE,
            QStringLiteral("Cannot write interview %1: the SPSS library lays the cases out in a way this "
                           "program does not know.")
                .arg(id()));
    char* const pCase = m_case.data();
    for (const Column& column : columns) {
        char* const pSlot = pCase + column.nOffset;
        if (!column.bText) {
            double d = 0;
            if (!TakeRaw(pRow, nRow, at, &d, sizeof d))
                return unreadable();
            PutNumber(pSlot, d);
            continue;
        }
        std::uint32_t nBytes = 0;
        if (!TakeRaw(pRow, nRow, at, &nBytes, sizeof nBytes)
            || nBytes >= static_cast<std::uint32_t>(nRow - at) || pRow[at + nBytes] != '\0')
            return unreadable();
        const char* pBytes = pRow + at;
        at += static_cast<qsizetype>(nBytes) + 1;
        if (nBytes <= static_cast<std::uint32_t>(column.nWidth)) {
            PutText(pSlot, column.nBytes, pBytes, nBytes);
            continue;
        }
        const CVekVar* pVar = pDict->GetVarInfo(column.nIndex);
        bool bShortened = false;
        const QByteArray fitted = FitText(QByteArray(pBytes, static_cast<qsizetype>(nBytes)), *pVar, &bShortened);
        if (fitted.size() > column.nWidth)
            return unreadable();
        PutText(pSlot, column.nBytes, fitted.constData(), static_cast<std::size_t>(fitted.size()));
        if (bShortened)
            NoteShortened(*pVar, id());
    }
    err = m_pWriter->EndRowWith(pCase, m_case.size());
    return err == kOk || failCase(err);
}

bool CExportSPSS::BeginStream(CVekVersDict* pDict, const CExclusionList* pList, UINT nExpected)
{
    if (!m_pWriter || !m_File.IsOpen() || nExpected == 0)
        return false;
    // The dictionary as it is while no text needs more than its declared width,
    // and the first case begun, which sends the dictionary on and places the
    // variables.
    m_nRows = nExpected;
    if (!WriteDictionary(pDict, pList) || m_pWriter->BeginRow() != kOk || !LayOutCase(Columns(pDict, pList))) {
        DropStream();
        return false;
    }
    m_bRowBegun = true;
    m_pStreamDict = pDict;
    m_nStreamRows = nExpected;
    m_bStreaming = true;
    return true;
}

bool CExportSPSS::StreamCases(const CCaseRun& run)
{
    if (!m_bStreaming)
        return false;
    const std::size_t nCase = m_case.size();
    if (!run.bLaidWhole || static_cast<std::size_t>(run.laid.size()) != run.nCases * nCase
        || m_nCase + run.nCases > m_nStreamRows) {
        DropStream();
        return false;
    }
    for (UINT i = 0; i < run.nCases; ++i) {
        ++m_nCase;
        int err = m_bRowBegun ? kOk : m_pWriter->BeginRow();
        m_bRowBegun = false;
        if (err == kOk)
            err = m_pWriter->EndRowWith(run.laid.constData() + i * nCase, nCase);
        if (err != kOk) {
            DropStream();
            return false;
        }
    }
    return true;
}

bool CExportSPSS::FinishStream(UINT nRows)
{
    if (!m_bStreaming)
        return false;
    // Every case written, as many as the file says, and no text wider than its column.
    bool bWhole = nRows == m_nStreamRows && m_nCase == nRows && !m_bRowBegun;
    for (const Column& column : m_columns) {
        const CVekVar* pVar = column.bText ? m_pStreamDict->GetVarInfo(column.nIndex) : nullptr;
        if (pVar && StringWidth(*pVar) != column.nWidth)
            bWhole = false;
    }
    if (!bWhole) {
        DropStream();
        return false;
    }
    m_bStreaming = false;
    return true;
}

void CExportSPSS::DropStream()
{
    // Back to where OpenFile found the writer: no file, no dictionary, no notes.
    m_bStreaming = false;
    m_pStreamDict = nullptr;
    m_nStreamRows = 0;
    m_bRowBegun = false;
    m_bCaseLaidOut = false;
    m_nCase = 0;
    m_notes.clear();
    m_shortened.clear();
    m_bFileFailed = false;
    m_File.Discard();
    Initialize();
}

bool CExportSPSS::CloseFile()
{
    const int err = m_pWriter->End();
    if (err != kOk) {
        m_File.Discard();
        const QString strWhy = m_bFileFailed ? m_File.ErrorText() : Reason(err);
        return Fail(IDS_SPSS_CANNOT_CLOSE,
            QStringLiteral("Cannot close SPSS file for reason %1.\r\n%2").arg(err).arg(strWhy));
    }
    QString strWhy;
    if (!m_File.Commit(&strWhy))
        return Fail(IDS_SPSS_CANNOT_CLOSE,
            QStringLiteral("Cannot close SPSS file for reason %1.\r\n%2")
                .arg(Writer::WriteError())
                .arg(strWhy));
    return true;
}
