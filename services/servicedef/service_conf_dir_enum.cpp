// Reads every entry of a directory (but "." and "..") as a definition file, in ascending byte order of names,
// each put at the head of *ppList. Returns the number read; -1 with 0x2A00 when the directory cannot be listed.
#include <algorithm>
#include <dirent.h>
#include <string>
#include <vector>

#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

int ZUVOServiceConfDirEnum(ZUVO_SERVICE_CONF **ppList, const char *szDir)
{
    if (ppList == nullptr || szDir == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    DIR *dir = opendir(szDir);
    if (dir == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    std::vector<std::string> names;
    while (const struct dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    int count = 0;
    for (const std::string &name : names) {
        if (ZUVOServiceConfGet((std::string(szDir) + "/" + name).c_str(), ppList) == 0) {
            ++count;
        }
    }
    return count;
}
