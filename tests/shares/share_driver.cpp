// One share call as a process of its own, for the tests of what other processes see while a change runs and for
// the kill sweeps of the share changes:
//   share_driver get NAME        the share lookup
//   share_driver unindex NAME    a change that switches the share's file index off
//   share_driver delete NAME     the share's delete, its data kept (purge: clean data, the data removed)
//   share_driver change NAME NEWNAME NEWPATH STATUS
//                                the share NAME changed into NEWNAME at NEWPATH with encryption status STATUS (0
//                                plain, 2 encrypted and mounted), its other fields as stored; when NAME is gone
//                                (a change that stored its record before it was killed) they are read from
//                                NEWNAME, and the same request is made of NEWNAME
// Prints the call's result and the error code it left ("-1 0x0400"; for a delete, the share's own result) and
// exits 0, for a change 1 when it failed; 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zuvocore/err.h"
#include "zuvocore/plugin.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_set.h"

namespace {

int Change(char **argv)
{
    ZUVOSHARE *p = nullptr;
    const char *szAsked = argv[2];
    if (ZUVOShareGet(szAsked, &p) != 0) {
        ZUVOShareFree(p);
        p = nullptr;
        szAsked = argv[3];
    }
    if (p == nullptr && ZUVOShareGet(szAsked, &p) != 0) {
        std::printf("-1 0x%04X\n", static_cast<unsigned>(ZUVLCErrGet()));
        ZUVOShareFree(p);
        return 1;
    }
    std::string name = argv[3];
    std::string path = argv[4];
    ZUVOSHARE rec = *p;
    rec.szName = name.data();
    rec.szPath = path.data();
    const uint32_t status = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 0));
    if (status == 0) {
        rec.flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT};
    } else {
        rec.flags = (rec.flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | status;
        rec.lenEncKey = 32;
    }
    // A share that a killed change left blocked is asked for unblocked, as its caller asked the first time.
    rec.flags &= ~uint32_t{ZUVO_SHARE_BLOCKED};
    const int rc = ZUVOShareSet(szAsked, &rec, nullptr);
    std::printf("%d 0x%04X\n", rc, static_cast<unsigned>(ZUVLCErrGet()));
    ZUVOShareFree(p);
    return rc == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "change") == 0) {
        return Change(argv);
    }
    if (argc != 3) {
        return 2;
    }
    if (std::strcmp(argv[1], "delete") == 0 || std::strcmp(argv[1], "purge") == 0) {
        ZUVLMRESULT *pResult = ZUVLCMResultAlloc();
        int rc = ZUVOShareDelete(&argv[2], 1, argv[1][0] == 'p' ? 1 : 0, &pResult);
        std::printf("%d 0x%04X\n", rc, pResult != nullptr ? static_cast<unsigned>(pResult->coreError[0]) : 0xFFFFu);
        ZUVLCMResultFree(pResult);
        return 0;
    }
    ZUVOSHARE *p = nullptr;
    int rc = ZUVOShareGet(argv[2], &p);
    if (std::strcmp(argv[1], "unindex") == 0 && rc == 0) {
        p->flags &= ~uint32_t{ZUVO_SHARE_FILEINDEX};
        rc = ZUVOShareSet(argv[2], p, nullptr);
    } else if (std::strcmp(argv[1], "get") != 0) {
        ZUVOShareFree(p);
        return 2;
    }
    std::printf("%d 0x%04X\n", rc, static_cast<unsigned>(ZUVLCErrGet()));
    ZUVOShareFree(p);
    return 0;
}
