// Whether the high-availability service runs. A negative answer is kept in "/tmp/.ha.not.running", so that
// later questions in any process need not read the configuration. Returns 1 or 0.
//
// Any user may make a name in "/tmp", and the answer decides whether a deletion also deletes the replicated
// device: a flag counts only as root's own file (core/lock/run_dir.h), anything else there is passed over
// and the settings decide. The negative flag is made anew, never through a link or over a file that is there.
#include "core/lock/run_dir.h"
#include "zuvocore/file.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHAIsRunning(void)
{
    if (zuvo::core::RunFileCheck("/tmp/.ha.running") == 1) {
        return 1;
    }
    if (zuvo::core::RunFileCheck("/tmp/.ha.not.running") == 1) {
        return 0;
    }
    if (ZUVLCFileCheckKeyValue("/etc.defaults/zuvoinfo.conf", "support_ha", "yes", 0) == 1 &&
        ZUVLCFileCheckKeyValue("/etc/zuvoinfo.conf", "runha", "yes", 0) == 1) {
        return 1;
    }
    zuvo::core::RunFileEnsure("/tmp/.ha.not.running", 0644);
    return 0;
}
