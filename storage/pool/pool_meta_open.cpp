// Opens the pool meta store of a VG, reads its header and hands out the operators of its version. Returns 0,
// or -1 (0x0D00 for a missing argument; an open, read, magic or version failure is logged and leaves the
// handle closed).
//
// The descriptor is locked before the header is read and stays locked until it is closed: exclusively when
// it may write, shared when it only reads. Add and Delete rewrite the count they read at open, so without the
// lock two writers would both write count + 1 and one record would fall out of the scans. The SSD-cache
// component outside this library writes the store without this lock.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>

#include "storage/pool/pool_meta_internal.h"
#include "storage/pool/pool_meta_scope.h"

namespace {

const POOL_META_OPS kOpsV1 = {PoolMetaOpAdd, PoolMetaOpGetValue, PoolMetaOpGetKey,
                              PoolMetaOpSet, PoolMetaOpDelete,   PoolMetaOpEnum};

int LockStore(int fd, int flags)
{
    int op = (flags & O_ACCMODE) == O_RDONLY ? LOCK_SH : LOCK_EX;
    int rc;
    while ((rc = flock(fd, op)) != 0 && errno == EINTR) {
    }
    return rc;
}

} // namespace

extern "C" int ZUVOSpacePoolMetaOpen(const char *szVGPath, int flags, POOL_META_HANDLE *pHandle, POOL_META_OPS *pOps)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (szVGPath == nullptr || pHandle == nullptr || pOps == nullptr) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    pHandle->fd = -1;
    if ((flags & O_ACCMODE) != O_RDONLY) {
        // A rebuild that changes a store goes on from the store as changed.
        PoolMetaScopeForget(szVGPath);
    }
    int n = std::snprintf(pHandle->szPath, 257, "%s/%s", szVGPath, ZUVO_POOL_META_LV_NAME);
    if (n < 0 || n > 256) {
        pHandle->szPath[0] = '\0';
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    int fd = open(pHandle->szPath, flags | O_CLOEXEC);
    if (fd < 0) {
        Log(LOG_ERR, "%s:%d Failed to open path: %s, errno=%m", __FILE_NAME__, __LINE__, pHandle->szPath);
        return -1;
    }
    if (LockStore(fd, flags) != 0) {
        Log(LOG_ERR, "%s:%d Failed to open path: %s, errno=%m", __FILE_NAME__, __LINE__, pHandle->szPath);
        close(fd);
        return -1;
    }
    if (ZUVOSpacePoolMetaHeaderRead(fd, pHandle) != 0) {
        Log(LOG_ERR, "%s:%d failed to ReadHeader of pool meta operators", __FILE_NAME__, __LINE__);
        close(fd);
        return -1;
    }
    if (std::strcmp(pHandle->szMagic, ZUVO_POOL_META_MAGIC) != 0) {
        Log(LOG_ERR, "%s:%d bad magic number: %s", __FILE_NAME__, __LINE__, pHandle->szMagic);
        close(fd);
        return -1;
    }
    if (pHandle->version != ZUVO_POOL_META_VERSION) {
        Log(LOG_ERR, "%s:%d failed to init pool meta operators, version: %u", __FILE_NAME__, __LINE__,
            pHandle->version);
        close(fd);
        return -1;
    }
    pHandle->fd = fd;
    *pOps = kOpsV1;
    return 0;
}
