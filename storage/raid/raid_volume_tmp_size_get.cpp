// The size hint of the first "/tmp/volume.<GiB>" file, in KiB (64-bit: hints from 2048 GiB up do not fit an
// int). Returns 1 with it in *pKiB; 0 (with *pKiB 0) when there is no such file or its name ends in no number.
//
// Any user may make names in /tmp, and the hint sizes the arrays root makes: only root's own file counts
// (core/lock/run_dir.h), others are passed over.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <glob.h>

#include "core/lock/run_dir.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDVolumeTmpSizeGet(long long *pKiB)
{
    if (pKiB == nullptr) {
        return 0;
    }
    *pKiB = 0;
    glob_t g{};
    if (glob("/tmp/volume.*", 0, nullptr, &g) != 0 || g.gl_pathc == 0) {
        globfree(&g);
        return 0;
    }
    size_t first = 0;
    while (first < g.gl_pathc && zuvo::core::RunFileCheck(g.gl_pathv[first]) != 1) {
        ++first;
    }
    if (first == g.gl_pathc) {
        globfree(&g);
        return 0;
    }
    const char *dot = std::strrchr(g.gl_pathv[first], '.');
    char *end = nullptr;
    errno = 0;
    long long gib = dot != nullptr ? std::strtoll(dot + 1, &end, 10) : 0;
    bool number = dot != nullptr && end != dot + 1 && *end == '\0' && errno == 0 && gib >= 0 && gib < (1LL << 40);
    globfree(&g);
    if (!number) {
        return 0;
    }
    *pKiB = gib << 20;
    return 1;
}
