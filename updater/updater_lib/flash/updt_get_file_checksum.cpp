// Runs "/usr/bin/cksum" on a file and keeps the first two words of its output: the CRC and the size, each in
// a 16-byte buffer. Returns 0 or -1.
#include <cstdio>
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "zuvocore/proc.h"

int UPDTGetFileChecksum(const char *szPath, char *szCrc, char *szSize)
{
    using zuvo::platform::Log;
    if (szPath == nullptr || szCrc == nullptr || szSize == nullptr) {
        return -1;
    }
    char *output = nullptr;
    ZUVLPROCOPT opt{};
    opt.pszOutput = &output;
    char *argv[] = {const_cast<char *>("/usr/bin/cksum"), const_cast<char *>(szPath), nullptr};
    int ret = ZUVLCProcExecArgvEx(argv[0], argv, &opt);
    // A file cksum cannot read prints nothing: two empty texts would compare equal, so that counts as a
    // failure like a tool that cannot be started.
    int words = ret == 0 && output != nullptr ? std::sscanf(output, "%15s %15s", szCrc, szSize) : 0;
    std::free(output);
    if (words != 2) {
        Log(LOG_ERR, "Fail to get checksum of %s\n", szPath);
        return -1;
    }
    return 0;
}
