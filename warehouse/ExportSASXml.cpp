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

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Every line this writer produces ends in a carriage return and line feed, in all four files.
const QString kCrLf = QStringLiteral("\r\n");

// Gives an empty text for any month outside 1 to 12, so a bad month leaves only the day and year
// around it.
QString MonthAbbrev(int nMonth)
{
    static const char* const months[]
        = { "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC" };
    return nMonth >= 1 && nMonth <= 12 ? QString::fromLatin1(months[nMonth - 1]) : QString();
}

// "%ld" when whole, else the given format.
QString WholeOr(double d, int nDecimals)
{
    // The second test keeps the cast within the range of a 64-bit signed integer. Example: 3.0
    // gives "3", while 2.5 with nDecimals -1 gives "2.500000" through "%f".
    if (d == std::floor(d) && std::fabs(d) < 9.2e18)
        return QString::number(static_cast<qlonglong>(d));
    return nDecimals < 0 ? QString::asprintf("%f", d) : QString::number(d, 'f', nDecimals);
}

// At most 255 characters when longer than 256, without splitting a surrogate pair.
QString CutDescription(const QString& str)
{
    if (str.size() <= 256)
        return str;
    // Keeps 255 units. If the 255th unit is a high surrogate, its low half would be cut off, so
    // the cut drops to 254 and the pair goes out whole.
    qsizetype n = 255;
    if (str[n - 1].isHighSurrogate())
        --n;
    return str.left(n);
}

QString Message(const char* format, const QString& arg)
{
    // The format is read as UTF-8 and its single %1 is replaced by arg.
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
    // Null when no file was opened. CloseFile checks for that before reading Target.
    CExportFile* File() const { return m_pFile.get(); }
};

// m_strMissing holds, as UTF-16, the numeric missing text that ValueText also picks: the user's
// missing code in special-codes mode, else ".". PutValue then copies it without building a QString
// for each value.
CExportSASXml::CExportSASXml(const CExportItems& items, UINT nCharSet, DWORD dwLCID)
    : CExportData(items)
    , m_nCharSet(nCharSet)
    , m_dwLCID(dwLCID)
    , m_strDataSet(items.m_strDataSetName.isEmpty() ? QString::fromLatin1(TEXT_EXPORT_DATASET)
                                                    : items.m_strDataSetName)
    , m_strMissing((items.m_iSpecialMode == EXPORT_SPECIAL_CODES ? items.m_strCodes[EXPORT_MISSING]
                                                                 : QStringLiteral("."))
              .toStdU16String())
{
}

CExportSASXml::~CExportSASXml() = default;

QString CExportSASXml::BaseOf(const QString& strPath)
{
    const QFileInfo info(strPath);
    // A path with no suffix is its own base. Otherwise the suffix and its dot are cut:
    // "out/data.xml" gives "out/data", and "a.tar.gz" gives "a.tar".
    if (info.suffix().isEmpty())
        return strPath;
    return strPath.left(strPath.size() - info.suffix().size() - 1);
}

UINT CExportSASXml::Utf8Width(DWORD dwLCID)
{
    // Bytes per character are estimated from the locale's long name for day 3. The text LENGTH of
    // the map is the variable's export length times this width.
    const QString strDay = platform::locale::ToQLocale(dwLCID).dayName(3, QLocale::LongFormat);
    const qsizetype nChars = strDay.toUcs4().size();
    if (nChars == 0)
        return 1;
    const double dPerChar = static_cast<double>(strDay.toUtf8().size()) / static_cast<double>(nChars);
    // The average bytes per character is rounded up to a whole width from 1 to 4. A 7-character
    // name in 14 bytes gives 2.0, which is over 1 but not over 2, so the width is 2. A name of
    // plain ASCII letters gives 1.
    return dPerChar > 3 ? 4 : dPerChar > 2 ? 3 : dPerChar > 1 ? 2 : 1;
}

