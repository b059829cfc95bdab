// The spssio service: a thin layer over ReadStat's .sav writer, so nothing above the platform calls it.
#include "platform/SpssIo.h"

#include "platform/Types.h"

#include <QList>

#include <readstat.h>

#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace platform::spssio {

namespace {

ssize_t WriteBytes(const void* data, size_t len, void* ctx)
{
    auto* writer = static_cast<Writer*>(ctx);
    // A short count, not -1: ReadStat compares the count with the length unsigned,
    // where -1 would read as everything written.
    return writer->Take(static_cast<const char*>(data), len) ? static_cast<ssize_t>(len) : 0;
}

// The dictionary of a system file, as far as the segment names need it. Integers
// are 32-bit in the writer's byte order (little-endian here, which the layout code
// confirms); each record begins with its type.
//
//   file header   176 bytes; "$FL2" or "$FL3"; offset 64 the layout code, 2
//   type 2        variable: +4 type (0 number, 1-255 string width, -1 the
//                 continuation of a string), +8 has label, +12 missing value count
//                 (negative: a range, and one more value), +16 print and +20 write
//                 format, +24 short name (8 bytes, blank-padded); then the label
//                 (length, text padded to 4) and 8 bytes per missing value
//   type 3        value labels: count; each an 8-byte value, a length byte and the
//                 label, padded so that length byte and label fill a multiple of 8
//   type 4        the variables of the labels before: count, then 4 bytes each
//   type 6        document: line count, 80 bytes a line
//   type 7        extension: +4 subtype, +8 element size, +12 element count, data;
//                 subtype 14 lists the strings wider than 255 bytes as
//                 "SHORTNAME=width" entries ended by NUL and tab
//   type 999      end of the dictionary: 4 bytes of filler
constexpr qsizetype kHeaderSize = 176;
constexpr qsizetype kLayoutCodeAt = 64;
constexpr qsizetype kVarTypeAt = 4;
constexpr qsizetype kVarNameAt = 24;
constexpr qsizetype kVarSize = 32;
constexpr qsizetype kNameSize = 8;
constexpr int kRecVariable = 2;
constexpr int kRecValueLabels = 3;
constexpr int kRecLabelVariables = 4;
constexpr int kRecDocument = 6;
constexpr int kRecExtension = 7;
constexpr int kRecEnd = 999;
constexpr int kSubtypeLongStrings = 14;
// A segment holds 255 bytes of the string and takes the room of 256; SPSS counts
// 252 bytes a segment when it splits a width.
constexpr int kSegmentBytes = 252;
// Records no larger: a count past it is not a dictionary this code reads.
constexpr qint64 kMaxRecord = qint64 { 1 } << 30;

enum class Scan { Incomplete, Unreadable, Ok };

qint64 Int32At(const QByteArray& bytes, qsizetype pos)
{
    return static_cast<std::int32_t>(platform::le::Get32(bytes.constData(), static_cast<std::size_t>(pos)));
}

// The length of the record at pos, once all of it is in bytes.
Scan RecordLength(const QByteArray& bytes, qsizetype pos, qsizetype& nLength)
{
    const qsizetype nLeft = bytes.size() - pos;
    const auto need = [&](qint64 n) {
        if (n < 0 || n > kMaxRecord)
            return Scan::Unreadable;
        nLength = static_cast<qsizetype>(n);
        return n <= nLeft ? Scan::Ok : Scan::Incomplete;
    };
    if (nLeft < 8)
        return Scan::Incomplete;
    switch (Int32At(bytes, pos)) {
    case kRecVariable: {
        if (nLeft < kVarSize)
            return Scan::Incomplete;
        qint64 n = kVarSize;
        if (Int32At(bytes, pos + 8) == 1) {
            if (nLeft < n + 4)
                return Scan::Incomplete;
            const qint64 nLabel = Int32At(bytes, pos + n);
            if (nLabel < 0 || nLabel > kMaxRecord)
                return Scan::Unreadable;
            n += 4 + (nLabel + 3) / 4 * 4;
        }
        const qint64 nMissing = Int32At(bytes, pos + 12);
        if (nMissing < -3 || nMissing > 3)
            return Scan::Unreadable;
        return need(n + 8 * (nMissing < 0 ? -nMissing : nMissing));
    }
    case kRecValueLabels: {
        const qint64 nCount = Int32At(bytes, pos + 4);
        if (nCount < 0 || nCount > kMaxRecord / 9)
            return Scan::Unreadable;
        qint64 n = 8;
        for (qint64 i = 0; i < nCount; ++i) {
            if (n + 9 > nLeft)
                return need(n + 9);
            const qint64 nLabel = static_cast<unsigned char>(bytes[pos + n + 8]);
            n += 8 + (nLabel + 1 + 7) / 8 * 8;
        }
        return need(n);
    }
    case kRecLabelVariables:
    case kRecDocument: {
        const qint64 nCount = Int32At(bytes, pos + 4);
        if (nCount < 0 || nCount > kMaxRecord / 80)
            return Scan::Unreadable;
        return need(8 + nCount * (Int32At(bytes, pos) == kRecDocument ? 80 : 4));
    }
    case kRecExtension: {
        if (nLeft < 16)
            return Scan::Incomplete;
        const qint64 nSize = Int32At(bytes, pos + 8);
        const qint64 nCount = Int32At(bytes, pos + 12);
        if (nSize < 0 || nCount < 0 || nSize > kMaxRecord || nCount > kMaxRecord)
            return Scan::Unreadable;
        return need(16 + nSize * nCount);
    }
    case kRecEnd:
        return need(8);
    default:
        return Scan::Unreadable;
    }
}

QByteArray ShortName(const QByteArray& bytes, qsizetype pos)
{
    return bytes.mid(pos + kVarNameAt, kNameSize).trimmed();
}

// ReadStat names the segments after a string's short name with one more character
// that counts 0-9, A-Z and starts again: past 36 segments the names repeat, and one
// may be the string's own name. The second and later segment of each string gets
// a name no other variable of the file has; the first keeps the string's name.
void NameSegmentsApart(QByteArray& bytes, qsizetype nEnd)
{
    std::vector<qsizetype> vars; // the type 2 records that are not continuations
    std::map<QByteArray, int> segments; // first segment's short name -> segment count
    for (qsizetype pos = kHeaderSize, nLength = 0; pos < nEnd; pos += nLength) {
        if (RecordLength(bytes, pos, nLength) != Scan::Ok)
            return;
        const qint64 nType = Int32At(bytes, pos);
        if (nType == kRecVariable && Int32At(bytes, pos + kVarTypeAt) != -1)
            vars.push_back(pos);
        if (nType == kRecExtension && Int32At(bytes, pos + 4) == kSubtypeLongStrings) {
            const QByteArray data = bytes.mid(pos + 16, nLength - 16);
            for (const QByteArray& entry : data.split('\t')) {
                const qsizetype nEq = entry.indexOf('=');
                if (nEq <= 0)
                    continue;
                bool ok = false;
                const int nWidth = entry.mid(nEq + 1).replace('\0', QByteArray()).toInt(&ok);
                if (ok && nWidth > 255)
                    segments[entry.left(nEq).trimmed()] = (nWidth + kSegmentBytes - 1) / kSegmentBytes;
            }
        }
    }
    if (segments.empty())
        return;
    std::vector<bool> isLater(vars.size(), false);
    for (std::size_t i = 0; i < vars.size(); ++i) {
        const auto it = segments.find(ShortName(bytes, vars[i]));
        if (it == segments.end())
            continue;
        for (int k = 1; k < it->second && i + 1 < vars.size(); ++k)
            isLater[++i] = true;
    }
    std::set<QByteArray> taken;
    for (std::size_t i = 0; i < vars.size(); ++i)
        taken.insert(ShortName(bytes, vars[i]));
    std::set<QByteArray> kept;
    for (std::size_t i = 0; i < vars.size(); ++i)
        if (!isLater[i])
            kept.insert(ShortName(bytes, vars[i]));
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int nNext = 0;
    for (std::size_t i = 0; i < vars.size(); ++i) {
        if (!isLater[i])
            continue;
        const QByteArray name = ShortName(bytes, vars[i]);
        if (!kept.count(name)) {
            kept.insert(name);
            continue;
        }
        // The first five characters, as ReadStat keeps, and a count of up to three.
        const QByteArray prefix = name.left(5);
        QByteArray fresh;
        do {
            QByteArray suffix;
            for (int n = nNext++; suffix.isEmpty() || n > 0; n /= 36)
                suffix.prepend(kDigits[n % 36]);
            fresh = prefix + suffix;
        } while (fresh.size() <= kNameSize && taken.count(fresh));
        if (fresh.size() > kNameSize)
            return;
        taken.insert(fresh);
        kept.insert(fresh);
        std::memcpy(bytes.data() + vars[i] + kVarNameAt, fresh.leftJustified(kNameSize, ' ').constData(),
            static_cast<std::size_t>(kNameSize));
    }
}

} // namespace

