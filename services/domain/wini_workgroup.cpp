// Finds the domain's NetBIOS workgroup by asking each server of the comma list for its name table
// ("nmblookup -A <server>"): the first group name of type 1c other than the "INet~Services" group. The name
// goes into the buffer and the workgroup file. Returns 0; -1 (bad arguments, no server named a workgroup,
// the file not written), each recorded in the domain state.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;
using zuvo::platform::Log;

namespace {

constexpr char kFunc[] = "WINIWorkgroup";
constexpr char kNmblookup[] = "/usr/zuvo/bin/nmblookup";
constexpr char kSystemError[] = "Error System.";

// The group name of the first line of the name table that names the domain's controllers' group.
bool GroupName(std::string_view output, std::string *pName)
{
    while (!output.empty()) {
        const size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        if (line.size() > 1023) {
            line = line.substr(0, 1023);
        }
        if (line.find("#1c$ - #GROUP$") == std::string_view::npos || line.size() < 2) {
            continue;
        }
        const std::string_view rest = line.substr(1);
        const std::string_view name = rest.substr(0, rest.find(' '));
        if (name != "INet~Services") {
            pName->assign(name);
            return true;
        }
    }
    return false;
}

} // namespace

int WINIWorkgroup(char *szBuf, int cbBuf, const char *szServers)
{
    if (szBuf == nullptr || cbBuf <= 0 || szServers == nullptr) {
        Log(LOG_ERR, "%s(%d) bad parameter", kFunc, __LINE__);
        ZUVOWinState1Set(kFunc, kSystemError);
        return -1;
    }
    std::string name;
    for (const std::string &server : ServerEntries(szServers)) {
        char *out = nullptr;
        ZUVLPROCOPT opt{};
        opt.pszOutput = &out;
        const int r = RunTool(kNmblookup, {"-A", server.c_str()}, &opt);
        zuvo::core::UniqueMalloc<char> holder(out);
        if (r < 0) {
            Log(LOG_ERR, "%s(%d): %s fail", kFunc, __LINE__, (std::string(kNmblookup) + " -A " + server).c_str());
            ZUVOWinState1Set(kFunc, kSystemError);
            continue;
        }
        if (GroupName(out != nullptr ? out : "", &name)) {
            break;
        }
        Log(LOG_ERR, "didn't find workgroup name!! check target=%s", server.c_str());
    }
    if (name.empty()) {
        ZUVOWinState1Set(kFunc, "Can't get domain workgroup.");
        return -1;
    }
    CopyCut(name, szBuf, cbBuf);
    zuvo::core::UniqueFile fp(std::fopen(kWorkgroupFile, "we"));
    if (!fp) {
        Log(LOG_ERR, "%s(%d) failed to open %s", kFunc, __LINE__, kWorkgroupFile);
        ZUVOWinState1Set(kFunc, kSystemError);
        return -1;
    }
    if (std::fprintf(fp.get(), "Workgroup: %s\n", szBuf) < 0 || zuvo::core::CloseFile(fp) != 0) {
        Log(LOG_ERR, "%s(%d) failed to write %s", kFunc, __LINE__, kWorkgroupFile);
        ZUVOWinState1Set(kFunc, kSystemError);
        return -1;
    }
    Log(LOG_ERR, "get domain workgroup:%s", szBuf);
    return 0;
}
