// "/etc/crontab" as the schedule reader finds and reads a line of it, with commands that hold '%' (written
// escaped) and without; the update's filter that drops the old jobs from it, whose output must be exactly the
// input's lines in their order less the old jobs' (every other line stays); and a controller list as it
// becomes the KDC lines of krb5.conf.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_target.h"
#include "updater/updater_lib/config_update.h"
#include "zuvoservices/crontab.h"
#include "zuvoservices/domain.h"

namespace {

std::string Slurp(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The oracle of the update's filter, written apart from it: the lines of before in their order, less those
// that hold "vacuumdb" or "/bin/rm -f /var/log/*", any one byte, "html". A filter that dropped any other line
// (or every line) would not give this text.
std::string Kept(const std::string &before)
{
    const std::string head = "/bin/rm -f /var/log/*";
    std::string kept;
    for (size_t at = 0; at < before.size();) {
        size_t end = before.find('\n', at);
        end = end == std::string::npos ? before.size() : end + 1;
        const std::string line = before.substr(at, end - at);
        const std::string body = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
        bool drop = body.find("vacuumdb") != std::string::npos;
        for (size_t h = body.find(head); !drop && h != std::string::npos; h = body.find(head, h + 1)) {
            drop = h + head.size() + 5 <= body.size() && body.compare(h + head.size() + 1, 4, "html") == 0;
        }
        if (!drop) {
            kept += line;
        }
        at = end;
    }
    return kept;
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
    if (Slurp("/etc/crontab") != Kept(before)) {
        std::abort();
    }
    const std::string text = Text(data, size);
    ZUVO_WIN_JOIN_INFO info{};
    std::strncpy(info.szDCServer, text.c_str(), sizeof info.szDCServer - 1);
    std::strncpy(info.szFQDN, "CORP.EXAMPLE", sizeof info.szFQDN - 1);
    ZUVOWinCreateKrb5Conf(&info, 1, 0);
    return 0;
}
