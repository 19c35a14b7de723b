// Writes one client of an exports line: a tab, the host and its options in parentheses. A host that could
// end the entry or the line is not written (logged).
#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "services/nfs/nfs_internal.h"

namespace {

// Turns one export entry into the text of its client. ZUVONFSClientOptFormat returns before
// writing a byte if the entry cannot be used, then puts out the options in a fixed order, each
// ended by a comma. IdList does the same for the uid and gid lists, whose ids come as first/last
// pairs: count is the number of pairs, so 2 * count ints are read.
void IdList(FILE *fp, const char *szName, const int *pIds, int count)
{
    if (pIds == nullptr || count <= 0) {
        return;
    }
    std::fprintf(fp, "%s=", szName);
    for (int i = 0; i < count; ++i) {
        // A pair with equal ends is a single id: {100, 100, 200, 299} with count 2 gives
        // "100,200-299,".
        if (pIds[2 * i] == pIds[2 * i + 1]) {
            std::fprintf(fp, "%d,", pIds[2 * i]);
        } else {
            std::fprintf(fp, "%d-%d,", pIds[2 * i], pIds[2 * i + 1]);
        }
    }
}

} // namespace

void ZUVONFSClientOptFormat(FILE *fp, const ZUVO_EXPORTENT *pEnt)
{
    using zuvo::platform::Log;
    if (fp == nullptr || pEnt == nullptr || pEnt->e_hostname == nullptr) {
        return;
    }
    // Nothing is written for a refused host, so a caller that puts the path first must make this
    // check itself, or the path would stand without a client.
    if (!zuvo::services::nfs::HostIsSafe(pEnt->e_hostname)) {
        Log(LOG_ERR, "%s:%d unsafe NFS client host for %s", __FILE_NAME__, __LINE__, pEnt->e_path);
        return;
    }
    const int flags = pEnt->e_flags;
    std::fprintf(fp, "\t%s(", pEnt->e_hostname);
    std::fputs(flags & ZUVO_NFSEXP_READONLY ? "ro," : "rw,", fp);
    std::fputs(flags & ZUVO_NFSEXP_ASYNC ? "async,no_wdelay," : "sync,no_wdelay,", fp);
    if (flags & ZUVO_NFSEXP_NOHIDE) {
        std::fputs("nohide,", fp);
    }
    if (flags & ZUVO_NFSEXP_CROSSMOUNT) {
        std::fputs("crossmnt,", fp);
    }
    if (flags & ZUVO_NFSEXP_INSECURE_PORT) {
        std::fputs("insecure,", fp);
    }
    std::fputs(flags & ZUVO_NFSEXP_ROOTSQUASH ? "root_squash," : "no_root_squash,", fp);
    if (flags & ZUVO_NFSEXP_ALLSQUASH) {
        std::fputs("all_squash,", fp);
    }
    // Here the word stands for a clear bit: entries from ZUVONFSExportLineFormat have the bit set
    // and get no word.
    if (!(flags & ZUVO_NFSEXP_NOSUBTREECHECK)) {
        std::fputs("subtree_check,", fp);
    }
    if (flags & ZUVO_NFSEXP_NOAUTHNLM) {
        std::fputs("insecure_locks,", fp);
    }
    if (flags & ZUVO_NFSEXP_NOACL) {
        std::fputs("noacl,", fp);
    }
    if (flags & ZUVO_NFSEXP_FSID) {
        std::fprintf(fp, "fsid=%d,", pEnt->e_fsid);
    }
    if (pEnt->e_uuid != nullptr) {
        std::fprintf(fp, "fsid=%s,", pEnt->e_uuid);
    }
    // NULL leaves the option out, while an empty string writes a bare "mountpoint" without "=".
    if (pEnt->e_mountpoint != nullptr) {
        std::fprintf(fp, "mountpoint%s%s,", pEnt->e_mountpoint[0] != '\0' ? "=" : "", pEnt->e_mountpoint);
    }
    switch (pEnt->e_fslocmethod) {
    case 0:
        break;
    case 1:
        std::fprintf(fp, "refer=%s,", pEnt->e_fslocdata != nullptr ? pEnt->e_fslocdata : "");
        break;
    case 2:
        std::fprintf(fp, "replicas=%s,", pEnt->e_fslocdata != nullptr ? pEnt->e_fslocdata : "");
        break;
    default:
        Log(LOG_ERR, "%s:%d unknown fsloc method for %s:%s", __FILE_NAME__, __LINE__, pEnt->e_hostname, pEnt->e_path);
        break;
    }
    if (pEnt->e_secinfo[0] != nullptr) {
        std::fputs("sec=", fp);
        // The list ends at the first NULL or when the array is full; sys and krb5 give
        // "sec=sys:krb5,".
        for (int i = 0; i < ZUVO_NFS_SEC_MAX && pEnt->e_secinfo[i] != nullptr; ++i) {
            std::fprintf(fp, "%s%s", i > 0 ? ":" : "", pEnt->e_secinfo[i]->szName);
        }
        std::fputc(',', fp);
    }
    IdList(fp, "squash_uids", pEnt->e_squids, pEnt->e_nsquids);
    IdList(fp, "squash_gids", pEnt->e_sqgids, pEnt->e_nsqgids);
    // Written for every client, so the list is never empty and its last option has no comma before
    // ")".
    std::fprintf(fp, "anonuid=%d,anongid=%d)", pEnt->e_anonuid, pEnt->e_anongid);
}
