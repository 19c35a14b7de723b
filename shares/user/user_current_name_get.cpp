// The name the event log records as the user of an event: USERNAME from the environment when it is set, else
// the name of the effective uid; "root" is reported as "SYSTEM". Returns a process-wide buffer that the next
// call overwrites; never NULL, empty when the lookup fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/user.h"

namespace {
char g_szCurrentName[256];
}

char *ZUVOUserCurrentNameGet(void)
{
    g_szCurrentName[0] = '\0';
    // The event log calls this for every record: whatever the lookup records must not replace the error
    // its caller is about to report.
    const int savedCode = ZUVLCErrGet();
    const char *savedFile = ZUVLCErrGetFile();
    const int savedLine = ZUVLCErrGetLine();
    const char *name = std::getenv("USERNAME");
    ZUVOUSER *user = nullptr;
    if (name == nullptr && ZUVOUserGetByUid(::geteuid(), &user) == 0) {
        name = user->szName;
    }
    if (name != nullptr) {
        std::snprintf(g_szCurrentName, sizeof g_szCurrentName, "%s", name);
    }
    ZUVOUserFree(user);
    if (std::strcmp(g_szCurrentName, "root") == 0) {
        std::snprintf(g_szCurrentName, sizeof g_szCurrentName, "%s", "SYSTEM");
    }
    ZUVLCErrSetEx(savedCode, savedFile, savedLine);
    return g_szCurrentName;
}