bool CExportSASXml::IsXmlName(const QString& strName)
{
    if (strName.isEmpty())
        return false;
    for (qsizetype i = 0; i < strName.size(); ++i) {
        const QChar ch = strName[i];
        // A name may start with a letter, an underscore or a surrogate unit. Later units may also
        // be digits, '.', '-' or non-spacing marks. So "x.2" passes and "2x" fails.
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
    // OpenFile needs this handler and fails when it is missing, so Initialize must run first.
    m_pLabels = std::make_unique<CSasXmlLabels>(m_nCharSet, true);
    return true;
}

bool CExportSASXml::CheckDictionary(CVekVersDict* pDict, const CExclusionList* pList)
{
    bool ok = true;
    // The first name that cannot be an XML element sets the error and ends the walk. Later names
    // are not checked.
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
    // Returns false so that callers can write `return Fail(file)` or `Write(...) || Fail(file)`.
    m_strError = Message("Cannot create SAS XML file: %1", file.ErrorText());
    return false;
}

bool CExportSASXml::OpenFile(const QString& strPath)
{
    const QString strBase = BaseOf(strPath);
    QString strWhy;
    // Only the data file is discarded when it or the map fails; the map has not been created in
    // the first case.
    if (!m_Data.Create(strPath, &strWhy) || !m_Map.Create(strBase + QStringLiteral("_Map.XML"), &strWhy)) {
        m_Data.Discard();
        m_strError = Message("Cannot create SAS XML file: %1", strWhy);
        return false;
    }
    const QString strFmt = strBase + QStringLiteral("_Fmt.XML");
    // The labels file is opened and its header written before the program file is created. A
    // failure here names the path, not a reason.
    if (!m_pLabels || !m_pLabels->Open(strFmt) || !m_pLabels->WriteHeader()) {
        m_strError = Message("Cannot create format labels file: %1", strFmt);
        return false;
    }
    const QString strSas = strBase + QStringLiteral(".SAS");
    if (!m_Program.Create(strSas, &strWhy)) {
        m_strError = Message("Cannot create format statement file: %1", strSas);
        return false;
    }
    // The data and map files share this XML header. Each file gets a BOM before its first text.
    const QString strHead = QStringLiteral("<?xml version=\"1.0\" ?>") + kCrLf
        + QStringLiteral("<!-- Generated by Vek Warehouse Manager v. ") + GetProgramVersionText()
        + QStringLiteral(" -->") + kCrLf;
    // The data root stays open until CloseFile writes </VEKEXPORT>. The map's SXLEMAP element and
    // the program's FORMAT statement are likewise closed later.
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
    // Taken here, before any COLUMN is written, because PutVariable multiplies text lengths by it.
    m_nUtf8Width = Utf8Width(m_dwLCID);
    if (!m_Map.WriteText(QStringLiteral("   <TABLE name=\"%1\">").arg(m_strDataSet) + kCrLf + kCrLf
            + QStringLiteral("      <TABLE-PATH syntax=\"XPath\">/VEKEXPORT/%1</TABLE-PATH>")
                  .arg(m_strDataSet)
            + kCrLf + kCrLf))
        return Fail(m_Map);
    bool ok = true;
    // Each exported variable adds one COLUMN to the map, in the same order in which MakeColumns
    // lays out the data elements.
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
    // The label is cut before it is escaped, so an entity such as &amp; is never split by the cut.
    const QString strDesc = CPrepareXML::EscapeSpecialChars(
        CutDescription(ExportVarLabel(var, m_nCharSet, m_Items.m_iOptions[0] != 0)));
    if (!strDesc.isEmpty())
        str += QStringLiteral("         <DESCRIPTION>%1</DESCRIPTION>").arg(strDesc) + kCrLf;
    const auto element = [&](const char* tag, const QString& value) {
        str += QStringLiteral("         <%1>%2</%1>").arg(QLatin1String(tag), value) + kCrLf;
    };
    if (var.m_dwFlags & VARFLAG_TEXT) {
        element("TYPE", QStringLiteral("character"));
        element("DATATYPE", QStringLiteral("string"));
        // The export length times the locale's byte width. Example: 20 characters at width 2 gives
        // LENGTH 40.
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
            // A date of two parts (month and year) is read as MONYY7, matching the "MAR" and year
            // text that ValueText writes for it. Other dates use DATE9, matching the day, month
            // and year text.
            str += (var.GetPartCount() == 2
                           ? QStringLiteral("         <INFORMAT width=\"7\">MONYY</INFORMAT>")
                           : QStringLiteral("         <INFORMAT width=\"9\">DATE</INFORMAT>"))
                + kCrLf;
        }
    }
    str += QStringLiteral("      </COLUMN>") + kCrLf + kCrLf;
    // The whole COLUMN is built first and written in one call.
    return m_Map.WriteText(str) || Fail(m_Map);
}

