#include <cstdio>

#include "updater/updater_lib/report/report.h"

// Writes "key=\"text\"" (no newline) at offset 0 of "/tmp/update.message". Returns the result of
// UPDTWriteStatusFile.
int UPDTWriteMessage(const char *szKey, const char *szText)
{
    if (szKey == nullptr || szText == nullptr) {
        return -1;
    }
    char line[1024];
    std::snprintf(line, sizeof line, "%s=\"%s\"", szKey, szText);
    return UPDTWriteStatusFile(UPDT_MESSAGE_FILE, line, 1);
}
