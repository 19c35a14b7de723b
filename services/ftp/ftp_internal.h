// Shared internals of the FTP and SFTP settings: the files, and the typed readers of single keys.
#pragma once

#include <cstdlib>
#include <strings.h>

#include "zuvocore/file.h"

namespace zuvo::services::ftp {

inline constexpr const char kInfoConf[] = "/etc/zuvoinfo.conf";
inline constexpr const char kDefaultsConf[] = "/etc.defaults/zuvoinfo.conf";
inline constexpr const char kChrootConf[] = "/usr/zuvo/etc/ftpchroot.conf";
inline constexpr const char kSftpScript[] = "/usr/zuvo/etc/rc.d/S99sftpd.sh";
inline constexpr const char kSshdUtils[] = "/usr/zuvo/bin/zuvosshdutils";

// A key read into a buffer: -1 when it cannot be read, 0 when absent or empty (buffer empty), else > 0.
inline int ReadKey(const char *file, const char *key, char *buf, int cb)
{
    buf[0] = '\0';
    int r = ZUVLCFileGetKeyValue(file, key, buf, cb, 0);
    if (r <= 0) {
        buf[0] = '\0';
    }
    return r;
}

// A yes/no key of the settings file: 1 for "yes" (any case), 0 otherwise; -1 when it cannot be read.
inline int ReadFlag(const char *key, int *pFlag)
{
    char buf[64];
    int r = ReadKey(kInfoConf, key, buf, sizeof buf);
    if (r < 0) {
        return -1;
    }
    *pFlag = ::strcasecmp(buf, "yes") == 0 ? 1 : 0;
    return 0;
}

// A decimal key of the settings file: 0 when absent; -1 when it cannot be read.
inline int ReadNumber(const char *key, int *pNumber)
{
    char buf[64];
    int r = ReadKey(kInfoConf, key, buf, sizeof buf);
    if (r < 0) {
        return -1;
    }
    *pNumber = static_cast<int>(std::strtol(buf, nullptr, 10));
    return 0;
}

} // namespace zuvo::services::ftp
