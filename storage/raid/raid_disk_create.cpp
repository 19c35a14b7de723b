// A member record made from one member folder of sysfs ("/sys/block/md%d/md/dev-<name>"): its device path,
// its state from the folder's state and slot, and its slot. Returns 0; -1 with 0x0D00, 0x9A00 (no "dev-"),
// 0x0900 or 0x0A00 (a file that cannot be opened or read, or a slot that is neither "none" nor a number).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

namespace {

using zuvo::platform::Log;

enum class Read { kOk, kOpenFailed, kReadFailed };

// The first line of an attribute file (at most cb - 1 bytes), newline cut. An attribute is one short line:
// one read of the descriptor takes it, where a stream would also stat the file and allocate its buffer.
Read ReadFirstLine(const char *path, char *buf, int cb)
{
    zuvo::core::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return Read::kOpenFailed;
    }
    ssize_t n;
    do {
        n = read(fd.get(), buf, static_cast<size_t>(cb - 1));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        return Read::kReadFailed;
    }
    buf[n] = '\0';
    buf[std::strcspn(buf, "\n")] = '\0';
    return Read::kOk;
}

// The first line of file (at most cb - 1 bytes), newline cut. Failures are logged and recorded.
bool FirstLine(const char *dir, const char *file, char *buf, int cb)
{
    char path[512];
    std::snprintf(path, sizeof(path), "%s/%s", dir, file);
    switch (ReadFirstLine(path, buf, cb)) {
    case Read::kOk:
        return true;
    case Read::kOpenFailed:
        Log(LOG_ERR, "%s:%d Failed to fopen %s, errno=%m", __FILE_NAME__, __LINE__, path);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return false;
    case Read::kReadFailed:
        break;
    }
    Log(LOG_ERR, "%s:%d Failed to fgets %s, errno=%m", __FILE_NAME__, __LINE__, path);
    ZUVLC_ERR_SET(ZUVLC_ERR_READ);
    return false;
}

// Whether a comma-separated state holds word as one of its words. The stock kernel shows a member that stays
// in the array after a failed write as "in_sync,write_error": only the appliance's own "error" word marks a
// member in error.
bool HasWord(std::string_view state, std::string_view word)
{
    while (!state.empty()) {
        size_t comma = state.find(',');
        if (state.substr(0, comma) == word) {
            return true;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        state.remove_prefix(comma + 1);
    }
    return false;
}

bool State(const char *dir, int &state)
{
    char text[32];
    if (!FirstLine(dir, "state", text, sizeof(text))) {
        return false;
    }
    if (std::strstr(text, "faulty") != nullptr) {
        state = ZUVO_RAID_DISK_FAULTY;
    } else if (HasWord(text, "error")) {
        state = ZUVO_RAID_DISK_ERROR;
    } else if (std::strstr(text, "in_sync") != nullptr || std::strstr(text, "spare") == nullptr) {
        state = ZUVO_RAID_DISK_IN_SYNC;
    } else {
        char slot[32];
        if (!FirstLine(dir, "slot", slot, sizeof(slot))) {
            return false;
        }
        state = std::strcmp(slot, "none") == 0 ? ZUVO_RAID_DISK_SPARE : ZUVO_RAID_DISK_RECOVERING;
    }
    return true;
}

bool Slot(const char *dir, int &slot)
{
    char path[512];
    std::snprintf(path, sizeof(path), "%s/slot", dir);
    char text[64];
    switch (ReadFirstLine(path, text, sizeof(text))) {
    case Read::kOk:
        break;
    case Read::kOpenFailed:
        Log(LOG_ERR, "%s:%d failed to fopen %s, errno=%m", __FILE_NAME__, __LINE__, path);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return false;
    case Read::kReadFailed:
        Log(LOG_ERR, "%s:%d Failed get disk slot, errno=%m", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return false;
    }
    if (std::strcmp(text, "none") == 0) {
        slot = -1;
        return true;
    }
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < 0 || value > 0x7FFFFFFF) {
        // A slot that is no number would pass for slot 0.
        Log(LOG_ERR, "%s:%d Failed get disk slot, errno=%m", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return false;
    }
    slot = static_cast<int>(value);
    return true;
}

}  // namespace

extern "C" int ZUVORAIDDiskCreate(const char *szDir, RAID_DISK **ppDisk)
{
    if (szDir == nullptr || ppDisk == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *name = std::strstr(szDir, "dev-");
    if (name == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to strstr %s, errno=%m", __FILE_NAME__, __LINE__, szDir);
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_NO_DEV);
        Log(LOG_ERR, "%s:%d Failed to get path from %s ,errno=0X%X", __FILE_NAME__, __LINE__, szDir, ZUVLCErrGet());
        return -1;
    }
    zuvo::core::UniqueMalloc<RAID_DISK> disk(ZUVORAIDDiskListAlloc());
    if (!disk) {
        return -1;
    }
    std::snprintf(disk->szPath, sizeof(disk->szPath), "/dev/%s", name + 4);
    if (!State(szDir, disk->state)) {
        Log(LOG_ERR, "%s:%d Failed to get status from %s, errno=0X%X", __FILE_NAME__, __LINE__, szDir,
            ZUVLCErrGet());
        return -1;
    }
    if (!Slot(szDir, disk->slot)) {
        Log(LOG_ERR, "%s:%d Failed to get slot of %s, errno=0X%X", __FILE_NAME__, __LINE__, szDir, ZUVLCErrGet());
        return -1;
    }
    *ppDisk = disk.release();
    return 0;
}
