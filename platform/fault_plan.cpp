// The fault plans of the sandbox, counted per plan and site in each process.
#include <cstdio>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault_plan.h"
#include "platform/platform.h"

namespace {

// The sandbox's root stands from the start of every process in it and never appears on the appliance: looked
// for once.
bool InSandbox()
{
    static const bool inside = ::access(zuvo::platform::kStandinRoot, F_OK) == 0;
    return inside;
}

} // namespace

bool zuvo::platform::FaultPlanned(const char *plan, const char *site)
{
    if (!InSandbox()) {
        return false;
    }
    static std::map<std::string, long> calls;
    std::string path = std::string(kStandinRoot) + "/" + plan + "/" + site;
    long n = ++calls[path];
    FILE *fp = std::fopen(path.c_str(), "re");
    if (fp == nullptr) {
        return false;
    }
    long failAt = 0;
    bool hit = std::fscanf(fp, "%ld", &failAt) == 1 && failAt == n;
    std::fclose(fp);
    return hit;
}

bool zuvo::platform::FaultPlansNamed(const char *plan)
{
    if (!InSandbox()) {
        return false;
    }
    struct stat st;
    return ::stat((std::string(kStandinRoot) + "/" + plan).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
