// Copies the current value of szKey in "/etc/zuvoinfo.conf" into the value file "/tmp/<szKey>" (the bare
// value, no newline), which other processes read. The value goes to a private "/tmp/<szKey>.tmp.XXXXXX" first
// and is complete on the disk before the rename, so that a reader finds the old value or the whole new one.
// Returns 0; -1 (0x0D00 for a missing key or one that names no file under "/tmp").
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/info/info_internal.h"
#include "core/internal.h"
#include "zuvocore/file.h"
#include "zuvocore/info.h"

using namespace zuvo::core;
using namespace zuvo::core::info;
using zuvo::platform::Log;

int ZUVLCINFOCopyKeyValToTmp(const char *szKey)
{
    char szTmp[64];
    char szPath[64];
    if (szKey == nullptr || !ValueFilePath(szTmp, szKey, ".tmp") || !ValueFilePath(szPath, szKey, "")) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char szValue[64];
    // An empty value (result 1) is no value to copy.
    if (ZUVLCFileGetKeyValue(kInfoFile, szKey, szValue, sizeof szValue, 0) <= 1) {
        return -1;
    }
    // "/tmp" is world-writable: whatever stands at a fixed name there (a link, a second name of another file,
    // a FIFO, a file of another user, or one a killed run left) could be written through, block the call or
    // be trusted. The value goes into a new file of this call's own, "/tmp/<szKey>.tmp.XXXXXX".
    std::string temp = std::string(szTmp) + ".XXXXXX";
    UniqueFd fd(mkostemp(temp.data(), O_CLOEXEC));
    bool made = static_cast<bool>(fd);
    UniqueFile fp(made && fchmod(fd.get(), 0644) == 0 ? fdopen(fd.get(), "w") : nullptr);
    if (!fp) {
        Log(LOG_ERR, "%s:%d failed to create/truncate file %s", __FILE_NAME__, __LINE__, temp.c_str());
        if (made) {
            unlink(temp.c_str());
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    fd.release();
    bool written =
        std::fprintf(fp.get(), "%s", szValue) >= 0 && std::fflush(fp.get()) == 0 && fsync(fileno(fp.get())) == 0;
    if (CloseFile(fp) != 0) {
        written = false;
    }
    if (!written) {
        Log(LOG_ERR, "%s:%d failed to write %s to file %s", __FILE_NAME__, __LINE__, szValue, temp.c_str());
        unlink(temp.c_str());
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    if (std::rename(temp.c_str(), szPath) != 0) {
        Log(LOG_ERR, "%s:%d failed to rename %s to %s", __FILE_NAME__, __LINE__, temp.c_str(), szPath);
        unlink(temp.c_str());
        ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
        return -1;
    }
    return 0;
}
