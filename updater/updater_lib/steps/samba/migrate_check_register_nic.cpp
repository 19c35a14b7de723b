// Drops network interfaces that no longer exist from the samba "register nic" option; the option is
// written back only when a name went. Returns 0; -1 on any failure (nothing is logged).
#include <cstdlib>
#include <cstring>

#include "core/internal.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/str.h"
#include "zuvoservices/domain.h"

// Splits the option at its commas, lets ZUVOWinCheckNic prune that list and compares the counts:
// with "eth0,eth5" and eth5 gone, 2 becomes 1 and "eth0" is stored.
int MigrateCheckRegisterNic(void)
{
    zuvo::updater::steps::UniqueSzList list(ZUVLCSzListAlloc(1024));
    int cbText = 100;
    zuvo::core::UniqueMalloc<char> text(static_cast<char *>(std::calloc(1, static_cast<size_t>(cbText))));
    if (!list || !text) {
        return -1;
    }
    ZUVO_WIN_ADV_CONF conf;
    if (ZUVOWinGetAdvConf(&conf) != 0) {
        return -1;
    }
    if (conf.szRegisterNic[0] == '\0') {
        return 0;
    }
    // The split takes the list by address and may replace it, so ownership is given up for the
    // call and whatever pointer comes back is owned again before the result is checked.
    ZUVLSZLIST *raw = list.release();
    const int n = ZUVLCStrSep(conf.szRegisterNic, ",", &raw);
    list.reset(raw);
    if (n < 0) {
        return -1;
    }
    // Taken before the check, which works on this same list.
    const int before = list->nItem;
    const int left = ZUVOWinCheckNic(list.get());
    if (left < 0) {
        return -1;
    }
    if (left == before) {
        return 0;
    }
    if (left > 0) {
        char *buf = text.release();
        const int r = ZUVLCSzListJoin(list.get(), ",", &buf, &cbText);
        text.reset(buf);
        if (r < 0) {
            return -1;
        }
        // Zeroing first and copying one byte less than the field keeps the text terminated.
        std::memset(conf.szRegisterNic, 0, sizeof conf.szRegisterNic);
        std::strncpy(conf.szRegisterNic, text.get(), sizeof conf.szRegisterNic - 1);
    } else {
        conf.szRegisterNic[0] = '\0';
    }
    const ZUVO_WIN_ADV_CONF copy = conf;
    return ZUVOWinSetAdvConf(&copy, ZUVO_WIN_ADV_DOMAIN_OPTS) == 0 ? 0 : -1;
}
