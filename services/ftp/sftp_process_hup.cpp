// Sends SIGHUP to every SFTP server process of the stand-alone daemon: those whose command line begins with
// "sftpd:" and holds "internal-sftp". Returns 0 (a process file that cannot be opened is passed over); -1
// when the processes cannot be listed.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::core;
using zuvo::platform::Log;

int ZUVOSftpProcessHup(void)
{
    glob_t found{};
    int r = ::glob("/proc/[0-9]*/cmdline", 0, nullptr, &found);
    if (r != 0) {
        Log(LOG_ERR, "%s:%d Failed to glob. err=%d", __FILE_NAME__, __LINE__, r);
        ::globfree(&found);
        return -1;
    }
    for (size_t i = 0; i < found.gl_pathc; ++i) {
        const char *path = found.gl_pathv[i];
        UniqueFile fp(std::fopen(path, "r"));
        if (!fp) {
            Log(LOG_ERR, "%s:%d Failed to fopen [%s]. err=%m", __FILE_NAME__, __LINE__, path);
            continue;
        }
        char buf[4096];
        size_t n = std::fread(buf, 1, sizeof buf - 1, fp.get());
        // The arguments are NUL-separated; a server sets its title over them.
        for (size_t k = 0; k < n; ++k) {
            if (buf[k] == '\0') {
                buf[k] = ' ';
            }
        }
        std::string_view cmdline(buf, n);
        if (!cmdline.starts_with("sftpd:") || cmdline.find("internal-sftp") == std::string_view::npos) {
            continue;
        }
        const long pid = std::strtol(path + std::strlen("/proc/"), nullptr, 10);
        if (pid > 0) {
            ::kill(static_cast<pid_t>(pid), SIGHUP);
        }
    }
    ::globfree(&found);
    return 0;
}
