// Service definition files: which ports each service uses and how the firewall and port-forwarding screens
// name it, kept in "/usr/zuvo/etc/services.d" and "/usr/local/etc/services.d". The reader, the composing
// functions, the writer (with the check that no other service claims the ports, and the firewall and router
// follow-ups), the staging copies of the areas a change touches, and the port-range sets of the check.
#pragma once

#include "zuvocore/szlist.h"
#include "zuvoservices/firewall.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ZUVO_ERR_SERVICE_BAD_SOURCE = 0x0600, // a staging source that is neither a folder nor a regular file
    ZUVO_ERR_SERVICE_ENUM = 0x9900,       // the known services could not be listed
    ZUVO_ERR_SERVICE_TOO_SMALL = 0xBF00,  // a text does not fit its buffer
};

enum {
    ZUVO_SERVICE_PORT_SRC = 0,
    ZUVO_SERVICE_PORT_DST = 1,
};

enum {
    ZUVO_SERVICE_PROTO_TCP = 1,
    ZUVO_SERVICE_PROTO_UDP = 2,
};

// One port or port range, a node of a singly linked list; new nodes are put at the head.
typedef struct _tag_ZUVO_SERVICE_CONF_PORT {
    int direction;      // ZUVO_SERVICE_PORT_*
    int range;          // 1 a range, 0 a single port
    int protocol;       // bits ZUVO_SERVICE_PROTO_*
    unsigned firstPort;
    unsigned lastPort;  // of a range
    struct _tag_ZUVO_SERVICE_CONF_PORT *next;
} ZUVO_SERVICE_CONF_PORT;

// One service of a definition file, a node of a singly linked list.
typedef struct _tag_ZUVO_SERVICE_CONF_SECTION {
    char szName[256];
    char szTitleKeySection[64];
    char szTitleKey[128];
    char szTitle[128];
    char szDescKeySection[64];
    char szDescKey[128];
    char szDesc[128];
    int portForward; // 1 when the service may be port-forwarded
    ZUVO_SERVICE_CONF_PORT *pSrcPorts;
    ZUVO_SERVICE_CONF_PORT *pDstPorts;
    struct _tag_ZUVO_SERVICE_CONF_SECTION *next;
} ZUVO_SERVICE_CONF_SECTION;

// One definition file, a node of a singly linked list.
typedef struct _tag_ZUVO_SERVICE_CONF {
    int version;
    char szSupportKey[128]; // feature key of "/etc.defaults/zuvoinfo.conf" that offers the services
    char szRunKey[128];
    ZUVO_SERVICE_CONF_SECTION *pSections;
    struct _tag_ZUVO_SERVICE_CONF *next;
} ZUVO_SERVICE_CONF;

// Request of the writer and of the staging functions.
typedef struct _tag_ZUVO_SERVICE_CONF_SET_REQ {
    int operation;   // 1, or 2: restart with restartMask afterwards
    int restartMask; // 1..31: bit 1 firewall rules, bit 2 router tool
    int mode;        // 1 add or update the section; 2 and 3 write none
    int area;        // 1..31: bit 1 firewall rules, 2 port-forwarding rules, 4 the definition file
    char szFile[256];
    char szService[256];
    unsigned location; // 1..3: bit 1 "/usr/zuvo/etc/services.d", else bit 2 "/usr/local/etc/services.d"
} ZUVO_SERVICE_CONF_SET_REQ;

// A set of ports held as sorted, disjoint, non-adjacent ranges.
typedef struct _tag_ZUVO_PORT_RANGE {
    int nNodes;
    ZUVO_SERVICE_CONF_PORT *pHead;
} ZUVO_PORT_RANGE;

// Reading.

