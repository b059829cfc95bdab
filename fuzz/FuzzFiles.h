// Helpers of the whole-file fuzz targets: stopping with a reason, a file's bytes, a scratch folder in
// memory, and the small questionnaire versions and interviews their seed writers store.
#pragma once

#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/tests/IntDocVersion.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace fuzzfiles {

// Stops the run; what failed, and the messages shown so far when a prompt is given, go to the report.
inline void Require(bool bHolds, const char* what, const platform::ScriptedPrompt* pPrompt = nullptr)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    if (pPrompt) {
        for (const QString& text : pPrompt->Texts())
            std::fprintf(stderr, "  message: %s\n", qPrintable(text));
    }
    std::abort();
}

// Clears the prompt's messages and script when made and again when the input ends: messages kept
// into the next input are allocations the input did not free, for which libFuzzer runs the input a
// second time and then scans the whole heap for leaks.
class PromptForInput
{
public:
    explicit PromptForInput(platform::ScriptedPrompt& prompt)
        : m_prompt(prompt)
    {
        m_prompt.Reset();
    }
    ~PromptForInput() { m_prompt.Reset(); }
    PromptForInput(const PromptForInput&) = delete;
    PromptForInput& operator=(const PromptForInput&) = delete;

private:
    platform::ScriptedPrompt& m_prompt;
};

// The whole content of a file (through the document's own view of it, when that is what is given);
// the position is left where it was.
inline QByteArray WholeFile(platform::File* pFile)
{
    QByteArray bytes;
    if (!pFile)
        return bytes;
    const std::int64_t pos = pFile->Position();
    bytes.resize(static_cast<qsizetype>(pFile->Length()));
    if (!pFile->Seek(0) || !pFile->ReadExact(bytes.data(), bytes.size()))
        bytes.clear();
    Require(pFile->Seek(pos), "the file's position cannot be restored");
    return bytes;
}

// A folder for the files a document writes beside its own (a save's compaction, a shipment's
// receipt, a decrypted copy): in memory where the machine has /dev/shm, so that no input waits for
// the disk. Removed when the run ends normally.
inline QTemporaryDir& Scratch(const char* name)
{
    static QTemporaryDir* pDir = [name] {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        const QString pattern = QStringLiteral("/%1-XXXXXX").arg(QString::fromLatin1(name));
        auto* p = shm.isDir() && shm.isWritable() ? new QTemporaryDir(shm.filePath() + pattern)
                                                 : new QTemporaryDir(QDir::tempPath() + pattern);
        std::atexit([] { delete pDir; });
        return p;
    }();
    Require(pDir->isValid(), "no scratch folder");
    return *pDir;
}

// Leaves the folder without files (not its subfolders). Listing a folder costs as much as opening a
// small document, so the folder is listed only when it changed since it was last left empty: a
// folder in /dev/shm grows in size with every entry added, and any folder's time changes with them.
inline void ClearFiles(const QString& folder)
{
    static QString seenFolder;
    static struct stat seen = {};
    struct stat st = {};
    const QByteArray path = QFile::encodeName(folder);
    if (::stat(path.constData(), &st) == 0 && seenFolder == folder && st.st_size == seen.st_size
        && st.st_mtim.tv_sec == seen.st_mtim.tv_sec && st.st_mtim.tv_nsec == seen.st_mtim.tv_nsec)
        return;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
    seenFolder = ::stat(path.constData(), &seen) == 0 ? folder : QString();
}

// With VEK_FUZZ_SEEDS set to a folder, a target writes its seeds there through the project's own
// writers and ends instead of fuzzing.
inline QString SeedFolder()
{
    return qEnvironmentVariable("VEK_FUZZ_SEEDS");
}

inline void WriteSeed(const QString& folder, const char* name, const QByteArray& bytes)
{
    Require(!bytes.isEmpty(), name);
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(), name);
    std::fprintf(stderr, "seed %s: %lld bytes\n", name, static_cast<long long>(bytes.size()));
}

using intdoctest::kIdentity;
using intdoctest::MakeVersion;

// Writes interview k of the version: start block, every value, trailer and entry.
inline bool WriteInterview(CIntDoc& doc, CVekVersDict& dict, UINT k)
{
    return intdoctest::WriteOne(doc, dict, k);
}

} // namespace fuzzfiles
