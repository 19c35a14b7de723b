// Reads every running array into a new list in *ppList. Arrays that vanish or stop while they are read are
// passed over. Returns the number of arrays read; -1 with the error record set (nothing stored).
#include <memory>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

// Turns each path that ZUVORAIDPathEnum finds into a record with ZUVORAIDInfoGet and links the
// records into one list, which the caller releases with ZUVORAIDListFree. *ppList is written once,
// at the end, so a failure leaves it as it was.
extern "C" int ZUVORAIDInfoEnum(RAID_INFO_LIST **ppList)
{
    using zuvo::platform::Log;
    if (ppList == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::unique_ptr<ZUVLSZLIST, decltype(&ZUVLCSzListFree)> paths(ZUVLCSzListAlloc(128), &ZUVLCSzListFree);
    if (!paths) {
        Log(LOG_ERR, "%s:%d Failed to allocate list, errno=0x%X.\n", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    ZUVLSZLIST *raw = paths.release();
    int rc = ZUVORAIDPathEnum(&raw);
    // The enumeration gets the pointer's address and could change it, so what raw holds now is
    // owned again before rc is checked; the error return then frees it too.
    paths.reset(raw);
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d failed to enum RAID Path", __FILE_NAME__, __LINE__);
        return -1;
    }
    RAID_INFO_LIST *list = nullptr;
    int count = 0;
    for (int i = 0; i < paths->nItem; ++i) {
        const char *path = ZUVLCSzListGet(paths.get(), i);
        RAID_INFO *info = nullptr;
        int got = ZUVORAIDInfoGet(path, &info);
        if (got < 0) {
            int code = ZUVLCErrGet();
            // An array may stop between the listing and this read, so these codes cost just that
            // entry; any other code gives up the whole list.
            if (code == ZUVO_RAID_ERR_BAD_PATH || code == ZUVLC_ERR_OPEN || code == ZUVO_RAID_ERR_NO_ARRAY) {
                Log(LOG_ERR, "%s:%d RAID not exist %s", __FILE_NAME__, __LINE__, path);
                continue;
            }
            Log(LOG_ERR, "%s:%d Failed to get RAID information %s, errno=0X%X", __FILE_NAME__, __LINE__, path, code);
            Log(LOG_ERR, "%s:%d failed to enum RAID info", __FILE_NAME__, __LINE__);
            ZUVORAIDListFree(list);
            return -1;
        }
        ++count;
        // When got is 0, info is still NULL and is not linked. Later records go right behind the
        // first: md0, md1, md2 end up as md0, md2, md1.
        if (got == 1 && ZUVORAIDListPush(&list, info) != 0) {
            ZUVORAIDInfoFree(info);
        }
    }
    *ppList = list;
    return count;
}
