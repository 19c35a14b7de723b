#include "platform/share_perm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/syscall.h>
#include <unistd.h>

namespace zuvo::platform {

long SharePermQuery(const char *szPath)
{
#if defined(__powerpc__)
    // The number belongs to the appliance kernel; on other architectures it names another call.
    long rc = ::syscall(kSysSharePerm, szPath, -1, 2);
    if (rc != -1 || errno != ENOSYS) {
        return rc;
    }
#else
    (void)szPath;
#endif
    FILE *fp = std::fopen(kSharePermStandin, "re");
    if (fp == nullptr) {
        return 1;
    }
    long answer = 1;
    if (std::fscanf(fp, "%ld", &answer) != 1) {
        answer = 1;
    }
    std::fclose(fp);
    return answer;
}

} // namespace zuvo::platform
