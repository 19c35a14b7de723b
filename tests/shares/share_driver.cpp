// One share call as a process of its own, for the tests of what other processes see while a change runs:
//   share_driver get NAME        the share lookup
//   share_driver unindex NAME    a change that switches the share's file index off
//   share_driver delete NAME     the share's delete, its data kept (purge: clean data, the data removed)
// Prints the call's result and the error code it left ("-1 0x0400"; for a delete, the share's own result) and
// exits 0; 2 for bad arguments.
#include <cstdio>
#include <cstring>

#include "zuvocore/err.h"
#include "zuvocore/plugin.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_set.h"

int main(int argc, char **argv)
{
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
