// The users' virtual hosts of the user web server, read from the web server's own files
// ("/usr/zuvo/etc/httpd-vhost.conf-user" for HTTP, "/usr/zuvo/etc/httpd-ssl-vhost.conf-user" for HTTPS):
// the ports they listen on and the hosts with their port, server name and document root.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// One virtual host, a node of a singly linked list; both texts belong to the node.
typedef struct _tag_ZUVO_VHOST_INFO {
    int secure;          // 0 a host of the HTTP file, 1 of the HTTPS file
    int port;
    char *szServerName;
    char *szDocRootName; // the last component of the host's document root
    struct _tag_ZUVO_VHOST_INFO *next;
} ZUVO_VHOST_INFO;

// The ports of the file's "Listen" lines into the array. Their number; 0 when the file cannot be opened;
// -1 for bad arguments or more "Listen" lines than nMax.
int ZUVOVHostPortGet(const char *szFile, int *pPorts, int nMax);
// The file's hosts as a new list at *ppList. Their number; -1 (nothing handed back).
int ZUVOVHostInfoGet(const char *szFile, int secure, ZUVO_VHOST_INFO **ppList);
// The hosts of the HTTP file followed by those of the HTTPS file. Their number; -1 when either file fails.
int ZUVOVHostInfoGetAll(ZUVO_VHOST_INFO **ppList);
// Points *ppValue at the text after the line's last blank (its last tab when it has no blank). 0; -1.
int ZUVOVHostLineValueGet(char *szLine, char **ppValue);
// Appends the node at the end of the list at *ppHead.
void ZUVOVHostListTail(ZUVO_VHOST_INFO **ppHead, ZUVO_VHOST_INFO *pNode);
// Links pOther after the last node of pList. 0; -1 when either is NULL.
int ZUVOVHostListAppend(ZUVO_VHOST_INFO *pList, ZUVO_VHOST_INFO *pOther);
// A zeroed node (NULL when memory is short); release of a node with its texts, and of a whole list.
ZUVO_VHOST_INFO *ZUVOVHostInfoAlloc(void);
void ZUVOVHostInfoFree(ZUVO_VHOST_INFO *pNode);
void ZUVOVHostListFree(ZUVO_VHOST_INFO *pList);

#ifdef __cplusplus
}
#endif