CExportSASXml::Column CExportSASXml::ColumnOf(const CVekVar& var)
{
    // Copies from the variable only what a value's text needs, so that PutValue and the case
    // makers can run without the dictionary.
    Column column;
    column.nIndex = var.GetIndex();
    column.bText = (var.m_dwFlags & VARFLAG_TEXT) != 0;
    column.bFilePath = var.IsFilePath();
    column.bDate = var.IsDate();
    column.bTime = var.IsTime();
    column.nDecimals = var.m_nDecimals;
    return column;
}

void CExportSASXml::MakeColumns(CVekVersDict* pDict, const CExclusionList* pList)
{
    // WriteValues and NewCaseMaker both call this, so it runs once. The columns then stay fixed
    // for all later cases.
    if (m_bColumns)
        return;
    m_bColumns = true;
    const QString strSet = m_strDataSet;
    // The case element has the data set's name, matching the TABLE-PATH in the map.
    m_strCaseOpen = (QStringLiteral("   <%1>").arg(strSet) + kCrLf).toStdU16String();
    m_strCaseClose = (QStringLiteral("   </%1>").arg(strSet) + kCrLf).toStdU16String();
    ForEachExported(pDict, pList, [&](const CVekVar& var) {
        Column column = ColumnOf(var);
        if (column.bDate && var.GetPartCount() == 2)
            if (const CVekVar* pSecond = var.GetPart(1))
                column.iSecond = static_cast<int>(pSecond->GetIndex());
        column.strOpen = (QStringLiteral("      <%1>").arg(var.m_strName)).toStdU16String();
        column.strClose = (QStringLiteral("</%1>").arg(var.m_strName) + kCrLf).toStdU16String();
        m_columns.push_back(std::move(column));
        return true;
    });
    // Between two values the one text of a closing and an opening tag, copied at once.
    m_strCaseStart = m_strCaseOpen + (m_columns.empty() ? m_strCaseClose : m_columns.front().strOpen);
    // Each column's strAfter joins its close tag to the next column's open tag, or to the case
    // close for the last column. With columns A and B: CaseStart ends in "<A>", A's strAfter is
    // "</A>" then "<B>", and B's ends with the case close.
    for (std::size_t k = 0; k < m_columns.size(); ++k)
        m_columns[k].strAfter
            = m_columns[k].strClose + (k + 1 < m_columns.size() ? m_columns[k + 1].strOpen : m_strCaseClose);
}

// UTF-16 units laid out at the end of a byte array through a pointer: the array
// is resized to its storage once, grown only when that is full (to twice its
// size), and cut to what was written at the end, not resized for every piece,
// which cost a fifth of the export.
class CExportSASXml::CUnits
{
public:
    // Writing starts at the array's present size. Nothing is laid out until the first Room, so m_d
    // stays null until then.
    explicit CUnits(QByteArray& out)
        : m_out(out)
        , m_nUsed(out.size())
    {
    }
    // Cuts the array to what was written. ValueText reads its array only after this has run.
    ~CUnits() { m_out.resize(Used()); }
    CUnits(const CUnits&) = delete;
    CUnits& operator=(const CUnits&) = delete;

