// Makes a zone the system's time zone in the four places that must agree: "/etc/localtime" (a copy of the zone
// file), key timezone of "/etc/zuvoinfo.conf", "/etc/TZ" (the zone's short text) and "/etc/sysconfig/clock",
// then in the process and the kernel. Returns 1; -1 at the first failure (what was done before stays): a key,
// "/etc/TZ" or clock file that was not written is a failure, since the zone would then differ between them.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/time.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "services/time/time_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvocore/proc.h"
#include "zuvoservices/time.h"

using namespace zuvo::services::time;

namespace {

constexpr char kZoneDir[] = "/usr/share/zoneinfo/Timezone/";
constexpr char kTzList[] = "/usr/share/zoneinfo/Timezone/tzlist";
constexpr char kLocaltime[] = "/etc/localtime";
constexpr char kTzFile[] = "/etc/TZ";
constexpr char kClockTmp[] = "/etc/sysconfig/clock.tmp";
constexpr char kFunc[] = "ZUVOZoneSet";

// A zone name names a file inside the zone folder: no absolute path and no ".." component, which would let
// the caller copy any file of the system over "/etc/localtime".
bool IsZoneName(std::string_view zone)
{
    if (zone.empty() || zone.front() == '/') {
        return false;
    }
    size_t start = 0;
    while (start <= zone.size()) {
        size_t end = zone.find('/', start);
        if (end == std::string_view::npos) {
            end = zone.size();
        }
        if (zone.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Flushes, syncs and closes fp, logging the first step that fails. true when all succeeded.
bool FinishFile(zuvo::core::UniqueFile &fp, const char *szWho, int line)
{
    if (std::fflush(fp.get()) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): fflush failed", szWho, line);
        fp.reset();
        return false;
    }
    if (fsync(fileno(fp.get())) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): fsync failed", szWho, line);
        fp.reset();
        return false;
    }
    if (zuvo::core::CloseFile(fp) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): fclose failed", szWho, line);
        return false;
    }
    return true;
}

// The zone's short text goes to "/etc/TZ"; a zone without one is no failure. false when the file was not
// written.
bool WriteShortZone(const char *szZone)
{
    char szShort[80] = {};
    if (ZUVLCFileGetKeyValue(kTzList, szZone, szShort, sizeof(szShort), 0) <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to get the short zone [%s] from [%s]", __FILE_NAME__, __LINE__,
                            szZone, kTzList);
        return true;
    }
    zuvo::core::UniqueFile fp(std::fopen(kTzFile, "w"));
    if (!fp) {
        zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to open %s", __FILE_NAME__, __LINE__, kTzFile);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return false;
    }
    const bool written = std::fprintf(fp.get(), "%s\n", szShort) >= 0;
    if (!FinishFile(fp, __FILE_NAME__, __LINE__) || !written) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return false;
    }
    return true;
}

int SetZone(const char *szZone, int flag)
{
    if (szZone == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): szZone input null", kFunc, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (std::strcmp(szZone, "Kwajalein") == 0) {
        szZone = "Fiji";
    }
    std::string zoneFile = std::string(kZoneDir) + szZone;
    struct stat st;
    if (!IsZoneName(szZone) || zoneFile.size() >= 256 || lstat(zoneFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): stat [%s] failed", kFunc, __LINE__, zoneFile.c_str());
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char *const argv[] = {const_cast<char *>("/bin/cp"), const_cast<char *>("-f"), zoneFile.data(),
                          const_cast<char *>(kLocaltime), nullptr};
    // The copy writes through a symbolic link at "/etc/localtime", over the zone file it names (often one of
    // the zone folder): such a link goes first, so that the copy makes a file of its own.
    bool linkGone = lstat(kLocaltime, &st) != 0 || !S_ISLNK(st.st_mode) || unlink(kLocaltime) == 0;
    if (!linkGone || ZUVLCProcExecArgvEx("/bin/cp", argv, nullptr) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): call system[%s] failed", kFunc, __LINE__,
                            ("/bin/cp -f " + zoneFile + " " + kLocaltime).c_str());
        return -1;
    }
    if (ZUVLCFileSetKeyValue(kInfoFile, kZoneKey, szZone, "%s=\"%s\"\n") != 1) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): set key value failed for timezone [%s]", kFunc, __LINE__, szZone);
        return -1;
    }
    if (!WriteShortZone(szZone)) {
        return -1;
    }

    zuvo::core::UniqueFile fp(std::fopen(kClockTmp, "w"));
    if (!fp) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): fopen SZF_CLOCK_TMP failed", kFunc, __LINE__);
        return -1;
    }
    std::fprintf(fp.get(), "ZONE=Timezone/%s\nUTC=%s\nARC=false\n", szZone, flag == 1 ? "true" : "false");
    if (!FinishFile(fp, kFunc, __LINE__)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        unlink(kClockTmp);
        return -1;
    }
    if (rename(kClockTmp, kClockFile) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): rename %s to %s failed: %m", kFunc, __LINE__, kClockTmp, kClockFile);
        ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
        unlink(kClockTmp);
        return -1;
    }
    tzset();
    // Only the kernel's zone changes; its clock is left alone. The kernel may refuse, which changes nothing.
    struct timezone tz = {static_cast<int>(timezone / 60), 0};
    (void)settimeofday(nullptr, &tz);
    return 1;
}

} // namespace

int ZUVOZoneSet(const char *szZone, int flag)
{
    if (ZUVLCFileLock(kInfoLock | ZUVLC_LOCK_EXCLUSIVE, 5) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): lock file failed", __func__, __LINE__);
        return -1;
    }
    int r = SetZone(szZone, flag);
    ZUVLCFileUnlock(kInfoLock);
    return r;
}
