// Re-stores the mail password of event notifications ("eventpasscrypted" of "/etc/zuvoinfo.conf") from the
// older cipher to the current encryption. Returns 0, also when there is no such password; -1 when it cannot be
// converted or written, the key then keeping its old value.
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

int UpdateReEncryptEventPass(void)
{
    char szOld[4096] = {};
    if (ZUVLCFileGetKeyValue(kInfoFile, "eventpasscrypted", szOld, sizeof(szOld), 0) < 1) {
        return 0;
    }
    return ReEncryptOldForm(szOld, sizeof(szOld), [](const char *szNew) {
        return ZUVLCFileSetKeyValue(kInfoFile, "eventpasscrypted", szNew, kInfoFormat) < 0 ? -1 : 0;
    });
}
