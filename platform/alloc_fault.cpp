// calloc with a sandbox-only fault plan, so that the clean-up after a failed allocation halfway through a walk
// can be shown with a real NULL.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/alloc_fault.h"
#include "platform/platform.h"

void *zuvo::platform::CallocAt(const char *site, size_t count, size_t size)
{
    // Calls per site in this process; the plan is read at each call so that a test may set it at any time.
    static std::map<std::string, long> calls;
    long n = ++calls[site];
    std::string plan = std::string(kStandinRoot) + "/alloc_fault/" + site;
    if (FILE *fp = std::fopen(plan.c_str(), "re")) {
        long failAt = 0;
        bool hit = std::fscanf(fp, "%ld", &failAt) == 1 && failAt == n;
        std::fclose(fp);
        if (hit) {
            errno = ENOMEM;
            return nullptr;
        }
    }
    return std::calloc(count, size);
}