Writer::Writer(Sink sink)
    : m_sink(std::move(sink))
    , m_writer(readstat_writer_init())
{
    if (m_writer)
        readstat_set_data_writer(m_writer, &WriteBytes);
}

Writer::~Writer()
{
    if (m_writer)
        readstat_writer_free(m_writer);
}

QString Writer::ErrorText(int code)
{
    return QString::fromUtf8(readstat_error_message(static_cast<readstat_error_t>(code)));
}

int Writer::OutOfMemory()
{
    return READSTAT_ERROR_MALLOC;
}

int Writer::OpenError()
{
    return READSTAT_ERROR_OPEN;
}

int Writer::WriteError()
{
    return READSTAT_ERROR_WRITE;
}

int Writer::AddVariable(const QByteArray& name, bool bString, int width)
{
    if (!m_writer)
        return -1;
    readstat_variable_t* variable = readstat_add_variable(m_writer, name.constData(),
        bString ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE, bString ? static_cast<size_t>(width) : 0);
    if (!variable)
        return -1;
    m_vars.push_back(variable);
    m_sets.push_back(nullptr);
    return static_cast<int>(m_vars.size()) - 1;
}

void Writer::SetLabel(int var, const QByteArray& label)
{
    if (readstat_variable_t* variable = Variable(var))
        readstat_variable_set_label(variable, label.constData());
}