// Reads the files of "/usr/zuvo/etc/services.d" (which bit 1) and "/usr/local/etc/services.d" (bit 2), each
// put at the head of *ppList. The number of files read; -1 (0x0D00).
int ZUVOServiceConfEnum(ZUVO_SERVICE_CONF **ppList, int which);
// Every entry of szDir in byte order of names. The number read; -1 (0x2A00) when it cannot be listed.
int ZUVOServiceConfDirEnum(ZUVO_SERVICE_CONF **ppList, const char *szDir);
// One file at the head of *ppList. 0; -1 when it holds no readable service section.
int ZUVOServiceConfGet(const char *szPath, ZUVO_SERVICE_CONF **ppList);
// One service section at the head of *ppList. 0; -1.
int ZUVOServiceConfSectionGet(const char *szPath, const char *szSection, ZUVO_SERVICE_CONF_SECTION **ppList);
// A port value ("5000:5010,6000/tcp") into a new list at *ppList, which must be NULL. 0; -1.
int ZUVOServiceConfPortsGet(const char *szValue, int direction, ZUVO_SERVICE_CONF_PORT **ppList);
// The protocol bits of a comma list of "tcp" and "udp" (trimmed and lower-cased in place); 3 for NULL or
// empty; -1 (0x0D00) for another name.
int ZUVOServiceConfProtocolParse(char *szText);
// 1 for a non-empty text of digits up to 65535, else 0 (0x0D00).
int ZUVOServiceConfPortIsLegal(const char *szText);
void ZUVOServiceConfFree(ZUVO_SERVICE_CONF *pList);

// Composing and converting.

// A checked copy of the template at the head of *ppList. 0; -1 (0x0D00, 0x0200).
int ZUVOServiceComposePortInfo(const ZUVO_SERVICE_CONF_PORT *pTemplate, ZUVO_SERVICE_CONF_PORT **ppList);
// A deep copy of the template (not its next) at the head of *ppList. 0; -1 (0x0200).
int ZUVOServiceComposeSectionInfo(const ZUVO_SERVICE_CONF_SECTION *pTemplate, ZUVO_SERVICE_CONF_SECTION **ppList);
// A copy of pList in the same order at *ppResult. 0; -1 (0x0200).
int ZUVOServicePortListDup(ZUVO_SERVICE_CONF_PORT **ppResult, const ZUVO_SERVICE_CONF_PORT *pList);
void ZUVOServicePortListFree(ZUVO_SERVICE_CONF_PORT *pList);
void ZUVOServiceSectionListFree(ZUVO_SERVICE_CONF_SECTION *pList);
// The ports text ("3,2,1", ranges "5000:6000") and the protocol text ("tcp", "udp", "tcp,udp") of a list
// whose nodes share one protocol. 0; -1 (0x0D00, 0xBF00).
int ZUVOServiceConfPortsToStr(const ZUVO_SERVICE_CONF_PORT *pList, char *szPorts, int cbPorts, char *szProto,
                              int cbProto);

// The protocol table: rows {1, "tcp"} and {2, "udp"}.
int ZUVOServiceProtocolCount(void);
// 0; -1 (0x0D00).
int ZUVOServiceProtocolBitsGet(int row, int *pBits);
// 0; -1 (0x0D00, 0xBF00).
int ZUVOServiceProtocolNameGet(int row, char *szBuf, int cbBuf);

// Writing.

// Checks the request and the section, refuses ports that another service claims, writes the section into the
// definition file (area bit 4) and runs the firewall and router follow-ups. 0; -1.
int ZUVOServiceConfSectionSet(const ZUVO_SERVICE_CONF_SET_REQ *pReq, const ZUVO_SERVICE_CONF_SECTION *pSection);
// Reloads the firewall rules (bit 1) and the router (bit 2), then the relay daemon. 0; -1.
int ZUVOServiceConfServRestart(int mask);

// Staging.

// Copies every area the request chooses to its process-private copy; undoes itself on failure. 0; -1.
int ZUVOServiceConfStageCreate(const ZUVO_SERVICE_CONF_SET_REQ *pReq);
// Moves every chosen copy over its live path; stops at the first failure. 0; -1.
int ZUVOServiceConfStageCommit(const ZUVO_SERVICE_CONF_SET_REQ *pReq);
// Removes every chosen copy. 0; -1 when any removal failed.
int ZUVOServiceConfStageRemove(const ZUVO_SERVICE_CONF_SET_REQ *pReq);
// Replaces szTarget by szSource (a folder or a regular file), moved when fMove is non-zero. 0; -1.
int ZUVOServiceConfPathCopy(const char *szSource, const char *szTarget, int fMove);
// Removes a folder with its contents, or a file; a missing path is success. 0; -1.
int ZUVOServiceConfDirRemove(const char *szPath);
// "/etc/portforward/rule.conf".
const char *ZUVOPortForwardRuleFileGet(void);

