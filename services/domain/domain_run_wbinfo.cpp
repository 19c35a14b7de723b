// Runs the winbind query tool without a shell and collects what it prints.
#include <cstdlib>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/proc.h"

namespace zuvo::services::domain {

int RunWbinfo(const char *option, const char *argument, std::string *pOutput)
{
    char *argv[] = {const_cast<char *>(kWbinfo), const_cast<char *>(option), const_cast<char *>(argument), nullptr};
    char *out = nullptr;
    ZUVLPROCOPT opt{};
    opt.pszOutput = &out;
    const int status = ZUVLCProcExecArgvEx(kWbinfo, argv, &opt);
    zuvo::core::UniqueMalloc<char> holder(out);
    if (status != 0) {
        return -1;
    }
    pOutput->assign(out != nullptr ? out : "");
    return 0;
}

} // namespace zuvo::services::domain
