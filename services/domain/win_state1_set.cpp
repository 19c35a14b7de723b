// Records a join step's progress in the domain state file for the management front end: the step's own key
// always gets the text; the pair winstate_func / winstate_error follows only while no error text stands
// there, so that the first error of a run wins over a later "success". Returns 0; -1 (0x0D00, or the code
// of the failed file operation).
#include <string_view>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

namespace {

// The error pair may be replaced while it holds no error: nothing, "start", "success" or a leading part of
// either (a write cut short).
bool Replaceable(std::string_view current)
{
    return std::string_view("start").starts_with(current) || std::string_view("success").starts_with(current);
}

} // namespace

int ZUVOWinState1Set(const char *szFunc, const char *szText)
{
    ZUVLC_CHECK_ARG(szFunc != nullptr, -1);
    ZUVLC_CHECK_ARG(szText != nullptr, -1);
    if (ZUVLCFileSetKeyValue(kStateFile, szFunc, szText, "%s=%s\n") < 0) {
        return -1;
    }
    char current[1024] = {};
    const int r = ZUVLCFileGetKeyValue(kStateFile, "winstate_error", current, sizeof current, 0);
    if (r < 0 && ZUVLCErrGet() != ZUVLC_ERR_NOT_FOUND) {
        return -1;
    }
    if (r > 0 && !Replaceable(current)) {
        return 0;
    }
    if (ZUVLCFileSetKeyValue(kStateFile, "winstate_func", szFunc, "%s=%s\n") < 0 ||
        ZUVLCFileSetKeyValue(kStateFile, "winstate_error", szText, "%s=%s\n") < 0) {
        return -1;
    }
    return 0;
}
