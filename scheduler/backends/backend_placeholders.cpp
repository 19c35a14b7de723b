// The registration of the power backend while its operations are not built: it checks its name and registers
// its backend with every operation NULL, so the table is complete and every dispatch to it answers "no backend".
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "scheduler/backends/backend.h"

namespace {

// The record of a backend without operations; its id stays.
void Fill(ZUVO_SCHED_BACKEND *pBackend, const char *szName)
{
    int32_t id = pBackend->id;
    *pBackend = ZUVO_SCHED_BACKEND{};
    pBackend->id = id;
    pBackend->szName = szName;
}

} // namespace

int zuvoautopower_init(const char *szName, ZUVO_SCHED_BACKEND *pBackend)
{
    ZUVLC_CHECK_ARG_TEXT(szName != nullptr, "((void *)0) != szName", -1);
    ZUVLC_CHECK_ARG_TEXT(pBackend != nullptr, "NULL != pBackend", -1);
    if (std::strcmp(szName, "zuvoautopower") != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d backend name is mismatch for zuvoautopower!! [%s]", __FILE_NAME__, __LINE__,
                            szName);
        return -1;
    }
    Fill(pBackend, "zuvoautopower");
    return 0;
}
