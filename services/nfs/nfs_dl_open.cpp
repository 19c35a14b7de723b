// Loads the export-table library and hands out its three entry points; the handle is kept until
// ZUVONFSDlClose. An appliance without the library is read by the built-in reader of exports(5) files.
// Returns 0 or -1 (logged).
#include <dlfcn.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "services/nfs/nfs_internal.h"

namespace zuvo::services::nfs {
void *&LibraryHandle()
{
    static void *handle = nullptr;
    return handle;
}
} // namespace zuvo::services::nfs

namespace {

void *Symbol(void *handle, const char *name)
{
    dlerror();
    void *symbol = dlsym(handle, name);
    const char *error = dlerror();
    if (error != nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d dlsym failed. error=(%s)\n", __FILE_NAME__, __LINE__, error);
        return nullptr;
    }
    return symbol;
}

} // namespace

int ZUVONFSDlOpen(ZUVO_NFS_SETEXPORTENT *pfSet, ZUVO_NFS_GETEXPORTENT *pfGet, ZUVO_NFS_ENDEXPORTENT *pfEnd)
{
    if (pfSet == nullptr || pfGet == nullptr || pfEnd == nullptr) {
        return -1;
    }
    if (access(ZUVO_NFS_EXPORTENT_LIB, F_OK) != 0) {
        *pfSet = ZUVONFSExportentSet;
        *pfGet = ZUVONFSExportentGet;
        *pfEnd = ZUVONFSExportentEnd;
        return 0;
    }
    void *&handle = zuvo::services::nfs::LibraryHandle();
    if (handle == nullptr) {
        handle = dlopen(ZUVO_NFS_EXPORTENT_LIB, RTLD_LAZY);
    }
    if (handle == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d dlopen failed. error = (%s)\n", __FILE_NAME__, __LINE__, dlerror());
        return -1;
    }
    void *set = Symbol(handle, "setexportent");
    void *get = set != nullptr ? Symbol(handle, "getexportent") : nullptr;
    void *end = get != nullptr ? Symbol(handle, "endexportent") : nullptr;
    if (end == nullptr) {
        dlclose(handle);
        handle = nullptr;
        return -1;
    }
    *pfSet = reinterpret_cast<ZUVO_NFS_SETEXPORTENT>(set);
    *pfGet = reinterpret_cast<ZUVO_NFS_GETEXPORTENT>(get);
    *pfEnd = reinterpret_cast<ZUVO_NFS_ENDEXPORTENT>(end);
    return 0;
}
