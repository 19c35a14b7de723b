// The value of a directive line: the text after its last blank, or after its last tab when it has no
// blank. Returns 0 with *ppValue pointing into the line; -1 when the line has neither.
#include <cstring>

#include "zuvoservices/vhost.h"

int ZUVOVHostLineValueGet(char *szLine, char **ppValue)
{
    if (szLine == nullptr || ppValue == nullptr) {
        return -1;
    }
    char *sep = std::strrchr(szLine, ' ');
    if (sep == nullptr) {
        sep = std::strrchr(szLine, '\t');
    }
    if (sep == nullptr) {
        return -1;
    }
    *ppValue = sep + 1;
    return 0;
}
