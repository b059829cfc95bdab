// Small helpers shared by the test binaries.
#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>

namespace vektest {

// Bytes from a list of values 0..255, for hand-written fixtures.
inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(values.size()));
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Bytes from hex text such as "04 B2 04 00"; spaces are ignored.
inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A readable hex dump for failure messages: "04 b2 04 00".
inline std::string Dump(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

} // namespace vektest
