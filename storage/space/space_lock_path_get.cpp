// The lock file of a space lock id.
#include "storage/space/space_lock_internal.h"

namespace {

struct LockRow {
    int id;
    const char *path;
};

// Paths must stay in kSpaceLockDir, the folder ZUVOSpaceLock creates, and differ from each other,
// because the semaphore key is derived from the file.
constexpr LockRow kLocks[] = {
    {ZUVO_SPACE_LOCK_BATCH, "/tmp/space/lock/action_batch.lock"},
    {ZUVO_SPACE_LOCK_SERVICE, "/tmp/space/lock/action_service.lock"},
    {ZUVO_SPACE_LOCK_LVM_VG, "/tmp/space/lock/action_lvm_vg.lock"},
    {ZUVO_SPACE_LOCK_ISCSI_PROGRESS, "/tmp/space/lock/action_iscsi_progress.lock"},
    {ZUVO_SPACE_LOCK_ISCSI_LUN_CONF, "/tmp/space/lock/action_iscsi_lun_conf.lock"},
    {ZUVO_SPACE_LOCK_ISCSI_TRG_CONF, "/tmp/space/lock/action_iscsi_trg_conf.lock"},
    {ZUVO_SPACE_LOCK_ISCSI_MAPPING_CONF, "/tmp/space/lock/action_iscsi_mapping_conf.lock"},
    {ZUVO_SPACE_LOCK_ISCSI_ACL_CONF, "/tmp/space/lock/action_iscsi_acl_conf.lock"},
    {ZUVO_SPACE_LOCK_LUNBKPFILE_CONF, "/tmp/space/lock/action_lunbkpfile_conf.lock"},
    {ZUVO_SPACE_LOCK_ISCSI_FAMILY_CONF, "/tmp/space/lock/action_iscsi_family_conf.lock"},
    {ZUVO_SPACE_LOCK_ISCSI_SNAPSHOT_PROGRESS, "/tmp/space/lock/action_iscsi_snapshot_progress.lock"},
    {0, nullptr},
};

}  // namespace

// The result points to a constant string that the caller must not free. An unlisted id gives NULL,
// which ZUVOSpaceLock reports as a bad parameter.
extern "C" const char *SpaceLockPathGet(int id)
{
    // The NULL path ends the scan, not the id, so new rows belong before that last one.
    for (const LockRow *row = kLocks; row->path != nullptr; ++row) {
        if (row->id == id) {
            return row->path;
        }
    }
    return nullptr;
}
