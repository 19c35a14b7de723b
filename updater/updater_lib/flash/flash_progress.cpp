// Progress counters of the flash writes, shared by the copy and verify loops.
#include "updater/updater_lib/flash/flash_patch.h"

uint64_t gullUPDTBytesToProcess;
uint64_t gullUPDTBytesProcessed;
