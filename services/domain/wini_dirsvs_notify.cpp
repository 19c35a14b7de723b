// Tells the "dirsvs" plug-in scripts about a membership change: "dirsvs_leave" for the domain left and
// "dirsvs_join" for the domain joined. A re-join of the same domain (same SID, or same name when the old SID
// was not known) tells nothing.
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/plugin.h"
#include "zuvoservices/domain.h"

namespace {

constexpr char kSource[] = "wins_join1";

void Post(ZUVOPLUGIN *pPlugin, const char *szDomain)
{
    ZUVOPluginSetArg(pPlugin, "TYPE", "domain");
    ZUVOPluginSetArg(pPlugin, "DOMAIN", szDomain);
    ZUVOPluginSetArgInt(pPlugin, "RESULT", 0);
    ZUVOPluginAction(ZUVO_PLUGIN_PHASE_POST, pPlugin);
}

} // namespace

void WINIDirsvsNotify(const char *szOldName, const char *szOldSid, int fOldDomain, int fOldSidKnown)
{
    using zuvo::platform::Log;
    char newName[256] = {};
    int fNewDomain = 0;
    if (WINIQuery1(newName, sizeof newName, &fNewDomain, nullptr) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get domain info.", kSource, __LINE__);
        return;
    }
    char newSid[1024] = {};
    if (fNewDomain != 0 && ZUVOWinDomSidGet(newSid, sizeof newSid) != 1) {
        Log(LOG_ERR, "%s:%d Failed to get domain sid.", kSource, __LINE__);
        return;
    }
    ZUVOPLUGIN join{};
    ZUVOPLUGIN leave{};
    if (ZUVOPluginInit("dirsvs", "dirsvs_join", &join) != 0 || ZUVOPluginInit("dirsvs", "dirsvs_leave", &leave) != 0) {
        Log(LOG_ERR, "%s:%d failed Init Plugins", kSource, __LINE__);
        ZUVOPluginExit(&join);
        ZUVOPluginExit(&leave);
        return;
    }
    const char *oldName = szOldName != nullptr ? szOldName : "";
    bool same = false;
    if (fOldDomain != 0 && fNewDomain != 0) {
        same = fOldSidKnown != 0 ? (szOldSid != nullptr && std::strcmp(szOldSid, newSid) == 0)
                                 : std::strcmp(oldName, newName) == 0;
    }
    if (!same) {
        if (fOldDomain != 0) {
            Post(&leave, oldName);
        }
        if (fNewDomain != 0) {
            Post(&join, newName);
        }
    }
    ZUVOPluginExit(&join);
    ZUVOPluginExit(&leave);
}
