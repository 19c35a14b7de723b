// Acting on the appliance's daemons: the one entry that stops, starts, restarts or reloads the daemons chosen
// by a service mask, and the small switches and state queries of single daemons (FTP, DDNS, PPPoE, network
// backup, AFP and its Time Machine share, the reload of the file services after a share change).
#pragma once

#include "zuvocore/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

// Actions of ZUVLNetService.
enum {
    ZUVO_SERVICE_ACTION_STOP = 1,
    ZUVO_SERVICE_ACTION_START = 2,
    ZUVO_SERVICE_ACTION_RESTART = 3,
    ZUVO_SERVICE_ACTION_RELOAD = 4,
};

// Change bits of a network event.
enum {
    ZUVO_SERVICE_CHANGE_IP = 0x1,
    ZUVO_SERVICE_CHANGE_HOSTNAME = 0x2,
    ZUVO_SERVICE_CHANGE_MTU = 0x4,
};

// A network event: only the change bits are read by the daemon control.
typedef struct _tag_ZUVO_NET_SERVICE_EVENT {
    int reserved[3];
    int changeBits; // ZUVO_SERVICE_CHANGE_*
} ZUVO_NET_SERVICE_EVENT;

// What the "service" plug-in scripts see of one run.
typedef struct _tag_ZUVO_NET_SERVICE_PLUGIN_RUN {
    ZUVOPLUGIN plugin;
    int changeBits;
    int action;
    int result;
} ZUVO_NET_SERVICE_PLUGIN_RUN;

// Acts on the daemons of the mask (and those concerned by the event) under the service-manager lock. Returns
// the mask of the result bits of the services acted on; -1 for bad arguments, a lock not obtained or a
// plug-in that cannot be prepared.
int ZUVLNetService(unsigned int mask, int action, const ZUVO_NET_SERVICE_EVENT *pEvent);
// Hands the run's change bits, action and result to the "service" plug-in scripts and runs their phase
// (4 "--pre", 5 "--post"). The plug-in's result; -1 for a missing record, handle or argument.
int ZUVLNetServicePluginRun(int phase, ZUVO_NET_SERVICE_PLUGIN_RUN *pRun);

// FTP: op 1 on, 0 off (the setting and the init script). 0; -1.
int ZUVOServiceFtp(int op);
int ZUVOServiceFtpIsEnabled(void);
// 1 on and running, 0 off or not running, -1 when it cannot be told.
int ZUVOServiceFtpIsRunning(void);
int ZUVOServiceFtpIsRunningEx(void);
// Reloads the file services (AFP, SMB, FTP, NFS, SFTP) after a share change: ZUVLNetService's result.
int ZUVOServiceFileServerReload(void);

// DDNS: 1 stop, 2 start, 3 restart, 4 reload. 1 done, 0 the daemon does not run (stop, reload), -1 failed.
int ZUVOServiceDDNSDaemonAction(int action);

// The PPPoE settings.
typedef struct _tag_ZUVO_PPPOE_CONF {
    char szEth[16];
    char szUser[256]; // a name that fills the field has no NUL, in both directions
    char szPassword[32]; // the same
} ZUVO_PPPOE_CONF;

// PPPoE: op 1 dials (0, 19 as the dial-up tool reports, -1), op 0 hangs up (0; -1).
int ZUVOServicePPPoE(int op);
int ZUVOServicePPPoEConfSet(const ZUVO_PPPOE_CONF *pConf);
int ZUVOServicePPPoEConfGet(ZUVO_PPPOE_CONF *pConf);
// 1 when the link is on and up, 0 when not (with repair a dead link is switched off), -1 on failure.
int ZUVOServicePPPoEIsRunning(int repair);
int ZUVOServicePPPoEIsRunningEx(void);

// Network backup: whether it is on, and action 1 stop, 2 start of its daemons. 0; -1.
int ZUVONetBkpIsEnabled(void);
int ZUVONetBkpService(int action);

// AFP: the transports of afpd.conf (1 TCP, 2 DDP; -1), whether the server runs (1/0).
int ZUVOAfpQueryNetwork(void);
int ZUVOAfpIsRunning(void);
// The Time Machine share: 1 with the name, 0 none, -1 failure.
int ZUVOAfpTimeMachineGet(char *szBuf, int cbBuf);
// Moves the Time Machine share to szNew (when szOld is NULL or names the current one). 0; -1.
int ZUVOAfpTimeMachineSet(const char *szOld, const char *szNew);
// Clears the Time Machine share when it is szName. 0; -1.
int ZUVOAfpTimeMachineDel(const char *szName);

#ifdef __cplusplus
}
#endif
