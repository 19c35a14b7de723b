// The port of a web service that its switch can turn off: none while the switch is off, none while the port
// key is absent.
#include <strings.h>
#include <syslog.h>

#include "core/internal.h"
#include "services/firewall/firewall_internal.h"
#include "zuvocore/err.h"

using zuvo::platform::Log;

namespace zuvo::services::firewall {

namespace {

// Turns a switch key and a port key into a list of at most one port. Read does the lookups and may
// leave a partly built list behind when it fails; SwitchedPortGet clears the pointer first and
// frees that list afterwards. On success the caller owns the list, even an empty one.
int Read(const char *switchKey, const char *portKey, ZUVLSZLIST **ppList)
{
    char value[64];
    int r = ReadSetting(switchKey, value, sizeof value);
    if (r < 0) {
        Log(LOG_ERR, "%s:%d Failed to get val of '%s', errno=0x%X", __FILE_NAME__, __LINE__, switchKey,
            ZUVLCErrGet());
        return -1;
    }
    *ppList = ZUVLCSzListAlloc(128);
    if (*ppList == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to allocate for ports number, errno=0x%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    // The list already exists here, so "no" yields success with an empty list, while an absent
    // switch (r is 0) goes on to the port.
    if (r > 0 && ::strcasecmp(value, "yes") != 0) {
        return 0;
    }
    r = ReadSetting(portKey, value, sizeof value);
    if (r < 0) {
        Log(LOG_ERR, "%s:%d Failed to get val of '%s', errno=0x%X", __FILE_NAME__, __LINE__, portKey, ZUVLCErrGet());
        return -1;
    }
    if (r > 0 && ZUVLCSzListPush(ppList, value) < 0) {
        return -1;
    }
    return 0;
}

} // namespace

int SwitchedPortGet(const char *switchKey, const char *portKey, int readFailure, ZUVLSZLIST **ppList)
{
    if (ppList == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    *ppList = nullptr;
    if (Read(switchKey, portKey, ppList) != 0) {
        ZUVLCSzListFree(*ppList);
        *ppList = nullptr;
        // The caller picks this value for a failed read; a null ppList gives -1 regardless.
        return readFailure;
    }
    return 0;
}

} // namespace zuvo::services::firewall
