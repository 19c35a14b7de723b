// Whether a name from a caller may be joined to one of the fixed folders of the interface files.
#include <cstring>
#include <net/if.h>

#include "services/net/net_internal.h"

namespace zuvo::services::net {

bool IsPathSafeName(const char *szName)
{
    return szName != nullptr && szName[0] != '\0' && std::strchr(szName, '/') == nullptr &&
           std::strlen(szName) < 64 && std::strcmp(szName, "..") != 0;
}

} // namespace zuvo::services::net
