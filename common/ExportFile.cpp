// CExportFile: buffered writing to a temporary file beside the target, and its commit or removal.
#include "common/ExportFile.h"

#include "common/VekVersDict.h"

#include "platform/ReplaceGroup.h"

#include <QFile>

#include <cstring>

CExportFile::~CExportFile()
{
    Discard();
}

bool CExportFile::Create(const QString& strTarget, QString* pError)
{
    Discard();
    // What a killed export of this name left beside it is no one's: the new export
    // replaces whatever it held.
    // Another export of that name running now holds its own temporary file from
    // its creation to its rename, so the sweep passes over it.
    QString strWhy;
    m_file = platform::CreateFreshSiblingTemp(strTarget, &m_strTemp, &strWhy);
    if (!m_file) {
        m_strTemp.clear();
        if (pError)
            *pError = strWhy;
        return false;
    }
    m_strTarget = strTarget;
    m_nWritten = 0;
    m_nBuffered = 0;
    m_buffer.resize(kBufferSize);
    m_drop.Start(strTarget);
    return true;
}

bool CExportFile::WriteText(const QString& strText)
{
    return CVekVersDict::WriteUtf16(this, strText);
}

bool CExportFile::WriteBom()
{
    static const char bom[2] = { '\xFF', '\xFE' };
    return Write(bom, 2);
}

bool CExportFile::Write(const void* buf, std::int64_t count)
{
    if (!m_file)
        return false;
    if (m_nBuffered + count > kBufferSize && !Drain())
        return false;
    if (count >= kBufferSize) {
        if (!m_file->Write(buf, count)) {
            SetWriteError(m_file->LastWriteError(), m_file->ErrorString());
            return false;
        }
        m_file->StartWriteback(m_nWritten + count);
    } else if (count > 0) {
        std::memcpy(m_buffer.data() + m_nBuffered, buf, static_cast<std::size_t>(count));
        m_nBuffered += count;
    }
    m_nWritten += count;
    return true;
}

char* CExportFile::Room(std::int64_t nLeast, std::int64_t* pRoom)
{
    if (!m_file || nLeast > kBufferSize)
        return nullptr;
    if (kBufferSize - m_nBuffered < nLeast && !Drain())
        return nullptr;
    if (pRoom)
        *pRoom = kBufferSize - m_nBuffered;
    return m_buffer.data() + m_nBuffered;
}

bool CExportFile::Drain()
{
    if (m_nBuffered == 0)
        return true;
    const bool ok = m_file->Write(m_buffer.constData(), m_nBuffered);
    m_nBuffered = 0;
    if (!ok)
        SetWriteError(m_file->LastWriteError(), m_file->ErrorString());
    else
        m_file->StartWriteback(m_nWritten);
    return ok;
}

bool CExportFile::Flush()
{
    if (!m_file || !Drain())
        return false;
    if (!m_file->Flush()) {
        SetWriteError(m_file->LastWriteError(), m_file->ErrorString());
        return false;
    }
    return true;
}

bool CExportFile::Commit(QString* pError)
{
    if (!m_file)
        return false;
    if (!Flush()) {
        if (pError)
            *pError = ErrorText();
        Discard();
        return false;
    }
    m_drop.Join();
    QString strWhy;
    // Held until renamed or removed (CommitReplace removes it when it fails).
    const bool ok = platform::CommitReplace(m_strTemp, m_strTarget, &strWhy);
    m_strTemp.clear();
    Discard();
    if (!ok && pError)
        *pError = strWhy;
    return ok;
}

bool CExportFile::CommitAll(const std::vector<CExportFile*>& files, QString* pError, QString* pFailed)
{
    const auto fail = [&](const QString& strWhy, const QString& strTarget) {
        for (CExportFile* pFile : files)
            pFile->Discard();
        if (pError)
            *pError = strWhy;
        if (pFailed)
            *pFailed = strTarget;
        return false;
    };
    // Every file complete on disk before the first target changes.
    std::vector<platform::ReplaceStep> steps;
    for (CExportFile* pFile : files) {
        if (!pFile->m_file)
            return fail(QStringLiteral("the file is not open"), pFile->m_strTarget);
        if (!pFile->Flush())
            return fail(pFile->ErrorText(), pFile->m_strTarget);
        steps.push_back({ pFile->m_strTemp, pFile->m_strTarget });
    }
    for (CExportFile* pFile : files)
        pFile->m_drop.Join();
    QString strWhy;
    QString strFailed;
    const bool ok = platform::CommitReplaceGroup(steps, &strWhy, &strFailed);
    // Renamed or removed by the group either way, and held until then.
    for (CExportFile* pFile : files) {
        pFile->m_strTemp.clear();
        pFile->Discard();
    }
    return ok || fail(strWhy, strFailed);
}

void CExportFile::Discard()
{
    m_drop.Join();
    // Removed before it is let go of, so no other export takes it for a leftover meanwhile.
    if (!m_strTemp.isEmpty())
        QFile::remove(m_strTemp);
    m_file.reset();
    m_strTemp.clear();
    m_buffer.clear();
    m_nBuffered = 0;
}

QString CExportFile::ErrorText() const
{
    if (!ErrorString().isEmpty())
        return ErrorString();
    return platform::WriteErrorMessage(LastWriteError());
}

std::int64_t CExportFile::Read(void*, std::int64_t)
{
    return -1;
}

bool CExportFile::Seek(std::int64_t pos)
{
    // Written front to back only.
    return pos == m_nWritten;
}

std::int64_t CExportFile::Position() const
{
    return m_nWritten;
}

std::int64_t CExportFile::Length() const
{
    return m_nWritten;
}

bool CExportFile::SetLength(std::int64_t)
{
    return false;
}
