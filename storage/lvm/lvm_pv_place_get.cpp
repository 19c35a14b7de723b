// Where a PV device sits, from "pvs -o pv_name,vg_name,lv_name,origin". Only lines whose first field is the
// device itself count: "/dev/md2" is not "/dev/md20". pvs lists a PV once per segment, free ones with an empty
// LV, so the first segment that holds an LV names it.
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

namespace zuvo::storage::detail {

int LvmPvPlaceGet(const char *szDevice, LvmPvPlace *pPlace)
{
    std::string output;
    std::string text;
    if (LvmRun({"/sbin/pvs", "-o", "pv_name,vg_name,lv_name,origin", "--noheading", "--separator", ":"}, &text,
               LvmOut::Collect, &output) < 0) {
        return -1;
    }
    bool listed = false;
    for (const std::string &line : LvmLines(output)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) {
            continue;
        }
        size_t c1 = line.find(':', start);
        if (line.compare(start, c1 == std::string::npos ? std::string::npos : c1 - start, szDevice) != 0) {
            continue;
        }
        if (c1 == std::string::npos) {
            platform::Log(LOG_ERR, "%s:%d szBuf=%s", __FILE_NAME__, __LINE__, line.c_str());
            return -1;
        }
        size_t c2 = line.find(':', c1 + 1);
        if (c2 == std::string::npos) {
            platform::Log(LOG_ERR, "%s:%d pvg=%s", __FILE_NAME__, __LINE__, line.c_str() + c1 + 1);
            return -1;
        }
        size_t c3 = line.find(':', c2 + 1);
        if (c3 == std::string::npos) {
            platform::Log(LOG_ERR, "%s:%d plv=%s", __FILE_NAME__, __LINE__, line.c_str() + c2 + 1);
            return -1;
        }
        if (!listed) {
            listed = true;
            pPlace->vg = line.substr(c1 + 1, c2 - c1 - 1);
            pPlace->lv.clear();
        }
        std::string lv = line.substr(c2 + 1, c3 - c2 - 1);
        if (!lv.empty() && line.substr(c1 + 1, c2 - c1 - 1) == pPlace->vg) {
            pPlace->lv = lv;
            break;
        }
    }
    return listed ? 1 : 0;
}

}  // namespace zuvo::storage::detail
