#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

#include "shares/ea/ea_internal.h"
#include "zuvocore/szlist.h"

// Appends the names of the extended attributes of szPath (links followed) to *ppList, in the order the file
// system lists them; a file without attributes leaves the list empty. Returns 0; -1 (0x0D00, 0x0100 no memory
// for the names, 0x2A00 the listing failed).
extern "C" int ZUVOEAXattrEnum(const char *szPath, ZUVLSZLIST **ppList)
{
    ZUVLC_CHECK_ARG_TEXT(nullptr != szPath, "((void *)0) != szPath", -1);
    ZUVLC_CHECK_ARG_TEXT(nullptr != ppList, "((void *)0) != ppList", -1);
    ZUVLC_CHECK_ARG_TEXT(nullptr != *ppList, "NULL != *ppList", -1);
    ssize_t size = ::listxattr(szPath, nullptr, 0);
    if (size < 0 && errno != ENOENT && errno != ENODATA) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    if (size <= 0) {
        ZUVLCSzListRemoveAll(*ppList);
        return 0;
    }
    zuvo::core::UniqueMalloc<char> names(static_cast<char *>(std::malloc(static_cast<size_t>(size))));
    if (!names) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    ssize_t got = ::listxattr(szPath, names.get(), static_cast<size_t>(size));
    if (got < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    for (ssize_t at = 0; at < got;) {
        const char *name = names.get() + at;
        size_t len = strnlen(name, static_cast<size_t>(got - at));
        if (len > 0) {
            std::string copy(name, len);
            if (ZUVLCSzListPush(ppList, copy.c_str()) < 0) {
                return -1;
            }
        }
        at += static_cast<ssize_t>(len) + 1;
    }
    return 0;
}
