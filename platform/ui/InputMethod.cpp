// The answer language's input method: which IBus engine, mode and keyboard group a language asks for, and the
// session desktop that sets them over IBus's D-Bus interface and the X11 keyboard extension.
#include "platform/ui/InputMethod.h"

#include "platform/Locale.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>

#include <memory>

#ifdef VEK_HAVE_XKB
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform::im {
namespace {

// The IBus daemon's own service, object path and interface; kInputContextInterface is for the
// input context object that CurrentInputContext names.
constexpr char kIbusService[] = "org.freedesktop.IBus";
constexpr char kIbusPath[] = "/org/freedesktop/IBus";
constexpr char kIbusInterface[] = "org.freedesktop.IBus";
constexpr char kInputContextInterface[] = "org.freedesktop.IBus.InputContext";
// IBus answers at once or not at all: a hung daemon must not hold the screen.
constexpr int kIbusTimeoutMs = 500;
// IBus's property state "checked".
constexpr uint kPropChecked = 1;

// Where the session's IBus daemon listens: its environment variable, else
// the address file it writes for the display.
QString IbusAddress()
{
    const QString strEnv = qEnvironmentVariable("IBUS_ADDRESS");
    if (!strEnv.isEmpty())
        return strEnv;
    const QString strDisplay = qEnvironmentVariable("DISPLAY");
    // For DISPLAY "localhost:10.0" the host is "localhost" and the number "10"; for ":0" the host
    // is empty and becomes "unix", the number "0". Without a colon there is no address.
    const qsizetype nColon = strDisplay.lastIndexOf(QLatin1Char(':'));
    if (nColon < 0)
        return {};
    QString strHost = strDisplay.left(nColon);
    if (strHost.isEmpty())
        strHost = QStringLiteral("unix");
    const QString strNumber = strDisplay.mid(nColon + 1).section(QLatin1Char('.'), 0, 0);
    QString strMachine;
    // The first of the two machine-id files that opens is used, even if it turns out empty.
    for (const char* path : { "/etc/machine-id", "/var/lib/dbus/machine-id" }) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            strMachine = QString::fromLatin1(file.readAll()).trimmed();
            break;
        }
    }
    if (strMachine.isEmpty() || strNumber.isEmpty())
        return {};
    QString strConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (strConfig.isEmpty())
        strConfig = QDir::homePath() + QStringLiteral("/.config");
    // For example, machine id M and display ":0" give $XDG_CONFIG_HOME/ibus/bus/M-unix-0.
    QFile file(strConfig + QStringLiteral("/ibus/bus/") + strMachine + QLatin1Char('-') + strHost
        + QLatin1Char('-') + strNumber);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        const QString strLine = QString::fromUtf8(file.readLine()).trimmed();
        // "IBUS_ADDRESS=" is 13 characters, so mid(13) is the address after it; the first such
        // line wins.
        if (strLine.startsWith(QLatin1String("IBUS_ADDRESS=")))
            return strLine.mid(13);
    }
    return {};
}

// The session's own desktop. Nothing is switched on a screen without a
// desktop (offscreen, minimal), so tests never touch the person's keyboard.
class SessionDesktop : public Desktop
{
public:
    // Ibus() connects only on the first call and caches the result, so this is cheap after the
    // first call.
    bool HasIbus() override { return Ibus() != nullptr; }

