// Rewrites the samba password file without the entries of system users (user id below 1024), which must not
// log in to the file service. Comments, empty lines and every line that is not plainly such an entry stay.
// The file is replaced only after a complete, error-free copy. Returns 0; -1 (the file not opened, the
// temporary file not made, a read or write error; logged but the first).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"

namespace {

constexpr char kSmbPasswd[] = "/usr/zuvo/etc/private/smbpasswd";

// A line of a system user: not a comment or empty, with a decimal user id below 1024 right after the first
// ':' and directly followed by another ':'.
bool IsSystemUser(const char *line)
{
    line += std::strspn(line, " \t");
    if (*line == '#' || *line == '\n' || *line == '\r' || *line == '\0') {
        return false;
    }
    const char *colon = std::strchr(line, ':');
    if (colon == nullptr) {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    const unsigned long uid = std::strtoul(colon + 1, &end, 10);
    if (end == colon + 1 || *end != ':' || (uid == ULONG_MAX && errno == ERANGE)) {
        return false;
    }
    return uid < 1024;
}

} // namespace

int UpdateSmbPasswdDropSystemUsers(void)
{
    using zuvo::platform::Log;
    zuvo::core::UniqueFile in(std::fopen(kSmbPasswd, "re"));
    if (!in) {
        return -1;
    }
    char tmpPath[] = "/usr/zuvo/etc/private/smbpasswd.XXXXXX";
    const int fd = ::mkstemp(tmpPath);
    if (fd < 0) {
        Log(LOG_ERR, "%s:%d mkstemp tmpfile failed, %m", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    zuvo::core::UniqueFile out(::fdopen(fd, "w"));
    if (!out) {
        Log(LOG_ERR, "%s:%d open tmpfile failed, %m", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        ::close(fd);
        ::unlink(tmpPath);
        return -1;
    }
    char *line = nullptr;
    size_t cb = 0;
    ssize_t n;
    while ((n = ::getline(&line, &cb, in.get())) > 0) {
        if (IsSystemUser(line)) {
            continue;
        }
        // The line is copied by its length: a NUL inside it would end a string copy there and glue the next
        // user's line onto what came before it.
        if (std::fwrite(line, 1, static_cast<size_t>(n), out.get()) != static_cast<size_t>(n)) {
            // The line carries the user's password hashes: only its user name goes into the log.
            Log(LOG_ERR, "%s:%d fputs failed (%m) %.*s", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                static_cast<int>(std::strcspn(line, ":\n")), line);
        }
    }
    std::free(line);
    bool failed = false;
    if (std::ferror(in.get())) {
        Log(LOG_ERR, "%s:%d read smbpasswd failed (%m) %d", CONFIG_UPDATE_STEP_SOURCE, __LINE__, std::ferror(in.get()));
        failed = true;
    } else if (std::fflush(out.get()) != 0 || std::ferror(out.get()) || ::fsync(::fileno(out.get())) != 0) {
        Log(LOG_ERR, "%s:%d write [%s] failed (%m) %d", CONFIG_UPDATE_STEP_SOURCE, __LINE__, tmpPath,
            std::ferror(out.get()));
        failed = true;
    }
    in.reset();
    if (zuvo::core::CloseFile(out) != 0) {
        failed = true;
    }
    if (failed || std::rename(tmpPath, kSmbPasswd) != 0) {
        ::unlink(tmpPath);
        return -1;
    }
    return 0;
}
