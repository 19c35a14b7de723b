// The virtual hosts of both web-server files: the HTTP hosts first, then the HTTPS ones. Returns their
// number; -1 when either file fails (a missing file included).
#include "zuvoservices/vhost.h"

int ZUVOVHostInfoGetAll(ZUVO_VHOST_INFO **ppList)
{
    if (ppList == nullptr) {
        return -1;
    }
    ZUVO_VHOST_INFO *plain = nullptr;
    ZUVO_VHOST_INFO *secure = nullptr;
    const int nPlain = ZUVOVHostInfoGet("/usr/zuvo/etc/httpd-vhost.conf-user", 0, &plain);
    if (nPlain < 0) {
        return -1;
    }
    const int nSecure = ZUVOVHostInfoGet("/usr/zuvo/etc/httpd-ssl-vhost.conf-user", 1, &secure);
    if (nSecure < 0) {
        ZUVOVHostListFree(plain);
        return -1;
    }
    if (plain == nullptr) {
        plain = secure;
    } else if (secure != nullptr) {
        ZUVOVHostListAppend(plain, secure);
    }
    *ppList = plain;
    return nPlain + nSecure;
}
