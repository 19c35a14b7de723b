// Services that keep their data in a share or folder of their own: which names belong to services and which
// services the model supports.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Service ids.
enum {
    ZUVO_SERVICE_WEB = 1,
    ZUVO_SERVICE_PHOTO = 2,
    ZUVO_SERVICE_NETBACKUP = 3,
    ZUVO_SERVICE_DOWNLOAD = 4,
    ZUVO_SERVICE_VIDEO = 5,
    ZUVO_SERVICE_MUSIC = 6,
    ZUVO_SERVICE_MYSQL = 7,
    ZUVO_SERVICE_PRINTER = 8,
    ZUVO_SERVICE_SURVEILLANCE = 9,
    ZUVO_SERVICE_HOMES = 10,
    ZUVO_SERVICE_PGSQL = 11,
};

// The id of the supported service whose share has that name (letter case ignored); 0 when the name is NULL
// or empty (0x0D00), names no service share, or the service is not supported.
int ZUVOServiceIdGet(const char *szServiceName);
// 1 when one of the service's support keys reads "yes", 0 otherwise (also for services without keys).
int ZUVOServiceSupportKeysGet(int id);

#ifdef __cplusplus
}
#endif
