// Reads the super block of the disk that holds szDisk. Returns 1 with the block read, 0 when the disk holds
// no block (no magic, or version 0), -1 on error: the boot device, a disk that does not open, a damaged or
// short block. A block that could not be read whole is never reported as read.
#include <cstring>
#include <fcntl.h>
#include <syslog.h>
#include <vector>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/space/space_block_internal.h"
#include "storage/space/space_block_layout.h"
#include "storage/space/space_int.h"
#include "zuvostorage/space_block.h"

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

namespace {

void LogGroupFailure(BlockGroup group)
{
    if (group == BlockGroup::Space) {
        Log(LOG_ERR, "%s:%d failed to read space info from disk zuvoblock", __FILE_NAME__, __LINE__);
    } else {
        Log(LOG_ERR, "%s:%d failed to read LVM info into disk zuvoblock", __FILE_NAME__, __LINE__);
    }
}

// The fields of a layout in order. Strings land in the block at once; integers wait until their group was
// read whole, so a block cut inside a group keeps none of that group's numbers.
bool ReadFields(int fd, const BlockLayout &layout, ZUVO_BLOCK *pBlock)
{
    struct Pending {
        int *target;
        int value;
    };
    std::vector<Pending> pending;
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const BlockField &f = layout.fields[i];
        if (f.width > 0) {
            if (ZUVOSpaceBlockStrRead(fd, BlockStr(pBlock, f), f.width) != 0) {
                LogGroupFailure(f.group);
                return false;
            }
        } else {
            int value = 0;
            if (ZUVOSpaceBlockIntRead(fd, layout.intMode, &value, 4) != 0) {
                LogGroupFailure(f.group);
                return false;
            }
            pending.push_back({BlockInt(pBlock, f), value});
        }
        if (i + 1 == layout.fields.size() || layout.fields[i + 1].group != f.group) {
            for (const Pending &p : pending) {
                *p.target = p.value;
            }
            pending.clear();
        }
    }
    return true;
}

bool ReadRAIDs(int fd, int intMode, ZUVO_BLOCK *pBlock)
{
    int count = 0;
    if (ZUVOSpaceBlockIntRead(fd, intMode, &count, 4) != 0 || count < 0 || count > ZUVO_SPACE_BLOCK_MAX_RAIDS) {
        Log(LOG_ERR, "%s:%d failed to read RAID Count from disk zuvoblock", __FILE_NAME__, __LINE__);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        char uuid[kBlockUUIDWidth] = {0};
        if (ZUVOSpaceBlockStrRead(fd, uuid, sizeof(uuid)) != 0 || ZUVLCSzListPush(&pBlock->pRAIDUUIDs, uuid) < 0) {
            Log(LOG_ERR, "%s:%d failed to read RAID Count from disk zuvoblock", __FILE_NAME__, __LINE__);
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int ZUVOSpaceDiskBlockGet(const char *szDisk, ZUVO_BLOCK *pBlock)
{
    if (szDisk == nullptr || pBlock == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVOSpaceBlockReset(pBlock);
    if (pBlock->pRAIDUUIDs == nullptr) {
        return -1;
    }
    zuvo::core::UniqueFd fd(SpaceBlockDiskOpen(szDisk, O_RDONLY));
    if (!fd) {
        return -1;
    }
    char magic[sizeof(pBlock->szMagic)];
    if (ZUVOSpaceBlockStrRead(fd.get(), magic, sizeof(magic)) != 0) {
        Log(LOG_ERR, "%s:%d failed to read zuvoblock into %s", __FILE_NAME__, __LINE__, szDisk);
        return -1;
    }
    if (std::strcmp(magic, ZUVO_SPACE_BLOCK_MAGIC) != 0) {
        return 0;
    }
    int version = 0;
    if (ZUVOSpaceBlockIntRead(fd.get(), 0, &version, 4) != 0) {
        Log(LOG_ERR, "%s:%d failed to read zuvoblock into %s", __FILE_NAME__, __LINE__, szDisk);
        return -1;
    }
    if (version == 0) {
        return 0;
    }
    if (version < 1 || version > 5) {
        Log(LOG_ERR, "%s:%d bad zuvoblock version %d of %s", __FILE_NAME__, __LINE__, version, szDisk);
        return -1;
    }
    std::memcpy(pBlock->szMagic, magic, sizeof(magic));
    pBlock->version = version;
    BlockLayout layout = BlockReadLayout(version);
    if (!ReadFields(fd.get(), layout, pBlock) || (layout.hasRAIDs && !ReadRAIDs(fd.get(), layout.intMode, pBlock))) {
        Log(LOG_ERR, "%s:%d failed to read zuvoblock from %s", __FILE_NAME__, __LINE__, szDisk);
        return -1;
    }
    return 1;
}