    // Room for n units at the end; Keep then says where what was written ends.
    char16_t* Room(qsizetype n)
    {
        // Room is counted in units and the array in bytes. Room does not move the end; Keep or Put
        // must follow for the units to count.
        if (m_end - m_d < n)
            Grow(n);
        return m_d;
    }
    void Keep(char16_t* pEnd) { m_d = pEnd; }
    void Put(const char16_t* p, qsizetype n)
    {
        char16_t* d = Room(n);
        // Two bytes per UTF-16 unit.
        std::memcpy(d, p, static_cast<std::size_t>(2 * n));
        m_d = d + n;
    }
    void Put(const std::u16string& str) { Put(str.data(), static_cast<qsizetype>(str.size())); }

private:
    // Before the first Room there is no pointer yet, and the size is the array's size at the
    // start.
    qsizetype Used() const { return m_d ? reinterpret_cast<const char*>(m_d) - m_out.constData() : m_nUsed; }
    // The array's whole storage is taken first; only when that is full does it grow.
    void Grow(qsizetype n)
    {
        const qsizetype nUsed = Used();
        // Even an empty array takes at least 4096 bytes, so the first value needs no further
        // growth.
        const qsizetype nHeld = std::max<qsizetype>(m_out.capacity(), 4096);
        // If the request fits in the storage already held, the array takes all of it. Otherwise it
        // grows to the larger of the need and twice the held size. Example: 0 used, 0 capacity, 18
        // units needed: 36 bytes fit in 4096, so the array becomes 4096 bytes.
        m_out.resize(nUsed + 2 * n <= nHeld ? nHeld : std::max(nUsed + 2 * n, 2 * nHeld));
        m_d = reinterpret_cast<char16_t*>(m_out.data() + nUsed);
        // The end is kept at an even byte count, so a unit never sits half outside the array.
        m_end = reinterpret_cast<char16_t*>(m_out.data() + (m_out.size() & ~qsizetype(1)));
    }

    QByteArray& m_out;
    qsizetype m_nUsed;
    char16_t* m_d = nullptr;
    char16_t* m_end = nullptr;
};

