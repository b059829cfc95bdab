// platform::im, the desktop's input methods for an answer language: the IBus engine and input mode, and the
// X11 keyboard layout group.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace platform::im {

// The modes of an input-method field's bar: Latin letters, the language's
// own characters, and (Japanese) katakana.
enum class Mode { Latin, Native, Katakana };

// The plain US keyboard engine, which IBus always has.
inline constexpr char kLatinEngine[] = "xkb:us::eng";

// The desktop services behind the switching: IBus over its D-Bus interface
// and the X11 keyboard extension. The real one talks to the session; tests
// install a FakeDesktop.
class Desktop
{
public:
    virtual ~Desktop() = default;
    // Whether an IBus daemon answers on its bus.
    virtual bool HasIbus() = 0;
    // IBus SetGlobalEngine; false when the engine is not installed or IBus did not answer.
    virtual bool SetIbusEngine(const QString& strEngine) = 0;
    // Activates a property (an input mode) of the focused input context's engine.
    virtual bool ActivateIbusProperty(const QString& strName) = 0;
    // The layouts of the configured keyboard groups, in group order; empty
    // without an X11 keyboard extension.
    virtual QStringList XkbLayouts() = 0;
    virtual bool LockXkbGroup(int nGroup) = 0;
};

// The installed desktop (the session's own when none was installed).
Desktop& desktop();
// Installs p (null: the session's own again); returns the one before.
Desktop* SetDesktop(Desktop* p);

class ScopedDesktop
{
public:
    explicit ScopedDesktop(Desktop* p)
        : m_previous(SetDesktop(p))
    {
    }
    ~ScopedDesktop() { SetDesktop(m_previous); }
    ScopedDesktop(const ScopedDesktop&) = delete;
    ScopedDesktop& operator=(const ScopedDesktop&) = delete;

private:
    Desktop* m_previous;
};

// A desktop for tests: IBus with the given engines installed (and the plain
// keyboard engine) or none, the given XKB layouts, and a log of every call
// ("engine anthy", "property InputMode.Hiragana", "group 1"; a refused
// engine is logged too).
class FakeDesktop : public Desktop
{
public:
    bool HasIbus() override { return m_bIbus; }
    bool SetIbusEngine(const QString& strEngine) override
    {
        m_calls.append(QStringLiteral("engine ") + strEngine);
        return m_bIbus && (m_engines.contains(strEngine) || strEngine == QLatin1String(kLatinEngine));
    }
    bool ActivateIbusProperty(const QString& strName) override
    {
        m_calls.append(QStringLiteral("property ") + strName);
        return m_bIbus;
    }
    QStringList XkbLayouts() override { return m_layouts; }
    bool LockXkbGroup(int nGroup) override
    {
        m_calls.append(QStringLiteral("group ") + QString::number(nGroup));
        return nGroup >= 0 && nGroup < m_layouts.size();
    }

    void SetIbus(const QStringList& engines)
    {
        m_bIbus = true;
        m_engines = engines;
    }
    void SetLayouts(const QStringList& layouts) { m_layouts = layouts; }
    const QStringList& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }

private:
    bool m_bIbus = false;
    QStringList m_engines;
    QStringList m_layouts;
    QStringList m_calls;
};

// An IBus engine that writes a language, with the property that selects
// each mode (empty: the engine has none, and Latin input is the plain
// keyboard engine instead).
struct EngineChoice
{
    QString strEngine;
    QString strLatin;
    QString strNative;
    QString strKatakana;
};

// The engines of a language, best first; empty for a language written
// without an input method.
std::vector<EngineChoice> EnginesFor(DWORD lcid);
// The XKB layout names that type a language: its territory's code, then its
// language's ("jp" for 1041, "ch" then "de" for Swiss German).
QStringList XkbLayoutsFor(DWORD lcid);
// The configured group that types lcid (-1 none).
int GroupFor(DWORD lcid, const QStringList& configured);
// The configured group for Latin input: "us", else the first group.
int LatinGroup(const QStringList& configured);

// Whether the desktop offers anything to switch (IBus, or keyboard groups).
bool Available();
// A button of the bar: sets the engine and mode for lcid where IBus runs,
// and locks the matching keyboard group. False when nothing could be set.
bool SetMode(DWORD lcid, Mode mode);
// The answer language's keyboard: the group of its layout, and where IBus
// runs the engine of a language written with an input method, in its own
// characters. False when nothing could be set.
bool ActivateLanguage(DWORD lcid);

} // namespace platform::im
