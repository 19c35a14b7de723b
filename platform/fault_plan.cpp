// The fault plans of the sandbox, counted per plan and site in each process.
#include <cstdio>
#include <map>
#include <string>

#include "platform/fault_plan.h"
#include "platform/platform.h"

bool zuvo::platform::FaultPlanned(const char *plan, const char *site)
{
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
