// Writes the line of one path: a newline, the escaped path, and each client built from the rules. A client
// whose host does not fit or could change what the line says is passed over (logged). A path none of whose
// clients can be written gets no line: the NFS tools export a path without clients to every host.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "services/nfs/nfs_internal.h"

void ZUVONFSExportLineFormat(FILE *fp, const char *szPath, const ZUVO_NFS_EXT_CLIENT *pClients)
{
    using zuvo::platform::Log;
    if (fp == nullptr || szPath == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return;
    }
    bool pathWritten = false;
    for (const ZUVO_NFS_EXT_CLIENT *c = pClients; c != nullptr; c = c->next) {
        if (!zuvo::services::nfs::ClientHostIsSafe(*c)) {
            Log(LOG_ERR, "%s:%d unsafe NFS client host for %s", __FILE_NAME__, __LINE__, szPath);
            continue;
        }
        char szHost[sizeof c->szHost];
        std::memcpy(szHost, c->szHost, std::strlen(c->szHost) + 1);
        if (!pathWritten) {
            std::fputc('\n', fp);
            ZUVONFSPathEscape(fp, szPath);
            pathWritten = true;
        }
        ZUVO_EXPORTENT ent{};
        ent.e_hostname = szHost;
        std::snprintf(ent.e_path, sizeof ent.e_path, "%s", szPath);
        ent.e_flags = ZUVO_NFSEXP_NOSUBTREECHECK | ZUVO_NFSEXP_NOAUTHNLM;
        if (c->writable != 1) {
            ent.e_flags |= ZUVO_NFSEXP_READONLY;
        }
        switch (c->squash) {
        case 0:
            ent.e_anonuid = 1025;
            ent.e_anongid = 100;
            break;
        case 1:
            ent.e_flags |= ZUVO_NFSEXP_ROOTSQUASH;
            ent.e_anonuid = 1024;
            ent.e_anongid = 100;
            break;
        case 2:
            ent.e_flags |= ZUVO_NFSEXP_ROOTSQUASH;
            ent.e_anonuid = 1025;
            ent.e_anongid = 100;
            break;
        default:
            break;
        }
        if (c->sync == 0) {
            ent.e_flags |= ZUVO_NFSEXP_ASYNC;
        }
        if (c->insecure == 1) {
            ent.e_flags |= ZUVO_NFSEXP_INSECURE_PORT;
        }
        const int allowed[] = {c->sys, c->krb5, c->krb5i, c->krb5p};
        int n = 0;
        for (size_t i = 0; i < std::size(allowed); ++i) {
            if (allowed[i] == 1) {
                ent.e_secinfo[n++] = &zuvo::services::nfs::kFlavours[i];
            }
        }
        ZUVONFSClientOptFormat(fp, &ent);
    }
}
