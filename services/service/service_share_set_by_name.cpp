// Puts the data of the service of that name (compared exactly) in place. Returns 0; -1 (0x0D00 for NULL, or an
// unknown name).
#include <cstring>

#include "core/internal.h"
#include "zuvoservices/service.h"

namespace {

struct ServiceName {
    const char *name;
    int id;
};
constexpr ServiceName kNames[] = {
    {"web", ZUVO_SERVICE_WEB},         {"photo", ZUVO_SERVICE_PHOTO},
    {"NetBackup", ZUVO_SERVICE_NETBACKUP}, {"download", ZUVO_SERVICE_DOWNLOAD},
    {"video", ZUVO_SERVICE_VIDEO},     {"music", ZUVO_SERVICE_MUSIC},
    {"mysql", ZUVO_SERVICE_MYSQL},     {"printer", ZUVO_SERVICE_PRINTER},
    {"surveillance", ZUVO_SERVICE_SURVEILLANCE}, {"homes", ZUVO_SERVICE_HOMES},
    {"pgsql", ZUVO_SERVICE_PGSQL},
};

} // namespace

int ZUVOServiceShareSetByName(const char *szShareName)
{
    ZUVLC_CHECK_ARG_TEXT(szShareName != nullptr, "((void *)0) != szShareName", -1);
    for (const ServiceName &entry : kNames) {
        if (std::strcmp(entry.name, szShareName) == 0) {
            return ZUVOServiceShareSet(entry.id);
        }
    }
    return -1;
}
