#include "updater/updater_lib/boot/checksum.h"

// Verifies a boot-partition directory against its checksum list; the totals line is optional there.
// Returns 0x3100 without a directory, else the verifier's code.
int ZUVOBootChecksumVerify(const char *szDir)
{
    if (szDir == nullptr || szDir[0] == '\0') {
        return ZUVO_CHECKSUM_ERR_NO_DIR;
    }
    return ZUVOChecksumListVerify(szDir, 0);
}
