// Lists the provider sections of a DDNS settings file as a linked list, last section first.
// Returns the number of nodes (0 leaves *ppHead as it was); -1 (0x0D00, 0x0200, or the file's error).
#include <cerrno>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "platform/alloc_fault.h"
#include "platform/platform.h"
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/ddns.h"

int ZUVODDNSEnumSection(const char *szFile, ZUVO_DDNS_SECTION **ppHead)
{
    using zuvo::platform::Log;
    if (szFile == nullptr || ppHead == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(1024);
    if (pList == nullptr) {
        int err = errno;
        Log(LOG_ERR, "%s(%s:%d): cannot allocate space for %s, zuvo_error=[%X], errno=%s/%d\n", __func__,
            __FILE_NAME__, __LINE__, szFile, static_cast<unsigned>(ZUVLCErrGet()), std::strerror(err), err);
        return -1;
    }
    int ret = ZUVLCFileEnumSection(szFile, &pList);
    if (ret < 0) {
        int err = errno;
        Log(LOG_ERR, "%s(%s:%d): Failed to enum %s, ret=%d, zuvo_error=[%X], errno=%s/%d\n", __func__,
            __FILE_NAME__, __LINE__, "/etc/ddns.conf", ret, static_cast<unsigned>(ZUVLCErrGet()),
            std::strerror(err), err);
        ZUVLCSzListFree(pList);
        return -1;
    }
    ZUVO_DDNS_SECTION *pHead = nullptr;
    int count = 0;
    for (int i = 0; i < pList->nItem; ++i) {
        const char *szName = ZUVLCSzListGet(pList, i);
        if (szName == nullptr) {
            Log(LOG_ERR, "%s(%s:%d): cannot get DDNSname from list, zuvo_error=[%X]\n", __func__, __FILE_NAME__,
                __LINE__, static_cast<unsigned>(ZUVLCErrGet()));
            continue;
        }
        auto *pNode =
            static_cast<ZUVO_DDNS_SECTION *>(zuvo::platform::CallocAt("ddns_section", 1, sizeof(ZUVO_DDNS_SECTION)));
        if (pNode == nullptr) {
            // The caller's head stays as it was: half a list would look like a file with fewer providers.
            int err = errno;
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            Log(LOG_ERR, "%s(%s:%d): cannot allocate space for %s, zuvo_error=[%X], errno=%s/%d\n", __func__,
                __FILE_NAME__, __LINE__, szName, static_cast<unsigned>(ZUVLCErrGet()), std::strerror(err), err);
            ZUVODDNSSectionListFree(pHead);
            ZUVLCSzListFree(pList);
            return -1;
        }
        std::strncpy(pNode->szName, szName, sizeof(pNode->szName) - 1);
        pNode->pNext = pHead;
        pHead = pNode;
        ++count;
    }
    ZUVLCSzListFree(pList);
    if (count > 0) {
        *ppHead = pHead;
    }
    return count;
}
