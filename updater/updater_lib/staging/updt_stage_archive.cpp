// Stages the update's root-file-system archive on the volume, decompressed or as it is. Returns 0, or -1
// after removing what was staged.
#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/updater_lib/report/report.h"
#include "updater/updater_lib/staging/staging.h"
#include "updater/updater_lib/staging/staging_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"

namespace {

using zuvo::platform::Log;
using namespace zuvo::updater::staging;

// The volume keeps 10 MB beyond the extracted sizes, so that the new system still has room to start.
constexpr uint64_t kReserveKB = 10240;

int64_t Need(const UPDT_PATCH_VERSION *pVer)
{
    if (pVer == nullptr) {
        return 0;
    }
    int64_t need = 0;
    for (int64_t kb : {pVer->extractsize, pVer->packageextractsize, pVer->indexdbextractsize}) {
        // Sizes beyond any volume count as too large, never as a wrapped small or negative need.
        if (__builtin_add_overflow(need, kb, &need)) {
            return INT64_MAX;
        }
    }
    return need;
}

bool ShouldDecompress(int fDecompress, const UPDT_PATCH_VERSION *pVer)
{
    if (fDecompress) {
        return true;
    }
    int64_t need = Need(pVer);
    if (need <= 0) {
        Log(LOG_ERR, "%s:%d Bad parameters %lld", __FILE_NAME__, __LINE__, static_cast<long long>(need));
        return false;
    }
    struct statfs sf {};
    if (statfs(gszVolume, &sf) != 0) {
        Log(LOG_ERR, "%s:%d Failed to statfs %s [%m]", __FILE_NAME__, __LINE__, gszVolume);
        return false;
    }
    uint64_t freeKB = static_cast<uint64_t>(sf.f_bavail) * static_cast<uint64_t>(sf.f_bsize) / 1024;
    uint64_t required =
        static_cast<uint64_t>(need) > UINT64_MAX - kReserveKB ? UINT64_MAX : static_cast<uint64_t>(need) + kReserveKB;
    if (freeKB >= required) {
        return true;
    }
    Log(LOG_ERR, "%s:%d Require %llu KB > free space %llu KB", __FILE_NAME__, __LINE__,
        static_cast<unsigned long long>(required), static_cast<unsigned long long>(freeKB));
    return false;
}

bool Move(const std::string &source)
{
    Log(LOG_ERR, "%s:%d Move hda1.tgz to ZuvoUpgrade.tar.gz", __FILE_NAME__, __LINE__);
    std::string target = OnVolume(UPDT_STAGED_TGZ);
    if (Run({"/bin/mv", "-f", source, target}) != 0) {
        Log(LOG_ERR, "%s:%d UPDTExecute(%s) fail.", __FILE_NAME__, __LINE__,
            Shown({"/bin/mv", "-f", source, target}).c_str());
        return false;
    }
    return true;
}

// The child that decompresses: xz writes into the target through the runner's redirection. It leaves with
// _exit, so that nothing of the parent (buffered output, destructors) runs twice.
[[noreturn]] void DecompressInChild(const std::string &source, const std::string &target)
{
    if (Run({"/usr/bin/xz", "-cd", source}, target.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d UPDTExecute(%s) fail.", __FILE_NAME__, __LINE__,
            ("/usr/bin/xz -cd " + source + " > " + target).c_str());
        _exit(1);
    }
    _exit(0);
}

bool Decompress(const std::string &source, int64_t extractsize)
{
    Log(LOG_ERR, "%s:%d Decompress hda1.tgz to ZuvoUpgrade.tar", __FILE_NAME__, __LINE__);
    std::string target = OnVolume(UPDT_STAGED_TAR);
    pid_t pid = ZUVLCProcFork();
    if (pid < 0) {
        Log(LOG_ERR, "%s:%d ZUVLCProcFork fail" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return false;
    }
    if (pid == 0) {
        DecompressInChild(source, target);
    }
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (r < 0 && errno != EINTR) {
            Log(LOG_ERR, "%s:%d waitpid(%d) fail [%m]", __FILE_NAME__, __LINE__, static_cast<int>(pid));
            return false;
        }
        struct stat st {};
        int64_t written = stat(target.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
        UPDTSetProgress('C', UPDTArchiveProgress(written, extractsize));
        zuvo::platform::Sleep(1);
    }
}

void RemoveStaged()
{
    for (const char *name : {UPDT_STAGED_TAR, UPDT_STAGED_TGZ}) {
        std::string path = OnVolume(name);
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && unlink(path.c_str()) != 0) {
            Log(LOG_ERR, "%s:%d unlink %s fail [%m]", __FILE_NAME__, __LINE__, path.c_str());
        }
    }
    std::string packages = OnVolume(UPDT_STAGED_PACKAGES);
    struct stat st {};
    if (lstat(packages.c_str(), &st) == 0 && ZUVLCProcExec("/bin/rm", "-rf", packages.c_str(), nullptr, nullptr) != 0) {
        Log(LOG_ERR, "%s:%d remove %s fail [%m]", __FILE_NAME__, __LINE__, packages.c_str());
    }
}

} // namespace

int UPDTStageArchive(int fDecompress, const UPDT_PATCH_VERSION *pVer)
{
    std::string source = InPatchDir(UPDT_ARCHIVE);
    if (access(source.c_str(), F_OK) != 0) {
        return 0;
    }
    bool decompress = ShouldDecompress(fDecompress, pVer);
    bool staged = decompress ? Decompress(source, pVer != nullptr ? pVer->extractsize : 0) : Move(source);
    // The new system starts from this file at the next boot: it and its name must be on the disk before
    // the run reports success, not in the page cache of a machine that may be switched off.
    std::string target = OnVolume(decompress ? UPDT_STAGED_TAR : UPDT_STAGED_TGZ);
    if (staged && Run({"/bin/sync", target, gszVolume}) != 0) {
        Log(LOG_ERR, "%s:%d UPDTExecute(%s) fail.", __FILE_NAME__, __LINE__,
            Shown({"/bin/sync", target, gszVolume}).c_str());
        staged = false;
    }
    if (staged) {
        UPDTSetProgress('C', 70);
        return 0;
    }
    RemoveStaged();
    Log(LOG_ERR, "%s:%d Fail to move/extract hda1 and packages!!", __FILE_NAME__, __LINE__);
    return -1;
}
