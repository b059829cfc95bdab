// Fuzz target: the RTF reader over arbitrary bytes, and what it read written and read back.
#include "fuzz/FuzzDefaults.h"
#include "platform/ui/Rtf.h"

#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

FUZZ_ASAN_DEFAULTS()

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::EntropicOffUnlessChosen(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    // Two documents for the whole run: reading replaces a document's content, and
    // making a document costs more than reading a short text into one. Without undo,
    // nothing of an earlier input stays behind.
    static QTextDocument* pDoc = [] {
        auto* p = new QTextDocument;
        p->setUndoRedoEnabled(false);
        return p;
    }();
    static QTextDocument* pAgain = [] {
        auto* p = new QTextDocument;
        p->setUndoRedoEnabled(false);
        return p;
    }();
    const QByteArray rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    platform::rtf::Read(rtf, pDoc);
    // Whatever was read must write as RTF that reads back to the same text.
    const QString text = pDoc->toPlainText();
    platform::rtf::Read(platform::rtf::Write(*pDoc), pAgain);
    if (pAgain->toPlainText() != text)
        std::abort();
    return 0;
}
