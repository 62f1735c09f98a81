#pragma once
// Runs a step while files may grow to a few bytes only: a full disk as a writer meets
// it (a short write, then an error), without a small file system or root.

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace test_support {

// Runs Run while files may grow to Bytes only; answers what Run answered.
inline bool UnderFileSizeLimit(rlim_t Bytes, const std::function<bool()>& Run)
{
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return Run();
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool result = Run();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

} // namespace test_support
