// An EA stream file (or a "._" AppleDouble file adopted as one): the attribute count, an open with the
// write lock, a read of every value, a new attribute, a change of the first one (which reorders the table and
// moves the resource fork), and a copy of every attribute into a fresh stream.
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "zuvoshares/ea.h"

int zuvo::fuzz::EaStreamFile(const uint8_t *data, size_t size)
{
    std::string file = std::string(kWorkDir) + "/stream";
    std::string copy = std::string(kWorkDir) + "/copy";
    WriteInput(file, data, size);
    WriteInput(copy, nullptr, 0);
    int fd = open(file.c_str(), O_RDWR);
    int fdCopy = open(copy.c_str(), O_RDWR);
    if (fd < 0 || fdCopy < 0) {
        __builtin_trap();
    }
    ZUVOEASAttrCount(fd);
    ZUVOEASTREAM *s = ZUVOEASOpen(fd, ZUVO_EAS_LOCK_WRITE);
    if (s != nullptr) {
        std::vector<unsigned char> value;
        int count = s->header[118] << 8 | s->header[119];
        for (int i = 0; i < count; ++i) {
            value.resize(s->pEntries[i].length);
            if (pread(fd, value.data(), value.size(), s->pEntries[i].offset) < 0) {
                break;
            }
        }
        ZUVOEASWrite(s, "user.fuzz", "value", 5, 3, 0);
        if (count > 0 && s->pEntries[0].szName != nullptr) {
            std::string first = s->pEntries[0].szName;
            ZUVOEASWrite(s, first.c_str(), "changed", 7, 1, ZUVO_EAS_WRITE_REPLACE);
        }
        ZUVOEASClose(s);
    }
    ZUVOEASWriteToFd(fd, fdCopy);
    close(fdCopy);
    close(fd);
    return 0;
}