    bool SetIbusEngine(const QString& strEngine) override
    {
        QDBusInterface* pBus = Ibus();
        if (!pBus)
            return false;
        // Only a method reply counts: an error reply (engine not installed) or a timeout gives
        // false.
        const QDBusMessage reply = pBus->call(QStringLiteral("SetGlobalEngine"), strEngine);
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    bool ActivateIbusProperty(const QString& strName) override
    {
        QDBusInterface* pBus = Ibus();
        if (!pBus)
            return false;
        // The input context is asked for on each call, since focus moves between calls; an empty
        // path means no context has focus.
        const QDBusReply<QDBusObjectPath> context = pBus->call(QStringLiteral("CurrentInputContext"));
        if (!context.isValid() || context.value().path().isEmpty())
            return false;
        QDBusInterface input(QString::fromLatin1(kIbusService), context.value().path(),
            QString::fromLatin1(kInputContextInterface), pBus->connection());
        input.setTimeout(kIbusTimeoutMs);
        // The property is activated with the state "checked", which selects that mode in the
        // engine.
        const QDBusMessage reply = input.call(QStringLiteral("PropertyActivate"), strName, kPropChecked);
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    QStringList XkbLayouts() override
    {
#ifdef VEK_HAVE_XKB
        Display* pDisplay = Xkb();
        if (!pDisplay)
            return {};
        // The root window's rules names: rules, model, layouts, variants, options.
        const Atom atom = XInternAtom(pDisplay, "_XKB_RULES_NAMES", True);
        if (atom == None)
            return {};
        Atom type = None;
        int nFormat = 0;
        unsigned long nItems = 0;
        unsigned long nAfter = 0;
        unsigned char* pData = nullptr;
        // Asks for up to 1024 32-bit units of the STRING property on the root window, without
        // deleting it.
        if (XGetWindowProperty(pDisplay, DefaultRootWindow(pDisplay), atom, 0, 1024, False, XA_STRING, &type,
                &nFormat, &nItems, &nAfter, &pData)
                != Success
            || !pData) {
            return {};
        }
        // Data in any format other than 8-bit is taken as empty, which then yields fewer than
        // three names and an empty list.
        const QByteArray bytes(
            reinterpret_cast<const char*>(pData), nFormat == 8 ? static_cast<int>(nItems) : 0);
        XFree(pData);
        // For example, "evdev\0pc105\0us,de\0,\0" splits into rules, model and "us,de", giving the
        // layouts "us" and "de".
        const QList<QByteArray> names = bytes.split('\0');
        if (names.size() < 3)
            return {};
        QStringList layouts = QString::fromLatin1(names.at(2)).split(QLatin1Char(','));
        for (QString& s : layouts)
            s = s.trimmed();
        return layouts;
#else
        return {};
#endif
    }

    bool LockXkbGroup(int nGroup) override
    {
#ifdef VEK_HAVE_XKB
        Display* pDisplay = Xkb();
        // XKB has four keyboard groups, 0 to 3; other numbers are refused before reaching the
        // server.
        if (!pDisplay || nGroup < 0 || nGroup > 3)
            return false;
        if (!XkbLockGroup(pDisplay, XkbUseCoreKbd, static_cast<unsigned>(nGroup)))
            return false;
        // The display connection is opened by this class and nothing else flushes it, so the lock
        // request is sent to the server now.
        XFlush(pDisplay);
        return true;
#else
        (void)nGroup;
        return false;
#endif
    }

private:
    // connectToBus returns the existing connection for a name already in use, so repeated attempts
    // share one connection.
    static constexpr char kConnectionName[] = "vek-ibus";

    static bool HasDesktopScreen()
    {
        // A process without a QGuiApplication (a console program) has no screen and switches
        // nothing.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return false;
        const QString strPlatform = QGuiApplication::platformName();
        return strPlatform != QLatin1String("offscreen") && strPlatform != QLatin1String("minimal");
    }

    QDBusInterface* Ibus()
    {
        // One attempt per object: a failure is cached as null, so a hung or absent daemon costs
        // its timeout at most once.
        if (m_bIbusTried)
            return m_pIbus.get();
        m_bIbusTried = true;
        if (!HasDesktopScreen())
            return nullptr;
        const QString strAddress = IbusAddress();
        if (strAddress.isEmpty())
            return nullptr;
        QDBusConnection bus = QDBusConnection::connectToBus(strAddress, QString::fromLatin1(kConnectionName));
        if (!bus.isConnected())
            return nullptr;
        auto pBus = std::make_unique<QDBusInterface>(QString::fromLatin1(kIbusService),
            QString::fromLatin1(kIbusPath), QString::fromLatin1(kIbusInterface), bus);
        if (!pBus->isValid())
            return nullptr;
        // The 500 ms limit applies to each later call made through this interface.
        pBus->setTimeout(kIbusTimeoutMs);
        m_pIbus = std::move(pBus);
        return m_pIbus.get();
    }

#ifdef VEK_HAVE_XKB
    Display* Xkb()
    {
        if (m_bXkbTried)
            return m_pDisplay;
        m_bXkbTried = true;
        // Keyboard groups are an X11 matter: under Wayland the compositor owns them.
        if (!HasDesktopScreen() || QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        int nEvent = 0;
        int nError = 0;
        int nMajor = XkbMajorVersion;
        int nMinor = XkbMinorVersion;
        int nReason = 0;
        // A null name opens the display named by DISPLAY; the result, null on failure, is cached
        // by m_bXkbTried.
        m_pDisplay = XkbOpenDisplay(nullptr, &nEvent, &nError, &nMajor, &nMinor, &nReason);
        return m_pDisplay;
    }
    Display* m_pDisplay = nullptr;
    bool m_bXkbTried = false;
#endif

    std::unique_ptr<QDBusInterface> m_pIbus;
    bool m_bIbusTried = false;
};

// Installed by SetDesktop; not owned here, so the caller keeps it alive while installed.
Desktop* g_pDesktop = nullptr;

Desktop& Session()
{
    // Kept to the end of the process: the bus and display connections must
    // not be torn down after the application object has gone.
    static auto* pSession = new SessionDesktop;
    return *pSession;
}

QString PropertyFor(const EngineChoice& choice, Mode mode)
{
    // For anthy, Latin gives "InputMode.Latin"; Katakana falls back to the native property when an
    // engine has none; an engine with all properties empty gets no property call.
    switch (mode) {
    case Mode::Latin:
        return choice.strLatin;
    case Mode::Katakana:
        return choice.strKatakana.isEmpty() ? choice.strNative : choice.strKatakana;
    case Mode::Native:
        break;
    }
    return choice.strNative;
}

// Sets the engine and mode over IBus; false when IBus took none of it.
bool SetIbusMode(Desktop& d, DWORD lcid, Mode mode)
{
    const std::vector<EngineChoice> engines = EnginesFor(lcid);
    if (engines.empty() || !d.HasIbus())
        return false;
    for (const EngineChoice& choice : engines) {
        // An engine without a Latin property (hangul, pinyin) means Latin input is the plain US
        // engine; its result is returned without trying further engines.
        if (mode == Mode::Latin && choice.strLatin.isEmpty())
            return d.SetIbusEngine(QString::fromLatin1(kLatinEngine));
        // An engine IBus refuses, usually one not installed, passes to the next choice: for
        // Japanese, mozc-jp after anthy.
        if (!d.SetIbusEngine(choice.strEngine))
            continue;
        const QString strProperty = PropertyFor(choice, mode);
        if (!strProperty.isEmpty())
            d.ActivateIbusProperty(strProperty);
        return true;
    }
    return false;
}

bool LockGroup(Desktop& d, DWORD lcid, Mode mode)
{
    const QStringList layouts = d.XkbLayouts();
    if (layouts.isEmpty())
        return false;
    // Latin uses the "us" group, else group 0; other modes need a group whose layout matches the
    // language.
    const int nGroup = mode == Mode::Latin ? LatinGroup(layouts) : GroupFor(lcid, layouts);
    // -1 (no matching group) returns false without asking the desktop to lock anything.
    return nGroup >= 0 && d.LockXkbGroup(nGroup);
}

} // namespace

Desktop& desktop()
{
    return g_pDesktop ? *g_pDesktop : Session();
}

Desktop* SetDesktop(Desktop* p)
{
    Desktop* pPrevious = g_pDesktop;
    g_pDesktop = p;
    return pPrevious;
}

std::vector<EngineChoice> EnginesFor(DWORD lcid)
{
    // The low word is the language id and its low 10 bits the primary language: 0x0411 gives 0x11,
    // Japanese; 0x0804 gives 0x04 but is not a traditional id, so Pinyin engines.
    const DWORD langId = lcid & 0xFFFF;
    switch (langId & 0x3FF) {
    case 0x11: // Japanese
        return {
            { QStringLiteral("anthy"), QStringLiteral("InputMode.Latin"),
                QStringLiteral("InputMode.Hiragana"), QStringLiteral("InputMode.Katakana") },
            { QStringLiteral("mozc-jp"), QStringLiteral("InputMode.Direct"),
                QStringLiteral("InputMode.Hiragana"), QStringLiteral("InputMode.Katakana") },
        };
    case 0x12: // Korean
        return { { QStringLiteral("hangul"), {}, {}, {} } };
    case 0x04: // Chinese: traditional (Taiwan, Hong Kong, Macao) by Zhuyin, simplified by Pinyin
        if (langId == 0x0404 || langId == 0x0C04 || langId == 0x1404)
            return { { QStringLiteral("chewing"), {}, {}, {} } };
        return { { QStringLiteral("libpinyin"), {}, {}, {} }, { QStringLiteral("pinyin"), {}, {}, {} } };
    default:
        return {};
    }
}

QStringList XkbLayoutsFor(DWORD lcid)
{
    const QLocale locale = platform::locale::ToQLocale(lcid & 0xFFFF);
    QStringList names;
    // The territory code comes first; the language code is added only when it differs, so German
    // in Germany gives "de" once.
    if (locale.territory() != QLocale::AnyTerritory)
        names.append(QLocale::territoryToCode(locale.territory()).toLower());
    const QString strLanguage = QLocale::languageToCode(locale.language()).toLower();
    if (locale.language() != QLocale::C && !names.contains(strLanguage))
        names.append(strLanguage);
    return names;
}

int GroupFor(DWORD lcid, const QStringList& configured)
{
    for (const QString& strName : XkbLayoutsFor(lcid)) {
        // Names are tried in XkbLayoutsFor order and a group's number is its index: Swiss German
        // with ["us","ch"] configured gives group 1.
        const qsizetype n = configured.indexOf(strName);
        if (n >= 0)
            return static_cast<int>(n);
    }
    return -1;
}

int LatinGroup(const QStringList& configured)
{
    // "us" anywhere in the list wins; otherwise group 0, or -1 when no groups are configured.
    const qsizetype n = configured.indexOf(QStringLiteral("us"));
    if (n >= 0)
        return static_cast<int>(n);
    return configured.isEmpty() ? -1 : 0;
}

bool Available()
{
    Desktop& d = desktop();
    return d.HasIbus() || !d.XkbLayouts().isEmpty();
}

bool SetMode(DWORD lcid, Mode mode)
{
    Desktop& d = desktop();
    // An IBus engine brings its own keyboard layout: a group lock on top would fight it.
    if (SetIbusMode(d, lcid, mode))
        return true;
    // Reached only when IBus set nothing: no IBus, no engine for the language, or every engine
    // refused.
    return LockGroup(d, lcid, mode);
}

bool ActivateLanguage(DWORD lcid)
{
    // A language with IBus engines goes through SetMode in its own characters, falling back to a
    // group; any other language only locks a group and leaves the IBus engine as it is.
    if (!EnginesFor(lcid).empty())
        return SetMode(lcid, Mode::Native);
    return LockGroup(desktop(), lcid, Mode::Native);
}

} // namespace platform::im
