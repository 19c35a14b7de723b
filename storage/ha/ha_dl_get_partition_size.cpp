// The size the cluster wants for a partition kind of a disk; 0 when it has none or the call cannot be made.
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" unsigned long long ZUVOHADlGetPartitionSize(const char *szDisk, int kind)
{
    using zuvo::storage::detail::HAPriorityRaise;
    HAPriorityRaise raise;
    zuvo::storage::detail::HAPriorityRaiseBegin(raise);
    void *fp = nullptr;
    int rc = ZUVOHADlGetFP("ZUVOHAGetPartitionSize", &fp);
    if (rc != 0 || fp == nullptr) {
        if (rc == 0) {
            ZUVOHADlClose();
        }
        zuvo::storage::detail::HAPriorityRaiseEnd(raise);
        return 0;
    }
    auto fn = reinterpret_cast<unsigned long long (*)(const char *, int)>(fp);
    unsigned long long size = fn(szDisk, kind);
    ZUVOHADlClose();
    zuvo::storage::detail::HAPriorityRaiseEnd(raise);
    return size;
}
