// A line file ("/etc/crontab", "/etc/profile"): the line readers, then the line rewrites and the append.
#include "fuzz/fuzz_target.h"
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"

// Runs the readers on the input exactly as written, before the edits change the file; return codes
// are ignored, so failed calls do not stop the run.
int zuvo::fuzz::LineFile(const uint8_t *data, size_t size)
{
    std::string file = std::string(kWorkDir) + "/lines";
    WriteInput(file, data, size);
    const char *path = file.c_str();
    char line[128];
    const int flagSets[] = {0, ZUVLC_FILE_MATCH_LAST | ZUVLC_FILE_MATCH_BEGIN, ZUVLC_FILE_MATCH_END,
                            ZUVLC_FILE_MATCH_UPPER};
    for (int flags : flagSets) {
        ZUVLCFileGetLine(path, "root", line, sizeof line, flags);
    }
    // The reader takes the list's address, so the pointer freed is whichever one it left here.
    ZUVLSZLIST *list = ZUVLCSzListAlloc(0);
    ZUVLCFileReadLines(path, &list);
    ZUVLCSzListFree(list);

    // The file is not rewritten between edits, so each starts from the previous result.
    ZUVLCFileSetLine(path, "PATH", "PATH=/bin:/sbin", ZUVLC_FILE_MATCH_BEGIN);
    ZUVLCFileSetLine(path, "#", nullptr, ZUVLC_FILE_MATCH_LAST);
    ZUVLCFileAddLine(path, "root", "0 * * * * root /bin/true\n", ZUVLC_FILE_ADD_AFTER);
    ZUVLCFileAddLine(path, nullptr, "last line\n", ZUVLC_FILE_ADD_AFTER);
    return 0;
}
