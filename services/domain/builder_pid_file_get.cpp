// Whether the pid file of a domain list build names a running builder.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/race_point.h"
#include "services/domain/domain_list_internal.h"

namespace zuvo::services::domain {

namespace {

// The pid of the builder that the file at path names, or 0. The pid is read through the descriptor whose
// file was judged, never through the name again: in /tmp another user may put a FIFO there after the look,
// and a read of it would never end.
pid_t RunningBuilder(const char *path)
{
    zuvo::platform::RacePoint(zuvo::platform::kRaceRunFileOpen, path);
    zuvo::core::UniqueFd fd(::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0) {
        return 0;
    }
    zuvo::core::UniqueFile fp(::fdopen(fd.get(), "r"));
    if (!fp) {
        return 0;
    }
    fd.release();
    unsigned value = 0;
    const int pid = std::fscanf(fp.get(), "%u", &value) == 1 ? static_cast<int>(value) : 0;
    return pid > 1 && ::kill(pid, 0) == 0 && ::getpgid(pid) == pid ? pid : 0;
}

} // namespace

pid_t BuilderPidFileGet(const char *path)
{
    struct stat st;
    if (::lstat(path, &st) != 0) {
        return 0;
    }
    if (const pid_t pid = RunningBuilder(path); pid > 0) {
        return pid;
    }
    zuvo::platform::RacePoint(zuvo::platform::kRaceDomainListPidFileStale, path);
    // A stale, planted or foreign file: left in place it would stop every build, or steer the join's signal.
    // It is not removed by name: a builder that found the same file may since have removed it and claimed
    // the name with its own. What stands there now is taken aside and judged again; a live builder's goes
    // back.
    const std::string aside = std::string(path) + ".stale." + std::to_string(::getpid());
    if (::rename(path, aside.c_str()) != 0) {
        return 0;
    }
    const pid_t taken = RunningBuilder(aside.c_str());
    if (taken > 0) {
        (void)::link(aside.c_str(), path);
    }
    ::unlink(aside.c_str());
    return taken;
}

} // namespace zuvo::services::domain
