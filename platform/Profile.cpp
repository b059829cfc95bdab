// The settings profile over QSettings INI files, and the window-placement text.
#include "platform/Profile.h"

#include <QMutex>
#include <QSettings>

#include <limits>

namespace platform {

namespace {

// Organization and application names. QSettings derives the default user and machine file paths
// from them, and UserFile reuses them for a test root.
const QString kOrganization = QStringLiteral("Brenlow Research");
const QString kApplication = QStringLiteral("Vek 5.0");

// Guards g_root and g_machineFile. An empty value in either means the QSettings default path is
// used.
QMutex g_mutex;
QString g_root;
QString g_machineFile;

// Each call opens its own QSettings on an explicit file: no fallback to the
// machine-wide or organization-wide files can mix into the user's values, and
// QSettings keeps objects on one file in one process in step.
QString UserFile()
{
    QMutexLocker lock(&g_mutex);
    // With a test root the file is "<root>/<organization>/<application>.ini", built by hand.
    if (!g_root.isEmpty())
        return g_root + QLatin1Char('/') + kOrganization + QLatin1Char('/') + kApplication
            + QStringLiteral(".ini");
    // A temporary QSettings is made only to ask where the user-scope INI file lives; nothing is
    // read or written through it.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, kOrganization, kApplication).fileName();
}

QString MachineFile()
{
    QMutexLocker lock(&g_mutex);
    if (!g_machineFile.isEmpty())
        return g_machineFile;
    return QSettings(QSettings::IniFormat, QSettings::SystemScope, kOrganization, kApplication).fileName();
}

// A key or a single section part: non-empty and free of both path separators.
bool ValidName(QStringView name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Splits on '/' and checks each part. For example, "Passwords/x/0" passes, while "Passwords//0",
// "/x" and "x/" fail because the split yields an empty part. An empty section passes only where
// the top level is allowed.
bool ValidSection(const QString& section, bool allowTop)
{
    if (section.isEmpty())
        return allowTop;
    for (QStringView part : QStringView(section).split(QLatin1Char('/')))
        if (!ValidName(part))
            return false;
    return true;
}

// A hand-written value with a comma and no quotes reads back from an INI file as
// a list; the profile's values are texts, so the list is put back together.
QString AsText(const QVariant& v)
{
    // For example, a hand-written "a,b" reads back as the list ["a","b"] and is returned as "a,b".
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

// sync() writes any pending change to the file; status() then reports an access or format error,
// which turns the call into false.
bool Commit(QSettings& s)
{
    s.sync();
    return s.status() == QSettings::NoError;
}

bool Write(const QString& section, const QString& key, const QVariant& value)
{
    // A rejected name writes nothing and returns false before any file is opened.
    if (!ValidSection(section, false) || !ValidName(key))
        return false;
    QSettings s(UserFile(), QSettings::IniFormat);
    // The value goes into the section's group; endGroup comes before Commit, and the file is
    // written then.
    s.beginGroup(section);
    s.setValue(key, value);
    s.endGroup();
    return Commit(s);
}

// A rejected name or a missing value gives an invalid QVariant, which every caller treats as
// missing.
QVariant Read(const QString& section, const QString& key)
{
    if (!ValidSection(section, false) || !ValidName(key))
        return {};
    QSettings s(UserFile(), QSettings::IniFormat);
    s.beginGroup(section);
    return s.value(key);
}

} // namespace

QString Profile::GetString(const QString& section, const QString& key, const QString& def)
{
    const QVariant v = Read(section, key);
    return v.isValid() ? AsText(v) : def;
}

// The text is trimmed before parsing, so " 42 " gives 42, while "42x" gives def. A missing value
// becomes "", fails toInt and also gives def.
int Profile::GetInt(const QString& section, const QString& key, int def)
{
    const QVariant v = Read(section, key);
    bool ok = false;
    const int n = AsText(v).trimmed().toInt(&ok);
    return v.isValid() && ok ? n : def;
}

// Only a value stored as a byte array is accepted, as WriteBinary stores it; a text value of the
// same key gives nothing.
std::optional<QByteArray> Profile::GetBinary(const QString& section, const QString& key)
{
    const QVariant v = Read(section, key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

bool Profile::WriteString(const QString& section, const QString& key, const QString& value)
{
    return Write(section, key, value);
}

bool Profile::WriteInt(const QString& section, const QString& key, int value)
{
    return Write(section, key, value);
}

bool Profile::WriteBinary(const QString& section, const QString& key, const QByteArray& value)
{
    return Write(section, key, value);
}

// A rejected name counts as absent.
bool Profile::Contains(const QString& section, const QString& key)
{
    return Read(section, key).isValid();
}

// Removing a key that is not there still succeeds when the file can be written.
bool Profile::RemoveKey(const QString& section, const QString& key)
{
    if (!ValidSection(section, false) || !ValidName(key))
        return false;
    QSettings s(UserFile(), QSettings::IniFormat);
    s.beginGroup(section);
    s.remove(key);
    s.endGroup();
    return Commit(s);
}

bool Profile::RemoveSection(const QString& section)
{
    // An empty section would make QSettings remove every value of the profile.
    if (!ValidSection(section, false))
        return false;
    QSettings s(UserFile(), QSettings::IniFormat);
    // With no group open, removing the section path takes the group and everything beneath it.
    s.remove(section);
    return Commit(s);
}

// Here the empty section is allowed and lists the groups at the top of the file.
QStringList Profile::ChildSections(const QString& section)
{
    if (!ValidSection(section, true))
        return {};
    QSettings s(UserFile(), QSettings::IniFormat);
    if (!section.isEmpty())
        s.beginGroup(section);
    return s.childGroups();
}

// As ChildSections, but lists values instead of groups; the empty section lists top-level values.
QStringList Profile::Keys(const QString& section)
{
    if (!ValidSection(section, true))
        return {};
    QSettings s(UserFile(), QSettings::IniFormat);
    if (!section.isEmpty())
        s.beginGroup(section);
    return s.childKeys();
}

QString Profile::MachineString(const QString& key, const QString& def)
{
    // The key is read at the top level only; ValidName's ban on '/' keeps it from reaching into a
    // group.
    if (!ValidName(key))
        return def;
    // Only ever read: nothing is set on this object, so QSettings never writes it back.
    const QSettings s(MachineFile(), QSettings::IniFormat);
    const QVariant v = s.value(key);
    return v.isValid() ? AsText(v) : def;
}

// '%' is encoded too, so escaped names stay distinct. For example, "a/b" becomes "a%2Fb", while
// "a%2Fb" becomes "a%252Fb". An empty name gives an empty result, which ValidName then refuses.
QString Profile::EscapeName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%25");
        else if (c == QLatin1Char('/'))
            out += QStringLiteral("%2F");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

// Every call opens its file again through UserFile, so the new root applies from the next call on.
void Profile::SetRoot(const QString& folder)
{
    QMutexLocker lock(&g_mutex);
    g_root = folder;
}

// Read by MachineFile under the same mutex, so it applies from the next MachineString call.
void Profile::SetMachineFile(const QString& iniPath)
{
    QMutexLocker lock(&g_mutex);
    g_machineFile = iniPath;
}

QString Profile::FilePath()
{
    return UserFile();
}

QString Profile::MachineFilePath()
{
    return MachineFile();
}

namespace {

// Reads one number as sscanf would for %d or %u: leading blanks, an optional
// sign, then digits. A value out of range counts as not read.
bool ScanNumber(QStringView text, qsizetype& pos, bool isSigned, std::int64_t& out)
{
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    // A sign is read before the check, so an unsigned number may still carry '+'.
    if (negative && !isSigned)
        return false;
    // For signed reads, the negative limit is one larger, so "-2147483648" is accepted while
    // "2147483648" fails. Unsigned reads allow up to 4294967295.
    const std::int64_t limit = isSigned
        ? (negative ? std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1
                    : std::numeric_limits<std::int32_t>::max())
        : std::int64_t(std::numeric_limits<std::uint32_t>::max());
    std::int64_t value = 0;
    const qsizetype start = pos;
    while (pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9')) {
        // The limit is checked after each digit, so value never exceeds ten times the limit plus 9
        // and cannot overflow int64.
        value = value * 10 + (text[pos].unicode() - '0');
        if (value > limit)
            return false;
        ++pos;
    }
    // A sign or blanks with no digit after them count as not read.
    if (pos == start)
        return false;
    out = negative ? -value : value;
    return true;
}

} // namespace

// The first two numbers (flags and show command) are read unsigned; the other eight are read
// signed.
std::optional<WindowPlacement> ParseWindowPlacement(const QString& text)
{
    std::int64_t v[10] = {};
    qsizetype pos = 0;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            // The comma must follow the number directly, although blanks are allowed after it.
            // Text after the tenth number is not checked.
            if (pos >= text.size() || text[pos] != QLatin1Char(','))
                return std::nullopt;
            ++pos;
        }
        if (!ScanNumber(text, pos, i >= 2, v[i]))
            return std::nullopt;
    }
    WindowPlacement p;
    // ScanNumber has already bounded each value to the range of its field, so these casts keep it
    // unchanged.
    p.flags = static_cast<std::uint32_t>(v[0]);
    p.showCmd = static_cast<std::uint32_t>(v[1]);
    p.minX = static_cast<std::int32_t>(v[2]);
    p.minY = static_cast<std::int32_t>(v[3]);
    p.maxX = static_cast<std::int32_t>(v[4]);
    p.maxY = static_cast<std::int32_t>(v[5]);
    p.left = static_cast<std::int32_t>(v[6]);
    p.top = static_cast<std::int32_t>(v[7]);
    p.right = static_cast<std::int32_t>(v[8]);
    p.bottom = static_cast<std::int32_t>(v[9]);
    return p;
}

// Writes the same ten comma-separated numbers that ParseWindowPlacement reads, so a placement
// survives a round trip.
QString FormatWindowPlacement(const WindowPlacement& p)
{
    return QString::asprintf("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd, p.minX, p.minY, p.maxX,
        p.maxY, p.left, p.top, p.right, p.bottom);
}

} // namespace platform
