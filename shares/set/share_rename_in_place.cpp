// The road of a change that keeps the share's folder where it is: a new name, comment, lists or flags.
#include <syslog.h>

#include "platform/platform.h"
#include "shares/set/share_change_internal.h"

namespace zuvo::shares::set {

using zuvo::platform::Log;

int ShareRenameInPlace(ShareChange &c)
{
    // The key file of an encrypted share is found by the share's name and wrapped with a passphrase made from
    // it: left under the old name, the share could not be mounted, and a later share of the old name would
    // write its own key file over it. It takes the new name before the record does, so that a record never
    // names a share whose key file is not under its name.
    const bool bKey = IsEncrypted(c.pNew->flags) && !Same(c.pOld->szName, c.pNew->szName);
    if (bKey && KeyFileToNewName(c) != 0) {
        return -1;
    }
    if (StoreChanged(c, false) != 0) {
        ZUVOSHAREENC enc;
        if (bKey && EncAction(ZUVO_SHARE_ENC_KEY_REWRAP, c.pOld->szName, c.pNew, 0, 0, &enc) != 0) {
            Log(LOG_ERR, "%s:%d Failed to rename encrypted key [%s] -> [%s].", __FILE_NAME__, __LINE__, c.pNew->szName,
                c.pOld->szName);
        }
        return -1;
    }
    return 0;
}

} // namespace zuvo::shares::set