void Writer::SetFormat(int var, const QByteArray& format)
{
    if (readstat_variable_t* variable = Variable(var))
        readstat_variable_set_format(variable, format.constData());
}

int Writer::AddMissingValue(int var, double value)
{
    readstat_variable_t* variable = Variable(var);
    return variable ? readstat_variable_add_missing_double_value(variable, value) : READSTAT_ERROR_MALLOC;
}

int Writer::AddMissingRange(int var, double lo, double hi)
{
    readstat_variable_t* variable = Variable(var);
    return variable ? readstat_variable_add_missing_double_range(variable, lo, hi) : READSTAT_ERROR_MALLOC;
}

int Writer::AddMissingString(int var, const QByteArray& value)
{
    readstat_variable_t* variable = Variable(var);
    if (!variable)
        return READSTAT_ERROR_MALLOC;
    m_missingStrings.push_back(value);
    m_missingStrings.back().detach();
    return readstat_variable_add_missing_string_value(variable, m_missingStrings.back().constData());
}

int Writer::AddValueLabel(int var, double value, const QByteArray& label)
{
    readstat_variable_t* variable = Variable(var);
    if (!variable)
        return READSTAT_ERROR_MALLOC;
    readstat_label_set_t*& set = m_sets[static_cast<std::size_t>(var)];
    if (!set) {
        const QByteArray name = QByteArray("labels") + QByteArray::number(var + 1);
        set = readstat_add_label_set(m_writer, READSTAT_TYPE_DOUBLE, name.constData());
        if (!set)
            return READSTAT_ERROR_MALLOC;
        readstat_variable_set_label_set(variable, set);
    }
    readstat_label_double_value(set, value, label.constData());
    return READSTAT_OK;
}

