// Hands one run of the daemon control to the "service" plug-in scripts: the change bits one by one, the
// action and the result, then runs the scripts' phase (4 "--pre", 5 "--post"). Returns the plug-in's result;
// -1 for a missing record, a handle that was not prepared, or an argument that cannot be set.
#include "zuvocore/err.h"
#include "zuvoservices/daemon.h"

int ZUVLNetServicePluginRun(int phase, ZUVO_NET_SERVICE_PLUGIN_RUN *pRun)
{
    if (pRun == nullptr || !pRun->plugin.initialised) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVOPLUGIN *plugin = &pRun->plugin;
    if (ZUVOPluginSetArgInt(plugin, "SERVICE_IP_CHANGE", (pRun->changeBits & ZUVO_SERVICE_CHANGE_IP) ? 1 : 0) != 0 ||
        ZUVOPluginSetArgInt(plugin, "SERVICE_HOSTNAME_CHANGE",
                            (pRun->changeBits & ZUVO_SERVICE_CHANGE_HOSTNAME) ? 1 : 0) != 0 ||
        ZUVOPluginSetArgInt(plugin, "SERVICE_MTU_CHANGE", (pRun->changeBits & ZUVO_SERVICE_CHANGE_MTU) ? 1 : 0) != 0 ||
        ZUVOPluginSetArgInt(plugin, "SERVICE_DAEMON_ACTION", pRun->action) != 0 ||
        ZUVOPluginSetArgInt(plugin, "RESULT", pRun->result) != 0) {
        return -1;
    }
    return ZUVOPluginAction(phase, plugin);
}
