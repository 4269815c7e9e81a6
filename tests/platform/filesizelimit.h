#pragma once
// While one of these lives, files cannot grow beyond the given size: writes
// fail with EFBIG, standing in for a full disk.

#include <csignal>

#include <sys/resource.h>

struct TFileSizeLimit {
    explicit TFileSizeLimit(rlim_t bytes) : Previous(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &Old);
        struct rlimit small = Old;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &Old), std::signal(SIGXFSZ, Previous); }
    void (*Previous)(int);
    struct rlimit Old {};
};