namespace {

// The decimal digits of v at d, at least nWidth of them (zeros before), as "%0*u"
// writes them; returns their end.
char16_t* PutDigits(char16_t* d, std::uint64_t v, int nWidth = 1)
{
    // Twenty places hold the longest 64-bit value. The digits are made last first and then copied
    // out in reverse.
    char16_t digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    // Zeros fill up to nWidth first: 7 at width 2 gives "07". Zero itself still gives one "0"
    // through the do-while.
    for (; nWidth > n; --nWidth)
        *d++ = u'0';
    while (n > 0)
        *d++ = digits[--n];
    return d;
}

std::uint64_t Magnitude(LONG l)
{
    // The value is widened to 64 bits before the negation, so even the lowest LONG turns positive
    // without overflow.
    const std::int64_t n = l;
    return static_cast<std::uint64_t>(n < 0 ? -n : n);
}

// A minus before a number below zero; returns where the digits go.
char16_t* PutSign(char16_t* d, LONG l)
{
    if (l < 0)
        *d++ = u'-';
    return d;
}

// lMin over lDiv with nDecimals decimals, as "%.*f" writes the double lMin / lDiv,
// when lDiv is a positive divisor of 10^nDecimals and nDecimals is at most six;
// null otherwise. The quotient then has at most nDecimals decimals, and the
// double nearest it (|lMin| <= 2^31) is off by far less than half of the last
// decimal, so the correctly rounded text of the double is the quotient's own.
char16_t* PutFixed(char16_t* d, LONG lMin, LONG lDiv, UINT nDecimals)
{
    static constexpr std::uint32_t kPowers[] = { 1, 10, 100, 1000, 10000, 100000, 1000000 };
    // Returns null when the quotient may need more than nDecimals decimals. The caller then falls
    // back to ValueText.
    if (nDecimals > 6 || lDiv <= 0)
        return nullptr;
    const std::uint32_t nScale = kPowers[nDecimals];
    const auto div = static_cast<std::uint32_t>(lDiv);
    // Example: lDiv 4 with 2 decimals divides 100. lMin 5 then gives 1, then ".", then 1 × 25, so
    // "1.25". lDiv 3 does not divide 100, so the result is null.
    if (nScale % div != 0)
        return nullptr;
    const std::uint64_t u = Magnitude(lMin);
    // The sign is taken from lMin, so -5 over 100 gives "-0.05" even though its whole part is
    // zero.
    d = PutDigits(PutSign(d, lMin), u / div);
    if (nDecimals == 0)
        return d;
    *d++ = u'.';
    // The remainder is scaled to nDecimals places and zero-padded. Example: -1234 over 100 with 2
    // decimals gives "-12.34".
    return PutDigits(d, u % div * (nScale / div), static_cast<int>(nDecimals));
}

// Whether a text holds markup (a brace or a backslash), which its plain text takes out.
bool HasMarkup(const QString& str)
{
    // A text without these has nothing for PlainText to remove, so PutValue copies it escaped,
    // with no plain-text pass.
    for (const QChar ch : str)
        if (ch == u'{' || ch == u'}' || ch == u'\\')
            return true;
    return false;
}

// The text with XML's markup characters and the two comparison signs as entities,
// as CPrepareXML::EscapeSpecialChars gives it.
template <class Out> void PutEscaped(Out& out, const QString& str)
{
    const qsizetype n = str.size();
    const auto* s = reinterpret_cast<const char16_t*>(str.utf16());
    // Six units is the longest entity ("&quot;" or "&apos;"), so the room for 6 × n covers any
    // text.
    char16_t* d = out.Room(6 * n);
    const auto put = [&d](std::u16string_view entity) {
        std::copy(entity.begin(), entity.end(), d);
        d += entity.size();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = s[i];
        // The five escaped ASCII characters all sit at or below '>', so any higher unit other than
        // ≤ and ≥ is copied straight through.
        if (ch > u'>' && ch != 0x2264 && ch != 0x2265) {
            *d++ = ch;
            continue;
        }
        switch (ch) {
        case u'<':
            put(u"&lt;");
            break;
        case u'>':
            put(u"&gt;");
            break;
        case u'"':
            put(u"&quot;");
            break;
        case u'\'':
            put(u"&apos;");
            break;
        case u'&':
            put(u"&amp;");
            break;
        case 0x2264:
            put(u"&lt;=");
            break;
        case 0x2265:
            put(u"&gt;=");
            break;
        default:
            *d++ = ch;
            break;
        }
    }
    out.Keep(d);
}

} // namespace

