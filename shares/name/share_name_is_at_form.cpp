// Tells a name of the "@"-form: it begins with '@' and its last '@' is its last character ("@" alone
// qualifies). Returns 1 or 0 (also for NULL).
#include <cstring>

#include "zuvoshares/share.h"

int ShareNameIsAtForm(const char *szName)
{
    if (szName == nullptr || szName[0] != '@') {
        return 0;
    }
    const char *last = std::strrchr(szName, '@');
    return last[1] == '\0' ? 1 : 0;
}