// Port ranges.

// A new empty set; NULL when memory runs out.
ZUVO_PORT_RANGE *ZUVLPortRangeCreate(void);
void ZUVLPortRangeFree(ZUVO_PORT_RANGE *pSet);
// Adds the port or range of pNode (a single port gets lastPort = firstPort in the caller's node). 0; -1.
int ZUVLPortRangeAdd(ZUVO_PORT_RANGE *pSet, ZUVO_SERVICE_CONF_PORT *pNode);
// Adds every item of a comma list of ports and "first:last" ranges. 0; -1.
int ZUVLPortRangeImport(ZUVO_PORT_RANGE *pSet, const char *szText);
// Adds every node of pOther. 0; -1.
int ZUVLPortRangeJoin(ZUVO_PORT_RANGE *pSet, const ZUVO_PORT_RANGE *pOther);
// Adds to pResult every port that lies in both sets. 0; -1.
int ZUVLPortRangeOverlap(const ZUVO_PORT_RANGE *pFirst, const ZUVO_PORT_RANGE *pSecond, ZUVO_PORT_RANGE *pResult);

// The port-conflict check.

// Checks szPorts (comma items, ':' ranges) of the protocols szProtocols ("tcp", "udp" or both) against the
// port-forwarding rules (checks bit 2), the known services (4), the settings ports of built-in services (8)
// and the ports in use (0x10), never against the services named in szSkip (blank or comma separated). 1
// conflict, 0 none, -1 failure; *ppList (NULL on entry) receives the colliding ports and is released by the
// caller with ZUVOServicePortListFree whatever the result.
int ZUVOServiceIsPortConflict(const char *szSkip, const char *szPorts, const char *szProtocols, int checks,
                              ZUVO_SERVICE_CONF_PORT **ppList);
// Adds the port of a settings key of "/etc/zuvoinfo.conf" (for "ftplowport" or "ftphighport" the range
// between the two) to pSet; an absent key adds nothing. 0; -1.
int GetServicePort(const char *szKey, ZUVO_PORT_RANGE *pSet);
// A new zeroed array of high - low + 1 ports at *ppPorts with the distinct local ports in use in the range
// (TCP for protocol 1, else UDP); *pCount their number. 0; -1 (0x0200).
int ZUVOServiceUsedPortRangeGet(int **ppPorts, int *pCount, int low, int high, int protocol);
// The web virtual-host and known-service steps of the in-use check for each skipped name. 1 when a
// virtual-host port lies in the range, 0, -1.
int ZUVOServiceWebPortsGet(const ZUVLSZLIST *pSkip, ZUVO_FW_SERVICE *pKnown, int *pInUse, int count, int low,
                           int high, int protocol);
// The virtual-host step for one file of the web service szWebService. 1, 0 or -1.
int ZUVOServiceVHostPortsGet(const char *szSkipped, const char *szWebService, const char *szFile, int low, int high,
                             int *pInUse, int count);
// Clears every entry of pInUse that lies in one of the service's destination port texts. 0; -1 (0x0200).
int ZUVOServiceUsedPortsClear(const ZUVO_FW_SERVICE *pService, int *pInUse, int count);
// Adds to *ppList the overlaps of every item of szPorts with every item of szOther. 1 any, 0 none, -1.
int ZUVOServicePortListParse(const char *szPorts, const char *szOther, char sepPorts, char sepOther,
                             ZUVO_SERVICE_CONF_PORT **ppList);
// The overlaps of the port first (last -1) or range first..last with every item of szOther. 1, 0, -1.
int ZUVOServicePortTextParse(int first, int last, const char *szOther, char sepOther, ZUVO_SERVICE_CONF_PORT **ppList);
// Adds the single port to *ppList when low <= port <= high. 1 added, 0 outside, -1 (0x0D00).
int ZUVOServicePortNodeAdd(int low, int high, int port, ZUVO_SERVICE_CONF_PORT **ppList);

#ifdef __cplusplus
}
#endif
