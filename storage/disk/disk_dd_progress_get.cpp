// The progress of a disk's running whole-disk copy in MiB, from the first line "<copied>/<total>" (bytes) of
// its progress file. Returns 0 (nothing stored when no copy runs or its file cannot be opened), -1 for NULL
// arguments or a line that does not parse.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/internal.h"
#include "core/lock/run_dir.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

namespace {

// A decimal number of at least one digit, without sign or blanks, that fits 64 bits; moves p past it.
bool ReadNumber(const char *&p, unsigned long long *pValue)
{
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        return false;
    }
    errno = 0;
    char *end = nullptr;
    *pValue = std::strtoull(p, &end, 10);
    if (errno == ERANGE) {
        return false;
    }
    p = end;
    return true;
}

}  // namespace

extern "C" int ZUVODiskDDProgressGet(const char *szDiskPath, unsigned long long *pullCopied,
                                     unsigned long long *pullTotal)
{
    if (szDiskPath == nullptr || pullCopied == nullptr || pullTotal == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char szFile[512];
    if (DiskDDProgressFileFind(szDiskPath, szFile, sizeof szFile, nullptr) != 0) {
        return 0;
    }
    // The name lies in world-writable /tmp: it is read through the descriptor of root's own file, checked
    // again as it is opened, so that a FIFO swapped in after the look does not block the read.
    zuvo::core::UniqueFile fp(zuvo::core::RunFileFopen(szFile));
    if (!fp) {
        return 0;
    }
    char line[128] = "";
    if (std::fgets(line, sizeof line, fp.get()) == nullptr) {
        return -1;
    }
    const char *p = line;
    unsigned long long copied = 0;
    unsigned long long total = 0;
    if (!ReadNumber(p, &copied) || *p++ != '/' || !ReadNumber(p, &total) || (*p != '\n' && *p != '\0')) {
        return -1;
    }
    *pullCopied = copied / 1048576;
    *pullTotal = total / 1048576;
    return 0;
}
