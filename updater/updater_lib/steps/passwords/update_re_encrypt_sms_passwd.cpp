// Re-stores the password of the SMS service ("passwd" of [zuvosms] in "/usr/zuvo/etc/zuvosms.conf") from the
// older cipher to the current encryption. Returns 0, also without that section or key; -1 when the password
// cannot be converted or written, the key then keeping its old value.
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

int UpdateReEncryptSmsPasswd(void)
{
    char szOld[4095] = {};
    if (ZUVLCFileGetSectionValue(kSmsFile, kSmsSection, "passwd", szOld, sizeof(szOld)) < 0 || szOld[0] == '\0') {
        return 0;
    }
    return ReEncryptOldForm(szOld, sizeof(szOld), [](const char *szNew) {
        return ZUVLCFileSetSectionValue(kSmsFile, kSmsSection, "passwd", szNew, "%s=\"%s\"\n") < 0 ? -1 : 0;
    });
}
