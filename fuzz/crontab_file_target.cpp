// "/etc/crontab" as the schedule reader finds and reads a line of it, with commands that hold '%' (written
// escaped) and without; the update's filter that drops the old jobs from it, whose output must be the input's
// own lines in their order, less the dropped ones; and a controller list as it becomes the KDC lines of
// krb5.conf.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_target.h"
#include "zuvoservices/crontab.h"
#include "zuvoservices/domain.h"
#include "updater/updater_lib/config_update.h"

namespace {

std::string Slurp(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every line of after is the next kept line of before, and no job the filter drops is left.
bool IsFilteredFrom(const std::string &before, const std::string &after)
{
    size_t from = 0;
    size_t at = 0;
    while (at < after.size()) {
        size_t end = after.find('\n', at);
        end = end == std::string::npos ? after.size() : end + 1;
        const std::string line = after.substr(at, end - at);
        if (line.find("vacuumdb") != std::string::npos) {
            return false;
        }
        for (;;) {
            if (from >= before.size()) {
                return false;
            }
            size_t next = before.find('\n', from);
            next = next == std::string::npos ? before.size() : next + 1;
            const bool same = before.compare(from, next - from, line) == 0;
            from = next;
            if (same) {
                break;
            }
        }
        at = end;
    }
    return true;
}

} // namespace

int zuvo::fuzz::CrontabFile(const uint8_t *data, size_t size)
{
    WriteInput("/etc/crontab", data, size);
    for (const char *command : {"/usr/bin/job", "/usr/bin/a%b", "%"}) {
        ZUVOSCHEDULE schedule{};
        ZUVOScheduleGet(command, &schedule);
    }
    const std::string before(reinterpret_cast<const char *>(data), size);
    UpdateCrondConf();
    if (!IsFilteredFrom(before, Slurp("/etc/crontab"))) {
        std::abort();
    }
    const std::string text = Text(data, size);
    ZUVO_WIN_JOIN_INFO info{};
    std::strncpy(info.szDCServer, text.c_str(), sizeof info.szDCServer - 1);
    std::strncpy(info.szFQDN, "CORP.EXAMPLE", sizeof info.szFQDN - 1);
    ZUVOWinCreateKrb5Conf(&info, 1, 0);
    return 0;
}
