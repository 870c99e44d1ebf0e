#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace sarnivo::test {

// While it lives, no file of the process can grow: writes fail as on a full
// disk (SIGXFSZ ignored, so they return an error). Tests may run as root,
// whom a read-only mode does not stop; this does.
class NoFileGrowth
{
public:
    NoFileGrowth()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &m_savedAction);
        ::getrlimit(RLIMIT_FSIZE, &m_savedLimit);
        rlimit limit = m_savedLimit;
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~NoFileGrowth()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_savedLimit);
        ::sigaction(SIGXFSZ, &m_savedAction, nullptr);
    }

    NoFileGrowth(const NoFileGrowth&) = delete;
    NoFileGrowth& operator=(const NoFileGrowth&) = delete;

private:
    struct sigaction m_savedAction = {};
    rlimit m_savedLimit = {};
};

} // namespace sarnivo::test
