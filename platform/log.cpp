#include <cstdarg>
#include <syslog.h>

#include "platform/platform.h"

namespace zuvo::platform {

// The identity is never set: lines carry the program's name, as every other program of the appliance does.
void Log(int priority, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vsyslog(priority, format, ap);
    va_end(ap);
}

}  // namespace zuvo::platform
