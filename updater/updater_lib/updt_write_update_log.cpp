#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "updater/updater_lib/report.h"
#include "zuvocore/err.h"

// Appends one line "<local time>\t<text>" to the update log. When the local time cannot be had, the line
// begins with the tab. A line that cannot be written is lost: the update goes on.
void UPDTWriteUpdateLog(const char *szText)
{
    if (szText == nullptr) {
        return;
    }
    char stamp[64] = {};
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    }
    try {
        std::string line;
        line.reserve(std::strlen(stamp) + 1 + std::strlen(szText));
        line.append(stamp).append(1, '\t').append(szText);
        ZUVLCErrorLogSet(UPDT_UPDATE_LOG, line.c_str());
    } catch (...) {
        // Out of memory: the line is dropped, as the run cannot do better.
    }
}
