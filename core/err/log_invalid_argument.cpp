#include <syslog.h>

#include "core/internal.h"

// The line of every failed argument check; its text is what log watchers on the appliance look for.
void ZUVLILogInvalidArgument(const char *file, int line, const char *condition)
{
    zuvo::platform::Log(LOG_ERR, "%s:%d Invaild Argument (%s)=[%d]\n", file, line, condition, 0);
}
