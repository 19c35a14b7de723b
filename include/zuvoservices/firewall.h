// The firewall's view of the appliance: the services its screens offer, each with its ports, the rules of
// each network adapter ("/etc/firewall/<adapter>.conf"), whether a rule names a service, and the reload of
// the rules through the firewall's init script.
#pragma once

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ZUVO_ERR_FIREWALL_RULES = 0x8000, // an adapter's rules could not be read
};

// Protocols.
enum {
    ZUVO_FW_PROTO_NONE = 0,
    ZUVO_FW_PROTO_TCP = 1,
    ZUVO_FW_PROTO_UDP = 2,
    ZUVO_FW_PROTO_BOTH = 3,
};

// One known service, a node of a singly linked list. A port text is a decimal port, or a range written as
// the first port, '-' and the last port.
typedef struct _tag_ZUVO_FW_SERVICE {
    char szName[64];
    int supported;
    int portForward;
    char szTitleKeySection[64];
    char szTitleKey[128];
    char szTitle[128];
    char szDescKeySection[64];
    char szDescKey[128];
    char szDesc[128];
    int dstProtocol;
    ZUVLSZLIST *pDstPorts; // NULL when the service has no destination ports
    int srcProtocol;
    ZUVLSZLIST *pSrcPorts;
    struct _tag_ZUVO_FW_SERVICE *next;
} ZUVO_FW_SERVICE;

// One rule of an adapter, a node of a singly linked list.
typedef struct _tag_ZUVO_FW_RULES {
    int id;      // the number of its "RULE_%d" section
    int enabled; // 1 or 0
    char szSource[128];
    char *szPorts; // a comma list of port texts, or "SYS:" and a comma list of service names
    int protocol;
    int allow;
    struct _tag_ZUVO_FW_RULES *next;
} ZUVO_FW_RULES;

// The rules of one adapter, in file order.
typedef struct _tag_ZUVO_FW_ADAPTER_RULES {
    char szAdapter[128];
    int policy;
    ZUVO_FW_RULES *pRules;
} ZUVO_FW_ADAPTER_RULES;

// Lists the known services at *ppList. Their number; -1 for a NULL address.
int ZUVOFirewallServiceEnum(ZUVO_FW_SERVICE **ppList);
// The service of exactly that name, or NULL.
ZUVO_FW_SERVICE *ZUVOFirewallServiceFind(ZUVO_FW_SERVICE *pList, const char *szName);
void ZUVOFirewallServiceListFree(ZUVO_FW_SERVICE *pList);
// A comma list of decimal ports into a new list at *ppList. 0; -1.
int ZUVOFirewallPortsTextParse(const char *szText, ZUVLSZLIST **ppList);
// 1, 2 or 3 unchanged; anything else 0.
int ZUVOFirewallProtocolNormalize(int protocol);

// Port getters: a new list at *ppList (none, or an empty one, when the service has no ports). 0; -1.
int ZUVOFirewallAdminPortGet(ZUVLSZLIST **ppList);
int ZUVOFirewallSecureAdminPortGet(ZUVLSZLIST **ppList);
int ZUVOFirewallWebDavPortGet(ZUVLSZLIST **ppList);
int ZUVOFirewallWebDavHTTPSPortGet(ZUVLSZLIST **ppList);
int ZUVOFirewallHttpExtraPortGet(ZUVLSZLIST **ppList);
int ZUVOFirewallMfpPortGet(ZUVLSZLIST **ppList);
int ZUVOFirewallIpcamPortGet(ZUVLSZLIST **ppList);
int ZUVOFirewallFtpPortGet(ZUVLSZLIST **ppList);
// Whether the port ranges of the getters are listed: always 1.
int ZUVOFirewallPortGetterEnabled(void);

// The rules of the adapter in szDir into a new record at *ppRules. The number of rules; -1.
int ZUVOFirewallRuleGetByAdapter(const char *szDir, const char *szAdapter, ZUVO_FW_ADAPTER_RULES **ppRules);
// Frees the record and its rules (NULL accepted).
void ZUVOFirewallRuleFree(ZUVO_FW_ADAPTER_RULES *pRules);
// A new cleared rule with an empty 1024-byte port buffer at *ppRule, which must be NULL. 0; -1.
int ZUVOFirewallBufRuleInit(ZUVO_FW_RULES **ppRule);
void ZUVOFirewallRuleListFree(ZUVO_FW_RULES *pList);
// The ports text with the "SYS:" names that pList does not know removed, malloc'd; NULL when none is left.
char *ZUVOFirewallRuleSysPortsFilter(const char *szPorts, ZUVO_FW_SERVICE *pList);
// 1 when a rule of some adapter names the service, 0 when none does, -1 on failure.
int ZUVOFirewallServCheckExist(const char *szName);
// Makes the firewall apply the rules of szDir ("force-reload", the flag as "1" or "0", the directory). 0; -1.
int ZUVOFirewallRulesReload(const char *szDir, const int *pFlag);
int ZUVOFirewallRulesReloadDefault(void);

// The port texts ("%d", a range "%d-%d") of a service-definition port list into a new list at *ppList, and
// the protocol of its last node at *pProtocol. 0; -1 (a missing output or an empty port list).
struct _tag_ZUVO_SERVICE_CONF_PORT;
int ZUVOFirewallPortsToText(const struct _tag_ZUVO_SERVICE_CONF_PORT *pPorts, int *pProtocol, ZUVLSZLIST **ppList);

#ifdef __cplusplus
}
#endif
