// Moves the free-space warning thresholds of the external-disk kinds one place round (usb takes sdcard's,
// sdcard esata's, esata usb's old value), for the whole-disk keys and for the partition keys: the old release
// stored each kind's value under the key of another. All six are read first and written in one rewrite, so
// that a run cut short leaves them all old or all moved; a key that is missing fails the step before anything
// is written. A second rotation would move the values on again, so the rotation is noted first (see kMark):
// once the mark stands, a rerun writes only what the mark names when the rewrite never happened, and otherwise
// leaves the keys as they are. Returns 0, or -1 (logged) when a key is missing or cannot be written.
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

namespace {

constexpr int kValueSize = 32;

// Each ring of three in the order in which the values move round: the first key takes the second's value, the
// second the third's, the third the first's.
constexpr const char *kKeys[kDiskWarningKeys] = {"usb_disk_warning_percent",         "sdcard_warning_percent",
                                                 "esata_disk_warning_percent",       "usb_partition_warning_percent",
                                                 "sdcard_partition_warning_percent", "esata_partition_warning_percent"};

bool Get(const char *szKey, std::string &value)
{
    char buf[kValueSize] = {};
    if (ZUVLCFileGetKeyValue(kInfoFile, szKey, buf, kValueSize, 0) < 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get key %s from file %s.", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            szKey, kInfoFile);
        return false;
    }
    value = buf;
    return true;
}

DiskWarningValues Rotated(const DiskWarningValues &old)
{
    DiskWarningValues next;
    for (int ring = 0; ring < kDiskWarningKeys; ring += 3) {
        next[ring] = old[ring + 1];
        next[ring + 1] = old[ring + 2];
        next[ring + 2] = old[ring];
    }
    return next;
}

// The mark: the six values the rotation writes. Root's alone, beside the file it speaks of.
int WriteMark(const DiskWarningValues &values)
{
    struct stat st {};
    st.st_mode = S_IFREG | 0600;
    zuvo::core::SafeRewrite rewrite;
    return rewrite.Begin(kDiskWarningMark, &st) == 0 && rewrite.Write(DiskWarningMarkText(values)) == 0 &&
                   rewrite.Commit() == 0
               ? 0
               : -1;
}

// 0: no mark; 1: a mark with its values; -1: a mark that cannot be read or is not one of this step's.
int ReadMark(DiskWarningValues &values)
{
    std::string text;
    struct stat st {};
    if (lstat(kDiskWarningMark, &st) != 0 && errno == ENOENT) {
        return 0;
    }
    zuvo::core::UniqueFile fp(std::fopen(kDiskWarningMark, "re"));
    char buf[4096];
    size_t cb = 0;
    while (fp && (cb = std::fread(buf, 1, sizeof buf, fp.get())) > 0) {
        text.append(buf, cb);
    }
    if (!fp || std::ferror(fp.get()) || !ParseDiskWarningMark(text, values)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to read %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kDiskWarningMark);
        return -1;
    }
    return 1;
}

// The one rewrite of the six keys.
bool SetAll(const DiskWarningValues &values)
{
    // The hash may move as it grows: it is held by its latest address.
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
    bool filled = hash != nullptr;
    for (int i = 0; filled && i < kDiskWarningKeys; ++i) {
        filled = ZUVLCSzHashSetValue(&hash, kKeys[i], values[i].c_str()) >= 0;
    }
    const bool written = filled && ZUVLCFileSetKeys(kInfoFile, hash, nullptr, kInfoFormat) >= 0;
    UniqueSzHash owned(hash);
    if (!written) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to Set key %s to file %s.", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            kKeys[0], kInfoFile);
    }
    return written;
}

} // namespace

namespace zuvo::updater::steps {

std::string DiskWarningMarkText(const DiskWarningValues &values)
{
    std::string text;
    for (int i = 0; i < kDiskWarningKeys; ++i) {
        text += std::string(kKeys[i]) + "=\"" + values[i] + "\"\n";
    }
    return text;
}

bool ParseDiskWarningMark(std::string_view text, DiskWarningValues &values)
{
    for (int i = 0; i < kDiskWarningKeys; ++i) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return false;
        }
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::string_view key = kKeys[i];
        if (line.substr(0, key.size()) != key || line.size() < key.size() + 3 || line[key.size()] != '=' ||
            line[key.size() + 1] != '"' || line.back() != '"') {
            return false;
        }
        const std::string_view value = line.substr(key.size() + 2, line.size() - key.size() - 3);
        if (value.size() >= kValueSize || value.find_first_of("\"\0", 0, 2) != std::string_view::npos) {
            return false;
        }
        values[i] = value;
    }
    return text.empty();
}

} // namespace zuvo::updater::steps

int UpdateDiskWarningPercent(void)
{
    DiskWarningValues now;
    for (int i = 0; i < kDiskWarningKeys; ++i) {
        if (!Get(kKeys[i], now[i])) {
            return -1;
        }
    }
    DiskWarningValues marked;
    const int mark = ReadMark(marked);
    if (mark < 0) {
        return -1;
    }
    if (mark == 1) {
        // The rotation was made, or its rewrite was cut short: the keys then still hold the values it moved.
        // Anything else was set since and stays.
        return Rotated(now) == marked && now != marked && !SetAll(marked) ? -1 : 0;
    }
    const DiskWarningValues next = Rotated(now);
    if (WriteMark(next) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to write %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kDiskWarningMark);
        return -1;
    }
    return SetAll(next) ? 0 : -1;
}
