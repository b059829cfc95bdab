// Fuzz target: the RTF reader over arbitrary bytes, and what it read written and read back.
#include "platform/ui/Rtf.h"

#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QByteArray rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument doc;
    platform::rtf::Read(rtf, &doc);
    // Whatever was read must write as RTF that reads back to the same text.
    const QString text = doc.toPlainText();
    QTextDocument again;
    platform::rtf::Read(platform::rtf::Write(doc), &again);
    if (again.toPlainText() != text)
        std::abort();
    return 0;
}
