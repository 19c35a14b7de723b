#include <cstdio>

#include "updater/updater_lib/report/report.h"

// Writes the last progress line of a run. It is the only one that tells the interface how the run ended, so a
// reader that holds the lock longer than the usual short retry delays it rather than having it dropped.
// Returns the result of UPDTWriteStatusFile.
int UPDTSetFinalProgress(char stage, int value)
{
    char line[32];
    std::snprintf(line, sizeof line, "%c:%d:      ", stage, value);
    return UPDTWriteStatusFile(UPDT_PROGRESS_FILE, line, UPDT_STATUS_RETRY_LONG);
}
