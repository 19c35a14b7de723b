#include <cstdio>

#include "updater/updater_lib/report/report.h"

// Writes the progress line "%c:%d:      " to "/tmp/update.progress". The six blanks cover what is left of a
// longer older line: letter and value never differ in length by more than six characters between writes.
// Returns the result of UPDTWriteStatusFile.
int UPDTSetProgress(char stage, int value)
{
    char line[32];
    std::snprintf(line, sizeof line, "%c:%d:      ", stage, value);
    return UPDTWriteStatusFile(UPDT_PROGRESS_FILE, line, 1);
}
