// Appends count names of a kind that nothing uses yet to *ppList. Array paths ("/dev/md%d" from 2) are taken
// when an array runs under that path or another process is building a space on it. Returns 0, also when a
// listing failed (then nothing is appended: the caller compares what it got with what it asked for); -1 for
// bad arguments.
#include <cstdio>
#include <strings.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"
#include "zuvostorage/space.h"
#include "zuvostorage/space_check.h"

using zuvo::platform::Log;

namespace {

bool BuiltByOther(const SPACE_BUILD_OBJ *pBuilds, const char *szPath)
{
    for (const SPACE_BUILD_OBJ *b = pBuilds; b != nullptr; b = b->pNext) {
        if (b->pid != getpid() && strcasecmp(b->szPath, szPath) == 0) {
            return true;
        }
    }
    return false;
}

void RAIDPathsUnused(int count, ZUVLSZLIST **ppList)
{
    ZUVLSZLIST *arrays = ZUVLCSzListAlloc(128);
    if (arrays == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to allocate list, errno=0x%X.\n", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return;
    }
    SPACE_BUILD_OBJ *builds = nullptr;
    if (ZUVORAIDPathEnum(&arrays) != 0) {
        Log(LOG_ERR, "%s:%d Failed to enum RAID path", __FILE_NAME__, __LINE__);
    } else if (ZUVOSpaceBuildFileGet(&builds) != 0) {
        Log(LOG_ERR, "%s:%d failed to parse building space file", __FILE_NAME__, __LINE__);
    } else {
        for (int n = 2, added = 0; added < count; ++n) {
            char path[32];
            std::snprintf(path, sizeof(path), "/dev/md%d", n);
            if (ZUVLCSzListFind(arrays, path) >= 0 || BuiltByOther(builds, path)) {
                continue;
            }
            if (ZUVLCSzListPush(ppList, path) < 0) {
                break;
            }
            ++added;
        }
    }
    ZUVOSpaceBuildFileObjectListFree(builds);
    ZUVLCSzListFree(arrays);
}

}  // namespace

extern "C" int ZUVOSpacePathUnusedGet(int kind, int count, ZUVLSZLIST **ppList)
{
    if (ppList == nullptr || *ppList == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (kind < ZUVO_SPACE_PATH_VOLUME || kind > ZUVO_SPACE_PATH_SSD_CACHE) {
        Log(LOG_ERR, "%s:%d Bad parameters: type=%d", __FILE_NAME__, __LINE__, kind);
        return -1;
    }
    if ((kind == ZUVO_SPACE_PATH_VOLUME || kind == ZUVO_SPACE_PATH_RAID) && count <= 0) {
        Log(LOG_ERR, "%s:%d Bad parameters, pathCount: %d", __FILE_NAME__, __LINE__, count);
        return 0;
    }
    if (kind == ZUVO_SPACE_PATH_RAID) {
        RAIDPathsUnused(count, ppList);
    }
    // The other kinds hand out no names in this build yet.
    return 0;
}
