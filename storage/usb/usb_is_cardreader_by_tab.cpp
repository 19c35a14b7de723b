// Whether a disk is a slot of the card reader that "/tmp/cardreader" names: its first line is the reader's
// sysfs device path less the leading "/sys", and a slot's resolved "/sys/block/<disk>/device" lies below it.
// Returns 1 or 0.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/internal.h"
#include "storage/fs/fs_enum_scope.h"
#include "storage/usb/usb_internal.h"
#include "zuvostorage/usb.h"

extern "C" int ZUVOUSBIsCardreaderByTab(const char *szName)
{
    using namespace zuvo::storage::detail;
    if (szName == nullptr || !IsPlainDeviceName(szName)) {
        return 0;
    }
    std::string link = std::string("/sys/block/") + szName + "/device";
    zuvo::core::UniqueMalloc<char> resolved(realpath(link.c_str(), nullptr));
    if (!resolved) {
        return 0;
    }
    zuvo::core::UniqueFile fp(zuvo::storage::detail::FsTableFopen(kCardreaderTab));
    if (!fp) {
        return 0;
    }
    LineBuffer line;
    if (line.Read(fp.get()) < 0) {
        return 0;
    }
    std::string_view reader(line.get());
    // Only a newline ends the line; a last line without one keeps all its characters.
    if (!reader.empty() && reader.back() == '\n') {
        reader.remove_suffix(1);
    }
    // An empty line names no reader (it would be the prefix of every device).
    if (reader.empty()) {
        return 0;
    }
    std::string_view device(resolved.get());
    if (device.size() < 4) {
        return 0;
    }
    device.remove_prefix(4);
    if (device.substr(0, reader.size()) != reader) {
        return 0;
    }
    // The reader's own folder or one below it: ".../1-1" does not hold ".../1-10".
    return device.size() == reader.size() || reader.back() == '/' || device[reader.size()] == '/' ? 1 : 0;
}
