// Removes a logical volume of a pool with its record in the pool's store, under the space lock
// "action_lvm_vg". When the LVM tools cannot remove it, its device nodes are removed by force. Returns 0 when
// the logical volume is gone and its record with it; -1 (bad arguments, the lock, a volume still there, whose
// record is then kept, or a record that could not be deleted). Nodes removed by force leave the volume in
// LVM's metadata, where the next activation brings it back: it counts as gone only once LVM lists it no
// more.
//
// The name comes from the caller and the VG path may too, and both end up in "rm -rf" and dmsetup: they must
// be names by LVM's rules (letters, digits, "+_.-", not beginning with '-', not "." or ".."), so that neither
// an empty name (the VG's whole folder), ".." ("/dev" itself) nor shell text can reach the tools, which run
// without a shell.
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "storage/pool/pool_meta_internal.h"
#include "zuvocore/proc.h"
#include "zuvostorage/lvm.h"
#include "zuvostorage/space_lock.h"

namespace {

constexpr size_t kNameMax = 127;

bool IsLVMName(std::string_view name)
{
    if (name.empty() || name.size() > kNameMax || name == "." || name == ".." || name.front() == '-') {
        return false;
    }
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '_' ||
                  c == '.' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Device-mapper names a VG's LV "<vg>-<lv>" with every '-' inside either name doubled.
std::string MapperPart(std::string_view name)
{
    std::string out;
    for (char c : name) {
        out += c;
        if (c == '-') {
            out += '-';
        }
    }
    return out;
}

int Run(const std::vector<std::string> &args, const char *szLog)
{
    std::vector<char *> argv;
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    ZUVLPROCOPT opt{};
    opt.szStdout = szLog;
    opt.flags = ZUVLC_PROC_ERR_TO_OUT;
    return ZUVLCProcExecArgvEx(argv[0], argv.data(), &opt);
}

bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Whether LVM still lists the LV in its VG; a listing that cannot be read counts as listing it.
bool Listed(const char *szVGPath, const std::string &name)
{
    LVM_LV_INFO *lvs = nullptr;
    if (ZUVOLVMVGSBEnumLV(szVGPath, &lvs) != 0) {
        return true;
    }
    bool listed = false;
    for (const LVM_LV_INFO *lv = lvs; lv != nullptr && !listed; lv = lv->pNext) {
        listed = name == lv->szName;
    }
    ZUVOLVMLVInfoFree(lvs);
    return listed;
}

} // namespace

extern "C" int ZUVOSpacePoolLVDelete(const char *szVGPath, const char *szLVName)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (szVGPath == nullptr || szLVName == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string_view given(szLVName);
    std::string name(given.substr(given.rfind('/') == std::string_view::npos ? 0 : given.rfind('/') + 1));
    std::string_view vg(szVGPath);
    bool devPath = vg.starts_with("/dev/");
    if (!IsLVMName(name) || (devPath && !IsLVMName(vg.substr(5)))) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int lock = ZUVOSpaceLock(ZUVO_SPACE_LOCK_LVM_VG, 10);
    if (lock < 0) {
        Log(LOG_ERR, "%s:%d lock 'storage manager failed, zuvoerr=[0x%04X %s:%d]", __FILE_NAME__, __LINE__,
            ZUVLCErrGet(), ZUVLCErrGetFile(), ZUVLCErrGetLine());
        return -1;
    }
    int rc = 0;
    if (ZUVOLVMLVRemove(szVGPath, name.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d failed to remove lv '%s' of space: %s", __FILE_NAME__, __LINE__, name.c_str(), szVGPath);
        if (devPath) {
            std::string lvPath = std::string(vg) + "/" + name;
            std::string mapper = "/dev/mapper/" + MapperPart(vg.substr(5)) + "-" + MapperPart(name);
            Run({"/bin/rm", "-rf", lvPath}, "/dev/null");
            Run({"/sbin/dmsetup", "remove", mapper}, "/var/log/dmsetup_remove_log");
            // The record goes only with the volume: a record deleted while the volume stays would leave an
            // iSCSI volume that no target claims.
            if (Exists(lvPath) || Exists(mapper) || Listed(szVGPath, name)) {
                rc = -1;
            }
        } else {
            Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
            rc = -1;
        }
    }
    if (rc == 0 && ZUVOSpacePoolMetaDelete(szVGPath, name.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d failed to delete meta of lv '%s' of space: %s", __FILE_NAME__, __LINE__, name.c_str(),
            szVGPath);
        rc = -1;
    }
    ZUVOSpaceUnlock(lock);
    return rc;
}
