// The names of the disks behind expansion-unit port multipliers, each followed by a blank.
// Returns 0 when at least one name was written, else -1 (0x0D00 NULL buffer, 0xBE00 buffer too small).
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <unistd.h>

#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvostorage/port.h"

extern "C" int ZUVOExternalDiskPortEnumEunit(int blOpenCheck, char *buf, int cbBuf)
{
    if (buf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The copies below write no terminator, so this zeroing is what keeps the text ended after
    // each name.
    std::memset(buf, 0, cbBuf);
    struct dirent **entries = nullptr;
    int n = scandir("/sys/class/scsi_host/", &entries, nullptr, alphasort);
    if (n < 0) {
        return -1;
    }
    size_t used = 0;
    bool appended = false;
    int rc = 0;
    for (int i = 0; i < n; ++i) {
        std::string host = entries[i]->d_name;
        free(entries[i]);
        // After an overflow the loop runs on only to free the remaining entries; stopping early
        // would leak them.
        if (rc != 0 || fnmatch("host*", host.c_str(), 0) != 0) {
            continue;
        }
        std::string info = "/sys/class/scsi_host/" + host + "/zuvo_pm_info";
        char value[256] = {0};
        if (ZUVLCFileGetKeyValue(info.c_str(), "zuvo_device_list", value, sizeof(value), 0) < 1) {
            continue;
        }
        for (const char *p = value; *p != '\0';) {
            const char *end = std::strchr(p, ',');
            std::string element(p, end ? end - p : std::strlen(p));
            // Without a further comma, p lands on the terminator and ends the loop; an empty
            // element between two commas fails the prefix test below.
            p = end ? end + 1 : p + element.size();
            if (element.compare(0, 5, "/dev/") != 0) {
                continue;
            }
            std::string name;
            // Copying stops at the first non-letter, so "/dev/sda1" gives "sda", and at 15
            // letters.
            for (size_t k = 5; k < element.size() && std::isalpha(static_cast<unsigned char>(element[k])) &&
                               name.size() < 15;
                 ++k) {
                name += element[k];
            }
            if (name.empty()) {
                continue;
            }
            // A disk that cannot be opened read-write is left out, not treated as a failure.
            if (blOpenCheck) {
                int fd = open(("/dev/" + name).c_str(), O_RDWR | O_CLOEXEC);
                if (fd < 0) {
                    continue;
                }
                close(fd);
            }
            // The >= reserves a byte for the terminator: with cbBuf 8, "sda " takes 4 and "sdb" is
            // refused, as 4 + 3 + 1 reaches 8. Names already written stay in buf.
            if (used + name.size() + 1 >= static_cast<size_t>(cbBuf)) {
                ZUVLC_ERR_SET(0xBE00);
                rc = -1;
                break;
            }
            std::memcpy(buf + used, name.data(), name.size());
            used += name.size();
            buf[used++] = ' ';
            appended = true;
        }
    }
    free(entries);
    if (rc != 0) {
        return -1;
    }
    // Finding no names also gives -1, which ZUVOExternalDiskPortCheck answers with
    // DISK_PORT_TYPE_ESATA.
    return appended ? 0 : -1;
}
