// The next entry of the file being read, or NULL at its end; the entry stays valid until the next call.
#include <cstring>

#include "services/nfs/nfs_internal.h"

// Hands out the parsed entries one by one through the single record in the shared reader state,
// moving its position on with each call. ZUVONFSExportentSet has to fill that state first, and
// ZUVONFSExportentEnd empties it. The record's strings and id lists are borrowed from the entry,
// so the caller must not free them.
ZUVO_EXPORTENT *ZUVONFSExportentGet(int fromKernel, int fromExports)
{
    (void)fromKernel;
    (void)fromExports;
    auto &reader = zuvo::services::nfs::Reader();
    if (reader.next >= reader.entries.size()) {
        return nullptr;
    }
    zuvo::services::nfs::ParsedEntry &e = reader.entries[reader.next++];
    ZUVO_EXPORTENT &out = reader.current;
    out = ZUVO_EXPORTENT{};
    out.e_hostname = e.host.data();
    std::memcpy(out.e_path, e.path.c_str(), e.path.size() + 1);
    out.e_flags = e.flags;
    out.e_anonuid = e.anonuid;
    out.e_anongid = e.anongid;
    out.e_squids = e.squids.data();
    // The vector holds two ints per range, so four ints count as 2.
    out.e_nsquids = static_cast<int>(e.squids.size() / 2);
    out.e_sqgids = e.sqgids.data();
    out.e_nsqgids = static_cast<int>(e.sqgids.size() / 2);
    out.e_fsid = e.fsid;
    out.e_mountpoint = e.hasMountpoint ? e.mountpoint.data() : nullptr;
    out.e_fslocmethod = e.fslocmethod;
    out.e_fslocdata = e.fslocmethod != 0 ? e.fslocdata.data() : nullptr;
    out.e_uuid = e.hasUuid ? e.uuid.data() : nullptr;
    for (size_t i = 0; i < e.flavours.size() && i < ZUVO_NFS_SEC_MAX; ++i) {
        out.e_secinfo[i] = e.flavours[i];
    }
    return &out;
}