void CExportSASXml::PutValue(
    const Column& column, const CVekValue* pValue, const CVekValue* pSecond, CUnits& out) const
{
    // The kinds every export is full of are laid out here; any other is made as a
    // text by ValueText, which gives each kind the same.
    const bool bHasValue = pValue && pValue->IsValueSet() && !pValue->IsMissing();
    // A missing text value is always ".". A missing number gets the precomputed missing text.
    if (!bHasValue) {
        if (column.bText)
            out.Put(u".", 1);
        else
            out.Put(m_strMissing);
        return;
    }
    if (column.bText) {
        // File paths and text without markup go out escaped as stored. Text with markup goes to
        // ValueText for its plain text.
        if (column.bFilePath || !HasMarkup(pValue->m_strDisp)) {
            PutEscaped(out, pValue->m_strDisp);
            return;
        }
    } else if (pValue->IsNumber()) {
        if (column.bDate) {
            CDateItem date;
            // A day number that CDateItem rejects prints as ".".
            if (!date.SetDate(pValue->m_range.lMin)) {
                out.Put(u".", 1);
                return;
            }
            static const char16_t* const months[] = { u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN", u"JUL",
                u"AUG", u"SEP", u"OCT", u"NOV", u"DEC" };
            // Room for a day and a year of up to ten digits each, plus three month letters. An
            // example output is "05" then "MAR" then a four-digit year.
            char16_t* d = out.Room(10 + 3 + 10);
            d = PutDigits(d, static_cast<unsigned>(date.GetDay()), 2);
            const int nMonth = date.GetMonth();
            if (nMonth >= 1 && nMonth <= 12)
                d = std::copy_n(months[nMonth - 1], 3, d);
            d = PutDigits(d, static_cast<unsigned>(date.GetYear()), 4);
            out.Keep(d);
            return;
        }
        if (column.bTime) {
            PutEscaped(out, pValue->m_strDisp);
            return;
        }
        // A sign, ten digits, the point and six decimals at most.
        char16_t* d = out.Room(18);
        // The value is read as lMin over lDiv. Fixed decimals come from the variable. A whole
        // quotient is printed as an integer, and other quotients get six decimals, as "%f" would.
        const LONG lMin = pValue->m_range.lMin;
        const LONG lDiv = pValue->m_range.lDiv;
        char16_t* pEnd = nullptr;
        if (column.nDecimals > 0)
            pEnd = PutFixed(d, lMin, lDiv, column.nDecimals);
        else if (lDiv > 0 && lMin % lDiv == 0)
            pEnd = PutDigits(PutSign(d, lMin), Magnitude(lMin) / static_cast<std::uint64_t>(lDiv));
        else
            pEnd = PutFixed(d, lMin, lDiv, 6);
        if (pEnd) {
            out.Keep(pEnd);
            return;
        }
        // Nothing was kept when the fast path gave up, so the text of ValueText goes where the
        // digits would have gone.
        out.Keep(d);
    }
    const QString str = ValueText(column, pValue, pSecond);
    out.Put(reinterpret_cast<const char16_t*>(str.utf16()), str.size());
}

void CExportSASXml::PutCase(CVekIntData* pValues, QByteArray& bytes) const
{
    // The case's units are added after whatever bytes already hold, so a run packs many cases one
    // after another.
    CUnits out(bytes);
    out.Put(m_strCaseStart);
    for (const Column& column : m_columns) {
        // Only a month-and-year date has iSecond set. Its second part's value is passed so that
        // ValueText can check it.
        const CVekValue* pSecond
            = column.iSecond >= 0 ? BoundValue(pValues, static_cast<UINT>(column.iSecond)) : nullptr;
        PutValue(column, BoundValue(pValues, column.nIndex), pSecond, out);
        out.Put(column.strAfter);
    }
}

bool CExportSASXml::WriteValues(CVekVersDict* pDict, const CExclusionList* pList)
{
    if (!m_Data.IsOpen()) {
        m_strError = QStringLiteral("XML file must be open to perform this function.");
        return false;
    }
    MakeColumns(pDict, pList);
    // The buffer holds only this one case.
    m_case.resize(0);
    PutCase(pDict->GetValues(), m_case);
    // The byte count over two gives the number of UTF-16 units written.
    return CVekVersDict::WriteUtf16(&m_Data, reinterpret_cast<const char16_t*>(m_case.constData()), m_case.size() / 2)
        || Fail(m_Data);
}

// Elements made on a reading thread, from the columns the writer took from the dictionary.
class CExportSASXml::CCaseMakerOf : public CCaseMaker
{
public:
    explicit CCaseMakerOf(const CExportSASXml& writer)
        : m_writer(writer)
    {
    }

    void Make(CVekIntData& values, CCaseRun& run) override
    {
        // Appends this case's units to the run. The writer must outlive the maker, which only
        // keeps a reference to it.
        m_writer.PutCase(&values, run.bytes);
        ++run.nCases;
    }

private:
    const CExportSASXml& m_writer;
};

