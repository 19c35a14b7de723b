#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/system.h"

namespace {

// The boot-image files an update keeps for a later system migration, in the fixed-width form callers copy.
constexpr char kPatchFiles[ZUVO_SYSTEM_PATCH_FILE_COUNT][ZUVO_SYSTEM_PATCH_FILE_NAME_SIZE] = {"zImage", "rd.bin",
                                                                                              "updater", "VERSION"};

} // namespace

// Copies min(cbBuf, 256) bytes of the patch-file table into buf and sets *pCount to 4. 0; -1 for a NULL
// argument or a size below 1.
int ZUVOSystemPatchFileGet(char *buf, int cbBuf, int *pCount)
{
    if (buf == nullptr || pCount == nullptr || cbBuf <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d parameter cannot be NULL", __FILE_NAME__, __LINE__);
        return -1;
    }
    size_t n = static_cast<size_t>(cbBuf) < sizeof(kPatchFiles) ? static_cast<size_t>(cbBuf) : sizeof(kPatchFiles);
    memcpy(buf, kPatchFiles, n);
    *pCount = ZUVO_SYSTEM_PATCH_FILE_COUNT;
    return 0;
}
