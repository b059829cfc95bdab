// CSasFile: header records, NAMESTRs and IBM doubles of a SAS transport file.
#include "warehouse/ExportSasFile.h"

#include <QtEndian>

#include <cstring>

namespace {

const char kLibraryHeader[]
    = "HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!000000000000000000000000000000  ";
const char kMemberHeader[]
    = "HEADER RECORD*******MEMBER  HEADER RECORD!!!!!!!000000000000000001600000000140  ";
const char kDescriptorHeader[]
    = "HEADER RECORD*******DSCRPTR HEADER RECORD!!!!!!!000000000000000000000000000000  ";
const char kObsHeader[] = "HEADER RECORD*******OBS     HEADER RECORD!!!!!!!000000000000000000000000000000  ";
// Each literal must be one record plus its terminator: WriteObs writes exactly kRecord bytes of
// kObsHeader, and appending kLibraryHeader to a QByteArray stops at the terminator, giving 80
// bytes.
static_assert(sizeof(kLibraryHeader) == sasxport::kRecord + 1);
static_assert(sizeof(kObsHeader) == sasxport::kRecord + 1);

// The bytes blank-padded or cut to n.
QByteArray Field(const QByteArray& bytes, int n)
{
    // The bytes are cut or blank-padded to exactly n: "ABC" with n = 8 gives "ABC" and five
    // blanks, and a 10-byte input keeps its first 8.
    QByteArray out = bytes.left(n);
    if (out.size() < n)
        out.append(n - out.size(), ' ');
    return out;
}

void PutShort(char* p, short n)
{
    // The cast to unsigned keeps the two's-complement bits, so -1 is written as FF FF. The high
    // byte goes first because the NAMESTR layout is big-endian.
    const auto u = static_cast<std::uint16_t>(n);
    p[0] = static_cast<char>(u >> 8);
    p[1] = static_cast<char>(u & 0xFF);
}

void PutLong(char* p, std::int32_t n)
{
    // Most significant byte first: 0x01020304 is written as 01 02 03 04.
    const auto u = static_cast<std::uint32_t>(n);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((u >> (24 - 8 * i)) & 0xFF);
}

void PutBytes(char* p, const QByteArray& bytes, int n)
{
    // Exactly n bytes are always copied, so an empty input still fills its field with blanks, as
    // with the input format name.
    const QByteArray f = Field(bytes, n);
    std::memcpy(p, f.constData(), static_cast<std::size_t>(n));
}

} // namespace

QString CSasFile::DataSetName(const QString& strTitle)
{
    // Only ASCII letters count, so the later toLatin1 of the name sees plain ASCII only.
    const auto isLetter = [](QChar ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); };
    QString str;
    for (const QChar ch : strTitle) {
        if (str.size() == sasxport::kNameBytes)
            break;
        // A digit is kept only after something already kept. For example, "2024 survey-a" drops
        // the leading digits, the blank and the hyphen, which gives "surveya" and then "SURVEYA".
        if (isLetter(ch) || ch == u'_' || (!str.isEmpty() && ch >= u'0' && ch <= u'9'))
            str += ch;
    }
    if (str.isEmpty())
        return QStringLiteral("DEFAULT");
    return str.toUpper();
}

QByteArray CSasFile::DateTimeText(const QDateTime& dt)
{
    static const char* const months[]
        = { "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC" };
    const QDate d = dt.date();
    const QTime t = dt.time();
    // (month + 11) % 12 maps 1..12 to 0..11, so March (3) gives 14 % 12 = 2, which is "MAR".
    // Together with the two-digit year the text is 16 bytes: 2 + 3 + 2 + 3 × 3.
    return QString::asprintf("%02d%s%02d:%02d:%02d:%02d", d.day(), months[(d.month() + 11) % 12],
        d.year() % 100, t.hour(), t.minute(), t.second())
        .toLatin1();
}