std::unique_ptr<CCaseMaker> CExportSASXml::NewCaseMaker(CVekVersDict* pDict, const CExclusionList* pList)
{
    // Returns no maker unless the data file is open. The columns are built before any maker
    // exists.
    if (!m_Data.IsOpen())
        return nullptr;
    MakeColumns(pDict, pList);
    return std::make_unique<CCaseMakerOf>(*this);
}

qsizetype CExportSASXml::CaseBytes() const
{
    if (!m_bColumns)
        return 0;
    // The tag texts of one case plus one unit per column for its value, as a byte count, the least
    // a "." value takes.
    std::size_t nUnits = m_strCaseStart.size() + m_columns.size();
    for (const Column& column : m_columns)
        nUnits += column.strAfter.size();
    return static_cast<qsizetype>(2 * nUnits);
}

bool CExportSASXml::WriteCases(const CCaseRun& run)
{
    if (!m_Data.IsOpen()) {
        m_strError = QStringLiteral("XML file must be open to perform this function.");
        return false;
    }
    // The run's bytes are already complete elements, so they are written as they are.
    return CVekVersDict::WriteUtf16(
               &m_Data, reinterpret_cast<const char16_t*>(run.bytes.constData()), run.bytes.size() / 2)
        || Fail(m_Data);
}

QString CExportSASXml::ValueText(const CVekVar& var) const
{
    const CVekValue* pSecond = nullptr;
    if (var.IsDate() && var.GetPartCount() == 2)
        if (const CVekVar* pPart = var.GetPart(1))
            pSecond = pPart->GetVarData();
    QByteArray units;
    {
        CUnits out(units);
        PutValue(ColumnOf(var), var.GetVarData(), pSecond, out);
    }
    return QString(reinterpret_cast<const QChar*>(units.constData()), units.size() / 2);
}

QString CExportSASXml::RecodeNumeric(const CVekVar& var) const
{
    return RecodeNumeric(ColumnOf(var), var.GetVarData());
}

QString CExportSASXml::ValueText(const Column& column, const CVekValue* pValue, const CVekValue* pSecondValue) const
{
    const bool bHasValue = pValue && pValue->IsValueSet() && !pValue->IsMissing();
    const bool bNumeric = !column.bText;
    // The same choice as the constructor's m_strMissing. Text columns always use ".".
    const QString strMissing = m_Items.m_iSpecialMode == EXPORT_SPECIAL_CODES
        ? m_Items.m_strCodes[EXPORT_MISSING]
        : QStringLiteral(".");
    if (!bHasValue)
        return bNumeric ? strMissing : QStringLiteral(".");
    if (!bNumeric) {
        if (column.bFilePath)
            return CPrepareXML::EscapeSpecialChars(pValue->m_strDisp);
        // Text with markup is first turned into plain text in the export's character set, then
        // escaped.
        return CPrepareXML::EscapeSpecialChars(PlainText(pValue->m_strDisp, m_nCharSet));
    }
    if (pValue->IsNumber()) {
        if (column.bDate) {
            CDateItem date;
            if (!date.SetDate(pValue->m_range.lMin))
                return QStringLiteral(".");
            return QString::asprintf("%02u", static_cast<unsigned>(date.GetDay()))
                + MonthAbbrev(date.GetMonth())
                + QString::asprintf("%04u", static_cast<unsigned>(date.GetYear()));
        }
        if (column.bTime)
            return CPrepareXML::EscapeSpecialChars(pValue->m_strDisp);
        // This path gives the texts that PutValue's fast path mirrors: fixed decimals, else an
        // integer when whole, else "%f".
        const double d = pValue->Bottom();
        if (column.nDecimals > 0)
            return QString::number(d, 'f', static_cast<int>(column.nDecimals));
        return WholeOr(d, -1);
    }
    // A value that is not a number is recoded when it is special, or when its column is neither a
    // date nor a time.
    if (pValue->IsSpecial() || (!column.bDate && !column.bTime))
        return RecodeNumeric(column, pValue);
    if (column.bDate) {
        CDateItem date;
        // A month-and-year date gives only the month letters and the year, and only when its
        // second part has a display text. Otherwise it gives the missing text.
        if (pSecondValue && !pSecondValue->m_strDisp.isEmpty() && date.SetDate(pValue->m_range.lMin))
            return MonthAbbrev(date.GetMonth())
                + QString::asprintf("%04u", static_cast<unsigned>(date.GetYear()));
        return strMissing;
    }
    return CPrepareXML::EscapeSpecialChars(pValue->m_strDisp);
}

