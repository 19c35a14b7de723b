// Puts the share-level advanced options of the record into the hash of smbinfo.conf [global]. Returns 0;
// -1 (0x0D00, 0x2A00 a key could not be stored).
#include "core/internal.h"
#include "services/domain/adv_conf_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

// Changes only the hash the caller passes in; nothing is written to a file here. Both the pointer
// and the hash behind it must exist, as none is created for a null one.
int WINIAdvConfShareOptsSet(const ZUVO_WIN_ADV_CONF *pConf, ZUVLSZHASH **ppHash)
{
    if (pConf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ppHash == nullptr || *ppHash == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The chain stops at the first key that fails, and the keys before it stay in the hash, so
    // after -1 it may be half updated. One field, blWideLinks, drives both wide link keys to keep
    // them equal.
    const bool ok = StoreFlag(ppHash, "follow symlinks", pConf->blFollowSymlinks) &&
                    StoreFlag(ppHash, "wide links", pConf->blWideLinks) &&
                    StoreFlag(ppHash, "allow insecure widelinks", pConf->blWideLinks) &&
                    StoreFlag(ppHash, "msdfs root", pConf->blMsdfsRoot) &&
                    StoreOption(ppHash, "vfs objects", pConf->blDirSort ? "dirsort" : "") &&
                    StoreFlag(ppHash, "enable veto files", pConf->blEnableVetoFiles) &&
                    StoreFlag(ppHash, "reset on zero vc", pConf->blResetOnZeroVc) &&
                    StoreNumber(ppHash, "log level", pConf->iLogLevel) &&
                    StoreOption(ppHash, "veto files", pConf->szVetoFiles);
    return ok ? 0 : -1;
}
