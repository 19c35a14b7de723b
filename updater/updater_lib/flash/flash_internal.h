// Shared internals of raw-flash patching.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_lib/mtd/mtd.h"
#include "updater/updater_state.h"
#include "zuvocore/proc.h"

namespace zuvo::updater::detail {

inline constexpr const char kBackupDir[] = "b@ckup";
inline constexpr int kWriteTries = 3;
inline constexpr size_t kCopyBlock = 16384;
inline constexpr size_t kVerifyBlock = 8192;

// "<update directory>/<name>"; empty for a record without a file, which then names nothing.
inline std::string PatchPath(const char *szName)
{
    return szName == nullptr ? std::string() : std::string(gszPatchDir) + "/" + szName;
}

// The backup folder is removed and recreated with "rm -rf"; it may only ever be "b@ckup" inside the update
// directory itself, so the directory must be an absolute path other than "/" with no ".." step that would
// lead the removal elsewhere.
inline bool PatchDirUsable()
{
    std::string dir(gszPatchDir);
    if (dir.empty() || dir[0] != '/' || dir.find_first_not_of('/') == std::string::npos) {
        return false;
    }
    std::string steps = dir + "/";
    return steps.find("/../") == std::string::npos;
}

// Opens the image read-only and the flash device with deviceFlags for a copy or a comparison, logging a failed
// open as the caller (its source file, line and name).
inline bool OpenImageAndDevice(const char *szFile, int line, const char *szFunc, const char *szSource,
                               const char *szDevice, int deviceFlags, core::UniqueFd &source, core::UniqueFd &device)
{
    source.reset(open(szSource, O_RDONLY | O_CLOEXEC));
    if (source.get() > 0) {
        device.reset(open(szDevice, deviceFlags | O_CLOEXEC));
    }
    // Descriptor 0 counts as failed too: the standard streams are never flash.
    const char *failed = source.get() <= 0 ? szSource : device.get() <= 0 ? szDevice : nullptr;
    if (failed != nullptr) {
        platform::Log(LOG_ERR, "%s:%d(%s) open [%s] error: (%d) %s.", szFile, line, szFunc, failed, errno,
                      std::strerror(errno));
        return false;
    }
    return true;
}

inline uint64_t BlocksFor(uint64_t bytes, uint32_t eraseSize)
{
    return eraseSize == 0 ? 0 : (bytes + eraseSize - 1) / eraseSize;
}

// Runs argv[0] with argv as its argument vector (no shell, so nothing in a path or a name read from flash can
// change the command) and waits. szShown is the command as its log line shows it. A program that cannot be
// started, is killed or exits non-zero has failed: logged, -1.
inline int RunCommand(const char *szFunc, const std::string &shown, const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const auto &a : argv) {
        args.push_back(const_cast<char *>(a.c_str()));
    }
    args.push_back(nullptr);
    int ret = ZUVLCProcExecArgv(args[0], args.data(), 1);
    if (ret != 0) {
        platform::Log(LOG_ERR, "%s:%d %s(%d): failed to execute cmd=[%s], ret = %d", __FILE_NAME__, __LINE__, szFunc,
                      __LINE__, shown.c_str(), ret);
        return -1;
    }
    return 0;
}

// Hands the image read from fd to onBlock(bytes, offset) block by block (at most cbBlock bytes each) up to its
// end, counting each accepted block as processed, then notes an image shorter than llLength, which is
// accepted: the whole file is handled whatever length the record holds. Returns false after a failed read
// (logged as the caller: its source file, line and name) or when onBlock refused a block.
template <typename OnBlock>
bool ForEachImageBlock(const char *szFile, int line, const char *szFunc, const char *szSource, int fd,
                       unsigned char *buf, size_t cbBlock, int64_t llLength, OnBlock onBlock)
{
    long long done = 0;
    for (;;) {
        ssize_t n = read(fd, buf, cbBlock);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            platform::Log(LOG_ERR, "%s:%d(%s) read file [%s] error: (%d) %s.", szFile, line, szFunc, szSource, errno,
                          std::strerror(errno));
            return false;
        }
        if (n == 0) {
            break;
        }
        if (!onBlock(static_cast<size_t>(n), done)) {
            return false;
        }
        gullUPDTBytesProcessed += static_cast<uint64_t>(n);
        done += n;
    }
    if (done != llLength) {
        platform::Log(LOG_ERR, "%s:%d(%s) read file [%s] only %lld bytes, %lld bytes needed: (%d) %s.", szFile, line,
                      szFunc, szSource, done, static_cast<long long>(llLength), errno, std::strerror(errno));
    }
    return true;
}

// Rewrites the FIS entry of szName (cut to the 15 characters the request carries) in the directory of the run.
inline bool RewriteFisEntry(const char *szFunc, const char *szName, uint32_t base, uint32_t size, uint32_t length)
{
    ZUVO_MTD_FIS_INFO fis{};
    std::snprintf(fis.name, sizeof fis.name, "%s", szName);
    fis.flash_base = base;
    fis.size = size;
    fis.data_length = length;
    if (ZUVOMTDModifyFISEntry(gszDevMtdPartition, &fis) != 0) {
        platform::Log(LOG_ERR, "%s: ZUVOMTDModifyFISEntry() fail", szFunc);
        return false;
    }
    return true;
}

// Completes a record whose image of fileSize bytes is to be written into the partition of entry; returns its
// erase blocks.
inline uint64_t FillPatchInfoFromImage(UPDT_PATCH_INFO &rec, const ZUVO_MTD_FIS_ENTRY &entry, uint64_t fileSize)
{
    uint64_t blocks = BlocksFor(fileSize, gEraseBlockSize);
    rec.datalen = static_cast<uint32_t>(fileSize);
    rec.size = entry.size;
    rec.start = entry.flash_base;
    rec.delta = 0;
    rec.fneedupdate = 1;
    rec.balance = static_cast<int32_t>(entry.size / gEraseBlockSize) - static_cast<int32_t>(blocks);
    return blocks;
}

} // namespace zuvo::updater::detail
