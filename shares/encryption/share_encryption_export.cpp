// Action 5: sends an exported key file on standard output, framed for the web interface, and deletes it.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "shares/encryption/encryption_internal.h"
#include "zuvocore/err.h"

namespace zuvo::shares::enc {

using zuvo::platform::Log;

int ShareEncKeyExport(ZUVOSHAREENC *pEnc)
{
    if (pEnc->szName[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    const std::string path = std::string(kExportKeyPrefix) + pEnc->szName;
    // "/tmp" is open to everyone: only a plain file of our own is sent, never what a link planted at that
    // name points to (another share's key file, a root-only file).
    zuvo::core::UniqueFile in;
    zuvo::core::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st;
    if (fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()) {
        in.reset(::fdopen(fd.get(), "rb"));
        if (in) {
            fd.release();
        }
    }
    if (!in) {
        ZUVLCErrSetEx(ZUVLC_ERR_NO_SUCH_FILE, kSource, __LINE__);
        Log(LOG_DEBUG, "%s:%d %s open failed.", kSource, __LINE__, path.c_str());
        ::unlink(path.c_str());
        return -1;
    }
    int rc = 0;
    std::fprintf(stdout, "Content-Type:application/octet-stream\n");
    std::fprintf(stdout, "Content-Disposition:inline; filename=\"%s.key\"\n\n", pEnc->szName);
    char buf[64];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0) {
        if (std::fwrite(buf, 1, n, stdout) != n) {
            Log(LOG_ERR, "%s:%d after write", kSource, __LINE__);
            rc = -1;
            break;
        }
    }
    std::fflush(stdout);
    ::unlink(path.c_str());
    return rc;
}

} // namespace zuvo::shares::enc
