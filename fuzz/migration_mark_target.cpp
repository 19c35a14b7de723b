// The marks that migration steps leave for a rerun: the text of the disk-warning rotation's mark and of an
// old log's conversion mark. Whatever a mark holds is read without a fault, and a mark that reads as one
// reads back the same once written again.
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "updater/updater_lib/steps/logs/log_convert.h"
#include "updater/updater_lib/steps/setting_steps.h"

int zuvo::fuzz::MigrationMark(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    zuvo::updater::steps::DiskWarningValues values;
    if (zuvo::updater::steps::ParseDiskWarningMark(text, values)) {
        zuvo::updater::steps::DiskWarningValues again;
        const std::string written = zuvo::updater::steps::DiskWarningMarkText(values);
        if (written != text || !zuvo::updater::steps::ParseDiskWarningMark(written, again) || again != values) {
            std::abort();
        }
    }
    zuvo::updater::logs::ConvertedMark mark;
    if (zuvo::updater::logs::ParseConvertedMark(text, mark)) {
        zuvo::updater::logs::ConvertedMark again;
        const std::string written = zuvo::updater::logs::ConvertedMarkText(mark);
        if (!zuvo::updater::logs::ParseConvertedMark(written, again) || again.ring != mark.ring ||
            again.log != mark.log || again.ringInode != mark.ringInode || again.logInode != mark.logInode) {
            std::abort();
        }
    }
    return 0;
}
