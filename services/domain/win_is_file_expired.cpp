// Tells whether a cached domain list is to be fetched again. Returns 1 when the path is NULL or missing, or
// the file was modified more than 300 seconds ago or in the future; else 0.
#include <ctime>
#include <sys/stat.h>

#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

int ZUVOWinIsFileExpired(const char *szPath)
{
    struct stat st;
    if (szPath == nullptr || ::stat(szPath, &st) != 0) {
        return 1;
    }
    return zuvo::services::domain::Expired(static_cast<long>(st.st_mtime), static_cast<long>(std::time(nullptr))) ? 1
                                                                                                                  : 0;
}