bool Writer::Take(const char* data, std::size_t len)
{
    if (m_bOwnRow) {
        // The row ReadStat passes is the one it was given nothing for: the
        // caller's case goes in its place, provided it is as long.
        m_bOwnRow = false;
        return len == m_nOwnRow && m_bDictionaryPassed && (len == 0 || m_sink(m_pOwnRow, len));
    }
    if (m_bDictionaryPassed)
        return m_sink(data, len);
    m_pending.append(data, static_cast<qsizetype>(len));
    if (m_scan == 0) {
        if (m_pending.size() < kHeaderSize)
            return true;
        m_scan = kHeaderSize;
        // A layout this code does not read goes out as it came.
        const bool bKnown = (m_pending.startsWith("$FL2") || m_pending.startsWith("$FL3"))
            && Int32At(m_pending, kLayoutCodeAt) == 2;
        if (!bKnown)
            return Release(false);
    }
    for (qsizetype nLength = 0;;) {
        switch (RecordLength(m_pending, m_scan, nLength)) {
        case Scan::Incomplete:
            return true;
        case Scan::Unreadable:
            return Release(false);
        case Scan::Ok:
            break;
        }
        const bool bEnd = Int32At(m_pending, m_scan) == kRecEnd;
        m_scan += nLength;
        if (bEnd)
            return Release(true);
    }
}

bool Writer::Release(bool bWhole)
{
    if (bWhole)
        NameSegmentsApart(m_pending, m_scan);
    m_bDictionaryPassed = true;
    const QByteArray bytes = std::exchange(m_pending, QByteArray());
    return bytes.isEmpty() || m_sink(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

int Writer::Begin(long rows)
{
    if (!m_writer)
        return READSTAT_ERROR_MALLOC;
    return readstat_begin_writing_sav(m_writer, this, rows);
}

int Writer::Validate(int var)
{
    readstat_variable_t* variable = Variable(var);
    return variable ? readstat_validate_variable(m_writer, variable) : READSTAT_ERROR_MALLOC;
}

int Writer::BeginRow()
{
    return readstat_begin_row(m_writer);
}

int Writer::InsertNumber(int var, double value)
{
    return readstat_insert_double_value(m_writer, Variable(var), value);
}

int Writer::InsertSystemMissing(int var)
{
    return readstat_insert_missing_value(m_writer, Variable(var));
}

int Writer::InsertString(int var, const QByteArray& value)
{
    return readstat_insert_string_value(m_writer, Variable(var), value.constData());
}

int Writer::InsertString(int var, const char* value)
{
    return readstat_insert_string_value(m_writer, Variable(var), value);
}

int Writer::EndRow()
{
    return readstat_end_row(m_writer);
}

bool Writer::Slot(int var, std::size_t& offset, std::size_t& bytes) const
{
    const readstat_variable_t* variable = Variable(var);
    if (!variable || variable->offset < 0)
        return false;
    offset = static_cast<std::size_t>(variable->offset);
    bytes = readstat_variable_get_storage_width(variable);
    return true;
}

int Writer::EndRowWith(const char* row, std::size_t len)
{
    m_pOwnRow = row;
    m_nOwnRow = len;
    m_bOwnRow = true;
    const int err = readstat_end_row(m_writer);
    // A row ReadStat never passed on is not written.
    const bool bPassed = !m_bOwnRow;
    m_bOwnRow = false;
    return err != READSTAT_OK || bPassed ? err : READSTAT_ERROR_WRITE;
}

int Writer::End()
{
    const int err = readstat_end_writing(m_writer);
    if (err != READSTAT_OK)
        return err;
    // Only a dictionary cut short stays here, and then ReadStat has failed already.
    return m_bDictionaryPassed || Release(false) ? READSTAT_OK : READSTAT_ERROR_WRITE;
}

} // namespace platform::spssio
