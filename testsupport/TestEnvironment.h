// The isolated environment every test binary runs in.
#pragma once

#include "platform/File.h"

#include <QStandardPaths>
#include <QTemporaryDir>

namespace vektest {

// Points HOME and the XDG folders into `home`, so that settings, key stores and
// temporary files of a test never touch the user's own. Call before the
// application object exists.
inline void IsolateHome(const QTemporaryDir& home)
{
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    qunsetenv("XDG_RUNTIME_DIR");
}

// Call once the application object exists.
inline void FinishSetup(const QTemporaryDir& home)
{
    QStandardPaths::setTestModeEnabled(true);
    platform::SetTempRoot(home.path());
}

} // namespace vektest
