// The RAID tool's print of a device's md superblock.
#include "storage/raid/raid_internal.h"
#include "zuvocore/proc.h"

namespace zuvo::storage::raid {

int Examine(const char *szDev, char **ppOutput)
{
    char *argv[] = {const_cast<char *>("/sbin/mdadm"), const_cast<char *>("-E"), const_cast<char *>(szDev), nullptr};
    *ppOutput = nullptr;
    ZUVLPROCOPT opt{};
    opt.pszOutput = ppOutput;
    return ZUVLCProcExecArgvEx("/sbin/mdadm", argv, &opt);
}

}  // namespace zuvo::storage::raid