bool CSasFile::WriteHeaders(const QString& strTitle, UINT nVariables, QString* pDataSet)
{
    // One stamp serves as both the created and the modified time. SetTime fixes it, so two runs
    // can give the same bytes.
    const QByteArray stamp = DateTimeText(m_time.isValid() ? m_time : QDateTime::currentDateTime());
    const QString strName = DataSetName(strTitle);
    if (pDataSet)
        *pDataSet = strName;
    const QByteArray os(kOsName, 8);
    const QByteArray blanks24(24, ' ');
    const QByteArray second = stamp + QByteArray(64, ' ');
    QByteArray bytes;
    bytes.reserve(8 * sasxport::kRecord);
    bytes += kLibraryHeader;
    // 32 bytes of names and version, plus the 8-byte system name, 24 blanks and the 16-byte stamp,
    // make one 80-byte record.
    bytes += QByteArray("SAS     SAS     SASLIB  8.1     ") + os + blanks24 + stamp;
    bytes += second;
    bytes += kMemberHeader;
    bytes += kDescriptorHeader;
    // Field pads or cuts the data-set name to 8 bytes, so this record is also 8 + 8 + 16 + 8 + 24
    // + 16 = 80 bytes.
    bytes += QByteArray("SAS     ") + Field(strName.toLatin1(), 8) + QByteArray("SASDATA 8.1     ") + os
        + blanks24 + stamp;
    bytes += second;
    // "%04u" gives four digits, so 3 variables give "0003", and the 54 + 4 + 22 bytes make one
    // record.
    bytes += QByteArray("HEADER RECORD*******NAMESTR HEADER RECORD!!!!!!!000000")
        + QString::asprintf("%04u", nVariables).toLatin1() + QByteArray("00000000000000000000  ");
    return Put(bytes);
}

bool CSasFile::WriteNameStr(const SasNameStr& ns)
{
    using namespace sasxport;
    char rec[kNameStr];
    // Zeroing first gives the fill field at kOffFill its zeros. No PutShort writes that field.
    std::memset(rec, 0, sizeof rec);
    PutShort(rec + kOffType, ns.nType);
    PutShort(rec + kOffHash, 0);
    PutShort(rec + kOffLength, ns.nLength);
    PutShort(rec + kOffNumber, ns.nNumber);
    PutBytes(rec + kOffName, ns.name, kNameBytes);
    PutBytes(rec + kOffLabel, ns.label, kLabelBytes);
    PutBytes(rec + kOffFormat, ns.format, 8);
    PutShort(rec + kOffFormatLength, ns.nFormatLength);
    PutShort(rec + kOffFormatDecimals, ns.nFormatDecimals);
    PutShort(rec + kOffJustify, 0);
    PutBytes(rec + kOffInFormat, QByteArray(), 8);
    PutShort(rec + kOffInFormatLength, 0);
    PutShort(rec + kOffInFormatDecimals, 0);
    PutLong(rec + kOffPosition, ns.lPosition);
    // Bytes 88 to 139 are blanks.
    std::memset(rec + kOffRest, ' ', kNameStr - kOffRest);
    return Write(rec, kNameStr);
}

bool CSasFile::PadRecord()
{
    // When Position() is 1060 (eight header records and three NAMESTRs: 640 + 420), nOver is 20
    // and 60 blanks follow.
    const std::int64_t nOver = Position() % sasxport::kRecord;
    if (nOver == 0)
        return true;
    return Put(QByteArray(static_cast<qsizetype>(sasxport::kRecord - nOver), ' '));
}

bool CSasFile::WriteObs()
{
    return Write(kObsHeader, sasxport::kRecord);
}

CSasFile::IbmDouble CSasFile::NumValue(double d)
{
    IbmDouble out {};
    PutNumValue(out.data(), d);
    return out;
}

CSasFile::IbmDouble CSasFile::MissingValue(char chLetter)
{
    // Value-initialization leaves the seven bytes after the letter zero.
    IbmDouble out {};
    out[0] = static_cast<std::uint8_t>(chLetter);
    return out;
}
