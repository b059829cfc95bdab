// CPreviewLibraries: finding and loading a preview library, and its runner.
#include "designer/preview/PreviewLibraries.h"

#include "designer/build/BuildAI.h"
#include "preview/VekPrevRunner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

CPreviewLibraries::CPreviewLibraries() = default;

// The libraries are left loaded: their runners live until the process ends.
CPreviewLibraries::~CPreviewLibraries() = default;

// Mode BUILD_MODE_ACASI picks the SI library, and every other mode value, including any that is
// neither 3 nor 4, picks the AI library.
QString CPreviewLibraries::LibraryName(UINT nMode)
{
    return nMode == BUILD_MODE_ACASI ? QStringLiteral("libVekPrevSI.so") : QStringLiteral("libVekPrevAI.so");
}

// This uses the same test on the mode as LibraryName, so the symbol looked up always belongs to
// the library chosen for that mode. The names are resolved exactly as written, so renaming the
// runner classes or changing GetRunner's signature means changing these strings too.
const char* CPreviewLibraries::GetRunnerSymbol(UINT nMode)
{
    return nMode == BUILD_MODE_ACASI ? "_ZN16CVekPrevSIRunner9GetRunnerEv"
                                     : "_ZN16CVekPrevAIRunner9GetRunnerEv";
}

IVekPrevRunner* CPreviewLibraries::GetRunner(UINT nMode, QString& strError)
{
    // This is a reference into the member, so a successful load below is kept for later calls. A
    // failed search leaves it null, and the next call searches again from the start.
    std::unique_ptr<QLibrary>& pLib = nMode == BUILD_MODE_ACASI ? m_pSI : m_pAI;
    if (!pLib) {
        const QString strName = LibraryName(nMode);
        QStringList candidates;
        // The search order is each configured folder in turn, then the program's folder. The
        // program's folder is added only when a QCoreApplication exists, because
        // applicationDirPath needs one.
        for (const QString& strFolder : m_folders)
            candidates << strFolder + QLatin1Char('/') + strName;
        if (QCoreApplication::instance())
            candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + strName;
        QString strLast;
        for (const QString& strPath : candidates) {
            // Missing files are skipped, so strLast only ever holds the error of a file that
            // exists but would not load.
            if (!QFileInfo::exists(strPath))
                continue;
            auto p = std::make_unique<QLibrary>(strPath);
            if (p->load()) {
                pLib = std::move(p);
                break;
            }
            strLast = p->errorString();
        }
        if (!pLib) {
            // Last, the system's own search (LD_LIBRARY_PATH, the cache).
            auto p = std::make_unique<QLibrary>(strName);
            if (!p->load()) {
                // The last failure from an existing candidate is reported in preference to the
                // system search's error, because it names a file that was actually found.
                strError = strLast.isEmpty() ? p->errorString() : strLast;
                return nullptr;
            }
            pLib = std::move(p);
        }
    }
    using GetRunnerFn = IVekPrevRunner* (*)();
    auto fn = reinterpret_cast<GetRunnerFn>(pLib->resolve(GetRunnerSymbol(nMode)));
    if (!fn) {
        strError = pLib->errorString();
        return nullptr;
    }
    IVekPrevRunner* pRunner = fn();
    if (!pRunner)
        strError = LibraryName(nMode);
    return pRunner;
}