QString CExportSASXml::RecodeNumeric(const Column& column, const CVekValue* pValue) const
{
    if (!pValue)
        return QStringLiteral(".");
    const int nMode = m_Items.m_iSpecialMode;
    // Date and time columns get "." in every recode mode except nothing and codes.
    if ((column.bDate || column.bTime) && nMode != EXPORT_SPECIAL_NOTHING && nMode != EXPORT_SPECIAL_CODES)
        return QStringLiteral(".");
    switch (nMode) {
    case EXPORT_SPECIAL_INTEGER:
        return QString::number(pValue->m_lData);
    case EXPORT_SPECIAL_BOTTOM:
        return QString::number(static_cast<qlonglong>(pValue->Bottom()));
    case EXPORT_SPECIAL_TOP:
        return QString::number(static_cast<qlonglong>(pValue->Top()));
    case EXPORT_SPECIAL_MIDDLE:
        // The middle keeps two decimals unless it is whole. Example: bottom 10 and top 19 give
        // "14.50", while 10 and 20 give "15".
        return WholeOr((pValue->Bottom() + pValue->Top()) * 0.5, 2);
    case EXPORT_SPECIAL_CODES:
        // The user's code for the value's kind, escaped for XML.
        return CPrepareXML::EscapeSpecialChars(m_Items.m_strCodes[ExportKindOf(pValue->m_wFlags)]);
    default:
        return QStringLiteral(".");
    }
}

bool CExportSASXml::WriteFmtLabels(CVekVersDict* pDict, const CExclusionList* pList)
{
    ForEachExported(pDict, pList, [&](const CVekVar& var) {
        // Variables with a combo index of 0 or more add no code values here.
        if (var.m_iCombo >= 0)
            return true;
        const bool bAutomatic = (var.m_iType & VARTYPE_AUTOMATIC) != 0;
        // Non-automatic dates and times add no code values of their own, but their parts still do.
        if (!((var.IsDate() || var.IsTime()) && !bAutomatic))
            m_pLabels->AddCodeValues(&var, false, 0);
        // The parts' code values are added for every variable that gets this far, dates included.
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
    // The FORMAT statement lists numeric variables first and text variables second. Each line is
    // the name and its label name with a trailing dot. Variables without a label name are left
    // out.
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
    // The semicolon ends the FORMAT statement that OpenFile began.
    str += u';' + kCrLf;
    if (!m_Program.WriteText(str)) {
        m_strError = Message("Cannot create format statement file: %1", m_Program.Target());
        return false;
    }
    return true;
}

bool CExportSASXml::CloseFile()
{
    // The root elements are closed before the files are committed. A failure in either file stops
    // the close before the labels are finished.
    if (!m_Data.WriteText(QStringLiteral("</VEKEXPORT>") + kCrLf))
        return Fail(m_Data);
    if (!m_Map.WriteText(QStringLiteral("</SXLEMAP>") + kCrLf))
        return Fail(m_Map);
    // The labels file gets its closing tag here but keeps its temporary name, so CommitAll can
    // rename all four files at once.
    if (!m_pLabels->Finish()) {
        m_strError = Message("Cannot create format labels file: %1", m_pLabels->GetErrorMessage());
        return false;
    }
    QString strWhy;
    QString strFailed;
    // The first file that fails decides the message, by comparing its target with the program and
    // labels paths. Any other target is reported as the SAS XML file.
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
