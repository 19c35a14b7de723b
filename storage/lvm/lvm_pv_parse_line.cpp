// Fills a PV record from one line of the pvs listing: two blanks of indentation, then PV name, VG name, VG
// uuid and the VG's PV count separated by '|'. The fields keep their places, so a PV outside any VG (empty VG
// fields) is read as such. Returns 0, or -1 for a line that names no PV or does not fit the record.
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMPVParseLine(const char *szLine, LVM_PV_SB *pPV)
{
    using namespace zuvo::storage::detail;
    if (szLine == nullptr || pPV == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string_view line(szLine);
    line = line.substr(0, line.find('\n'));
    if (line.size() <= 2) {
        return -1;
    }
    line.remove_prefix(2);
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        size_t bar = line.find('|', start);
        f.emplace_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) {
            break;
        }
        start = bar + 1;
    }
    for (std::string &s : f) {
        s.erase(0, s.find_first_not_of(" \t"));
        s.erase(s.find_last_not_of(" \t") + 1);
    }
    f.resize(4);
    unsigned long long count = 0;
    if (f[0].empty() || !LvmCopy(pPV->szPVName, f[0]) || !LvmCopy(pPV->szVGUUID, f[2]) ||
        (!f[3].empty() && !LvmSize(f[3], &count))) {
        return -1;
    }
    pPV->szVGPath[0] = '\0';
    if (f[1].compare(0, 2, "vg") == 0 && !LvmCopy(pPV->szVGPath, "/dev/" + f[1])) {
        return -1;
    }
    pPV->pvCount = static_cast<int>(count);
    return 0;
}
