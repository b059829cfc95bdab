// Writing a product file in place: beside its target first, renamed over it once whole.
#pragma once

#include <QString>

#include <functional>

namespace platform {
class File;
}

// Makes a new file beside strPath, lets write fill it, and renames it over strPath
// when write succeeded and the bytes are flushed. On any failure the new file is
// removed, an earlier product stays as it was, and strError says why: when the
// file cannot be made at all, strCannotCreate if given, else the system's reason.
bool WriteProductFile(const QString& strPath, QString& strError,
    const std::function<bool(platform::File&)>& write, const QString& strCannotCreate = QString());
