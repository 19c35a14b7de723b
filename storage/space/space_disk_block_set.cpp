// Writes a super block to every disk of a list, in order. Disks that are whole-disk members of an old
// expansion-unit array (md numbered above 100) are passed over. Returns 0, or -1 at the first disk that is
// refused or fails (the disks before it stay written, the ones after it are not touched).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/space/space_block_internal.h"
#include "storage/space/space_block_layout.h"
#include "storage/space/space_int.h"
#include "zuvostorage/space_block.h"

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

namespace {

// True when szDisk is listed under an md array numbered above 100. A listing that fails counts as no.
bool IsOldEunitArrayMember(const char *szDisk)
{
    const char *name = std::strncmp(szDisk, "/dev/", 5) == 0 ? szDisk + 5 : szDisk;
    glob_t g{};
    if (glob("/sys/block/md*", 0, nullptr, &g) != 0) {
        globfree(&g);
        return false;
    }
    bool member = false;
    for (size_t i = 0; i < g.gl_pathc && !member; ++i) {
        const char *entry = g.gl_pathv[i];
        const char *base = std::strrchr(entry, '/');
        int num = 0;
        if (base == nullptr || std::sscanf(base + 1, "md%d", &num) != 1 || num <= 100) {
            continue;
        }
        std::string dev = std::string(entry) + "/md/dev-" + name;
        member = access(dev.c_str(), F_OK) == 0;
    }
    globfree(&g);
    return member;
}

bool WriteFields(int fd, int writeVersion, ZUVO_BLOCK *pBlock)
{
    for (const BlockField &f : BlockWriteFields(writeVersion)) {
        int rc = f.width > 0 ? ZUVOSpaceBlockStrWrite(fd, BlockStr(pBlock, f), f.width)
                             : ZUVOSpaceBlockIntWrite(fd, *BlockInt(pBlock, f));
        if (rc != 0) {
            if (f.group == BlockGroup::Space) {
                Log(LOG_ERR, "%s:%d failed to write space info into disk zuvoblock", __FILE_NAME__, __LINE__);
            } else {
                Log(LOG_ERR, "%s:%d failed to write LVM info into disk zuvoblock", __FILE_NAME__, __LINE__);
            }
            return false;
        }
    }
    if (pBlock->pRAIDUUIDs == nullptr) {
        Log(LOG_ERR, "%s:%d bad paramters", __FILE_NAME__, __LINE__);
        return false;
    }
    int count = pBlock->pRAIDUUIDs->nItem;
    bool ok = ZUVOSpaceBlockIntWrite(fd, count) == 0;
    for (int i = 0; ok && i < count; ++i) {
        ok = ZUVOSpaceBlockStrWrite(fd, ZUVLCSzListGet(pBlock->pRAIDUUIDs, i), kBlockUUIDWidth) == 0;
    }
    if (!ok) {
        Log(LOG_ERR, "%s:%d failed to write LVM info into disk zuvoblock", __FILE_NAME__, __LINE__);
    }
    return ok;
}

// One disk: the magic, the version word, the layout of that version. The block is synced before the disk is
// closed: it is what a rebuild from the disks reads after a power cut.
bool WriteDisk(int fd, ZUVO_BLOCK *pBlock)
{
    int writeVersion = BlockWriteVersion(pBlock->version);
    if (ZUVOSpaceBlockStrWrite(fd, pBlock->szMagic, sizeof(pBlock->szMagic)) != 0 ||
        ZUVOSpaceBlockIntWrite(fd, writeVersion) != 0) {
        Log(LOG_ERR, "%s:%d failed to write space info into disk zuvoblock", __FILE_NAME__, __LINE__);
        return false;
    }
    if (!WriteFields(fd, writeVersion, pBlock)) {
        return false;
    }
    if (fsync(fd) != 0) {
        Log(LOG_ERR, "%s:%d Failed to sync zuvoblock, errno=%m", __FILE_NAME__, __LINE__);
        return false;
    }
    return true;
}

}  // namespace

extern "C" int ZUVOSpaceDiskBlockSet(ZUVLSZLIST *pDisks, ZUVO_BLOCK *pBlock)
{
    if (pDisks == nullptr || pBlock == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    for (int i = 0; i < pDisks->nItem; ++i) {
        const char *disk = ZUVLCSzListGet(pDisks, i);
        if (disk == nullptr || disk[0] == '\0') {
            Log(LOG_ERR, "%s:%d BAD PARAMETERS", __FILE_NAME__, __LINE__);
            continue;
        }
        if (IsOldEunitArrayMember(disk)) {
            continue;
        }
        zuvo::core::UniqueFd fd(SpaceBlockDiskOpen(disk, O_WRONLY));
        if (!fd) {
            return -1;
        }
        if (!WriteDisk(fd.get(), pBlock) || fd.close() != 0) {
            Log(LOG_ERR, "%s:%d failed to write zuvoblock into %s", __FILE_NAME__, __LINE__, disk);
            return -1;
        }
    }
    return 0;
}
