// NFS export rules of shared folders: which hosts may mount a share's path, with which options, kept in
// "/etc/exports" (exports(5) syntax) and, for shares on external disks, in "/etc/exports_map" keyed by the
// disk's identity. The files are read through the export-table library "/lib/libexportent.so" and written
// here, always through a temporary file that replaces the old one.
#pragma once

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZUVO_NFS_EXPORTS "/etc/exports"
#define ZUVO_NFS_EXPORTS_MAP "/etc/exports_map"
#define ZUVO_NFS_EXPORTENT_LIB "/lib/libexportent.so"

// One client of a path's rules as the share settings see it.
typedef struct _tag_ZUVO_NFS_CLIENT {
    char szHost[1024]; // host, network or pattern as in exports(5)
    int writable;      // 1 read-write, 0 read-only
    int squash;        // 0 root not mapped; 1 root mapped to 1024; 2 root mapped to 1025
    int sync;          // 1 synchronous writes
    struct _tag_ZUVO_NFS_CLIENT *next;
} ZUVO_NFS_CLIENT;

typedef struct {
    char szPath[508];
    ZUVO_NFS_CLIENT *pClients;
} ZUVO_NFS_RULE;

// The extended form: also the port rule and the allowed security flavours.
typedef struct _tag_ZUVO_NFS_EXT_CLIENT {
    char szHost[1024];
    int writable;
    int squash;
    int sync;
    int insecure; // 1: requests from ports above 1023 are accepted
    int krb5;
    int krb5i;
    int krb5p;
    int sys;
    struct _tag_ZUVO_NFS_EXT_CLIENT *next;
} ZUVO_NFS_EXT_CLIENT;

typedef struct {
    char szPath[508];
    ZUVO_NFS_EXT_CLIENT *pClients;
} ZUVO_NFS_EXT_RULE;

// The export flags of the Linux NFS server.
enum {
    ZUVO_NFSEXP_READONLY = 0x1,
    ZUVO_NFSEXP_INSECURE_PORT = 0x2,
    ZUVO_NFSEXP_ROOTSQUASH = 0x4,
    ZUVO_NFSEXP_ALLSQUASH = 0x8,
    ZUVO_NFSEXP_ASYNC = 0x10,
    ZUVO_NFSEXP_NOHIDE = 0x200,
    ZUVO_NFSEXP_NOSUBTREECHECK = 0x400,
    ZUVO_NFSEXP_NOAUTHNLM = 0x800, // insecure locks
    ZUVO_NFSEXP_FSID = 0x2000,
    ZUVO_NFSEXP_CROSSMOUNT = 0x4000,
    ZUVO_NFSEXP_NOACL = 0x8000,
};

// Security flavours.
typedef struct {
    const char *szName;
    int flavour; // 1 sys, 390003 krb5, 390004 krb5i, 390005 krb5p
} ZUVO_NFS_FLAVOUR;

#define ZUVO_NFS_SEC_MAX 8

// One entry (one client of one path) of the export-table library.
typedef struct {
    char *e_hostname;
    char e_path[1025];
    int e_flags;
    int e_anonuid;
    int e_anongid;
    int *e_squids; // pairs of first and last id
    int e_nsquids; // number of pairs
    int *e_sqgids;
    int e_nsqgids;
    int e_fsid;
    char *e_mountpoint;
    int e_fslocmethod; // 0 none, 1 refer, 2 replicas
    char *e_fslocdata;
    char *e_uuid;
    const ZUVO_NFS_FLAVOUR *e_secinfo[ZUVO_NFS_SEC_MAX + 1]; // ended by NULL
} ZUVO_EXPORTENT;

// The export-table library's entry points.
typedef void (*ZUVO_NFS_SETEXPORTENT)(const char *szFile, const char *szMode);
typedef ZUVO_EXPORTENT *(*ZUVO_NFS_GETEXPORTENT)(int fromKernel, int fromExports);
typedef void (*ZUVO_NFS_ENDEXPORTENT)(void);

// 1 when szPath is non-empty and begins with "/volume", else 0.
int ZUVONFSIsVolumePath(const char *szPath);
// The rules of szPath in szFile into a new record at *ppRule: 1 with rules, 0 none, -1 on failure.
int ZUVONFSExtRuleGet(const char *szFile, const char *szPath, ZUVO_NFS_EXT_RULE **ppRule);
// The same in the plain form.
int ZUVONFSRuleGetFromMap(const char *szFile, const char *szPath, ZUVO_NFS_RULE **ppRule);
// Release a record and its clients; NULL accepted.
void ZUVONFSExtRuleFree(ZUVO_NFS_EXT_RULE *pRule);
void ZUVONFSRuleFree(ZUVO_NFS_RULE *pRule);
// Convert between the two forms (a new record at the second argument). 0; -1 (0x0D00, 0x0200).
int ZUVONFSMapRuleToExtRule(const ZUVO_NFS_RULE *pRule, ZUVO_NFS_EXT_RULE **ppExt);
int ZUVONFSMapExtRuleToRule(const ZUVO_NFS_EXT_RULE *pExt, ZUVO_NFS_RULE **ppRule);
// Replaces the entries of szPath in szFile by the rules (NULL: removes them). 0; -1.
int ZUVONFSExportsFileUpdate(const char *szFile, const char *szPath, const ZUVO_NFS_EXT_RULE *pRule);
int ZUVONFSExtRuleSet(const char *szFile, const char *szPath, const ZUVO_NFS_EXT_RULE *pRule);
int ZUVONFSRuleSet(const char *szFile, const char *szPath, const ZUVO_NFS_RULE *pRule);
int ZUVONFSRuleRemove(const char *szFile, const char *szPath);
// Writes "/etc/exports" and, for shares on external disks or with expansion units, "/etc/exports_map".
int ZUVONFSRuleSetAll(const char *szPath, const ZUVO_NFS_EXT_RULE *pRule);
int ZUVONFSRuleSetAllFromRule(const char *szPath, const ZUVO_NFS_RULE *pRule);
// Writes the entry of szPath in "/etc/exports_map" under the disk's identity. 0; -1.
int ZUVONFSMapEntrySet(const char *szPath, const ZUVO_NFS_EXT_RULE *pRule);
// Moves the rules of szOldPath to szNewPath. 0 (also when there are none); -1.
int ZUVONFSRuleChangePath(const char *szFile, const char *szOldPath, const char *szNewPath);
// Writers of the file's pieces: an escaped path, one client's options, a path with its clients.
void ZUVONFSPathEscape(FILE *fp, const char *szPath);
void ZUVONFSClientOptFormat(FILE *fp, const ZUVO_EXPORTENT *pEnt);
void ZUVONFSExportLineFormat(FILE *fp, const char *szPath, const ZUVO_NFS_EXT_CLIENT *pClients);
// Loads the export-table library (kept until ZUVONFSDlClose). 0; -1.
int ZUVONFSDlOpen(ZUVO_NFS_SETEXPORTENT *pfSet, ZUVO_NFS_GETEXPORTENT *pfGet, ZUVO_NFS_ENDEXPORTENT *pfEnd);
void ZUVONFSDlClose(void);

// The reader of exports(5) files that stands in for the export-table library where the appliance has none.
void ZUVONFSExportentSet(const char *szFile, const char *szMode);
ZUVO_EXPORTENT *ZUVONFSExportentGet(int fromKernel, int fromExports);
void ZUVONFSExportentEnd(void);

#ifdef __cplusplus
}
#endif
