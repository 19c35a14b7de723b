// Ends the reading of the built-in reader and forgets the entries.
#include "services/nfs/nfs_internal.h"

void ZUVONFSExportentEnd(void)
{
    auto &reader = zuvo::services::nfs::Reader();
    reader.entries.clear();
    reader.next = 0;
}
