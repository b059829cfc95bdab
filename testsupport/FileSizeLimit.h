// FileSizeLimit: real files on disk that refuse to grow past a size, to make a writer fail where a test
// wants.
#pragma once

#include <csignal>
#include <cstdint>
#include <sys/resource.h>

namespace vektest {

// While it lives, no file of this process grows past `bytes`: a write that would
// fails with "file too large", which the platform files report as a full disk.
// The signal such a write raises is ignored meanwhile.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(std::int64_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        m_bSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsSet() const { return m_bSet; }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_bSet = false;
};

} // namespace vektest
