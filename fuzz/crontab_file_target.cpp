// "/etc/crontab" as the schedule reader finds and reads a line of it, with commands that hold '%' (written
// escaped) and without; and a controller list as it becomes the KDC lines of krb5.conf.
#include <cstring>
#include <string>

#include "fuzz/fuzz_target.h"
#include "zuvoservices/crontab.h"
#include "zuvoservices/domain.h"

int zuvo::fuzz::CrontabFile(const uint8_t *data, size_t size)
{
    WriteInput("/etc/crontab", data, size);
    for (const char *command : {"/usr/bin/job", "/usr/bin/a%b", "%"}) {
        ZUVOSCHEDULE schedule{};
        ZUVOScheduleGet(command, &schedule);
    }
    const std::string text = Text(data, size);
    ZUVO_WIN_JOIN_INFO info{};
    std::strncpy(info.szDCServer, text.c_str(), sizeof info.szDCServer - 1);
    std::strncpy(info.szFQDN, "CORP.EXAMPLE", sizeof info.szFQDN - 1);
    ZUVOWinCreateKrb5Conf(&info, 1, 0);
    return 0;
}
