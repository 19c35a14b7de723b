// Closes the export-table library, if it is open, and forgets its handle.
#include <dlfcn.h>

#include "services/nfs/nfs_internal.h"

void ZUVONFSDlClose(void)
{
    void *&handle = zuvo::services::nfs::LibraryHandle();
    if (handle != nullptr) {
        dlclose(handle);
        handle = nullptr;
    }
}
