// "/etc/group" as the group cache reads it: a full build (members canonicalised against a small user
// cache, the next-gid tag), then an existence test of the first line's name.
#include <unistd.h>

#include "fuzz/fuzz_target.h"
#include "zuvoshares/group.h"

int zuvo::fuzz::GroupFile(const uint8_t *data, size_t size)
{
    static const char kPasswd[] = "root:x:0:0:root:/root:/bin/sh\nalice:x:1026:100::/home/alice:/bin/sh\n";
    WriteInput("/etc/passwd", reinterpret_cast<const uint8_t *>(kPasswd), sizeof kPasswd - 1);
    WriteInput("/etc/group", data, size);
    for (const char *suffix : {".name.3827", ".id.3827", ".desc.3827"}) {
        ::unlink((std::string(ZUVO_GROUPDB_BASE) + suffix).c_str());
    }
    ZUVOGROUPDB *db = ZUVOGroupDBOpen();
    if (db != nullptr) {
        const std::string text = Text(data, size);
        const std::string name = text.substr(0, text.find(':'));
        char stored[64];
        ZUVOGroupDBCheckExists(db, name.c_str(), static_cast<int>(name.size()), stored, sizeof stored);
        ZUVOGroupDBClose(db);
    }
    return 0;
}
