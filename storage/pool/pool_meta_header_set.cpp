// Writes the handle's header (magic, version, count) at the descriptor's position. Returns 0, or -1 (0x0D00
// for a closed handle, or a failed write, logged).
#include "storage/pool/pool_meta_internal.h"

extern "C" int ZUVOSpacePoolMetaHeaderSet(POOL_META_HANDLE *pHandle)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (!PoolHandleOpen(pHandle)) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    char magic[ZUVO_POOL_META_MAGIC_SIZE] = {};
    std::memcpy(magic, pHandle->szMagic, strnlen(pHandle->szMagic, sizeof magic - 1));
    if (SpaceBlockTransfer(pHandle->fd, magic, sizeof magic, true) != static_cast<ssize_t>(sizeof magic)) {
        Log(LOG_ERR, "%s:%d failed to write magic (%s)", __FILE_NAME__, __LINE__, magic);
        return -1;
    }
    if (!PoolU32Write(pHandle->fd, pHandle->version)) {
        Log(LOG_ERR, "%s:%d failed to write version (%u)", __FILE_NAME__, __LINE__, pHandle->version);
        return -1;
    }
    if (!PoolU32Write(pHandle->fd, pHandle->count)) {
        Log(LOG_ERR, "%s:%d failed to write counts (%u)", __FILE_NAME__, __LINE__, pHandle->count);
        return -1;
    }
    return 0;
}
