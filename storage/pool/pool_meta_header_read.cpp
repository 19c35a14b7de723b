// Reads the store's header at fd's position: the 64-byte magic, the version and the count of live records
// (big-endian). Returns 0, or -1 (0x0D00 for bad arguments, or a short read, logged).
#include "storage/pool/pool_meta_internal.h"

extern "C" int ZUVOSpacePoolMetaHeaderRead(int fd, POOL_META_HANDLE *pHeader)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (fd < 0 || pHeader == nullptr) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    if (SpaceBlockTransfer(fd, pHeader->szMagic, sizeof pHeader->szMagic, false) !=
        static_cast<ssize_t>(sizeof pHeader->szMagic)) {
        Log(LOG_ERR, "%s:%d failed to read magic", __FILE_NAME__, __LINE__);
        return -1;
    }
    pHeader->szMagic[sizeof pHeader->szMagic - 1] = '\0';
    if (!PoolU32Read(fd, &pHeader->version)) {
        Log(LOG_ERR, "%s:%d failed to read version", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (!PoolU32Read(fd, &pHeader->count)) {
        Log(LOG_ERR, "%s:%d failed to read counts", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
