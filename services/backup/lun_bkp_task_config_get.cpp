// Reads the section szTaskName of the LUN-backup task file into pTask, under the task file's lock (waited for
// up to 300 seconds). Each key present sets its field: texts cut to the field's size, numbers read as the C
// library's ato* functions read them, "dest_type" mapped from "network", "internal" or "external" (exactly),
// and 0 when it is another text or absent. Fields whose keys are absent keep what they held.
// Returns the number of keys of the section; 0 when the task file is no regular file or has no such section
// (pTask untouched); -1 with 0x0D00 (NULL argument), 0x0200, 0x0400 (lock not had) or the code of the read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/backup/backup_internal.h"
#include "zuvocore/lock.h"
#include "zuvocore/szhash.h"

namespace {

constexpr char kTaskFile[] = "/usr/zuvo/etc/lunbkp/lunbkptask.conf";
constexpr unsigned int kTaskLock = 0x4000000;

template <size_t N> void CopyText(char (&field)[N], const char *value)
{
    std::snprintf(field, N, "%s", value);
}

int32_t DestType(const char *value)
{
    if (value == nullptr) {
        return ZUVO_LUNBKP_DEST_NONE;
    }
    if (std::strcmp(value, "network") == 0) {
        return ZUVO_LUNBKP_DEST_NETWORK;
    }
    if (std::strcmp(value, "internal") == 0) {
        return ZUVO_LUNBKP_DEST_INTERNAL;
    }
    if (std::strcmp(value, "external") == 0) {
        return ZUVO_LUNBKP_DEST_EXTERNAL;
    }
    return ZUVO_LUNBKP_DEST_NONE;
}

} // namespace

int ZUVOLunBkpTaskConfigGet(const char *szTaskName, ZUVO_LUNBKP_TASK *pTask)
{
    if (szTaskName == nullptr || pTask == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameter", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (stat(kTaskFile, &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(1024);
    if (pHash == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d out of memory", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    struct Holder {
        ZUVLSZHASH **pp;
        ~Holder() { ZUVLCSzHashFree(*pp); }
    } holder{&pHash};
    if (ZUVLCFileLock(kTaskLock | ZUVLC_LOCK_EXCLUSIVE, 300) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d lock /usr/zuvo/etc/lunbkp/lunbkptask.conf fail", __FILE_NAME__,
                            __LINE__);
        return -1;
    }
    struct Unlock {
        ~Unlock() { ZUVLCFileUnlock(kTaskLock); }
    } unlock;
    int keys = ZUVLCFileGetSection(kTaskFile, szTaskName, &pHash);
    if (keys < 0) {
        zuvo::platform::Log(LOG_ERR,
                            "%s:%d Failed to get section '%s' of /usr/zuvo/etc/lunbkp/lunbkptask.conf, errno=0X%X",
                            __FILE_NAME__, __LINE__, szTaskName, ZUVLCErrGet());
        return -1;
    }
    if (keys == 0) {
        return 0;
    }
    auto value = [&](const char *key) { return ZUVLCSzHashGetValue(pHash, key); };
    const std::pair<const char *, void (*)(ZUVO_LUNBKP_TASK *, const char *)> texts[] = {
        {"lunname", [](ZUVO_LUNBKP_TASK *t, const char *v) { CopyText(t->lunname, v); }},
        {"full_path", [](ZUVO_LUNBKP_TASK *t, const char *v) { CopyText(t->full_path, v); }},
        {"backup_user", [](ZUVO_LUNBKP_TASK *t, const char *v) { CopyText(t->backup_user, v); }},
        {"last_bkp_time", [](ZUVO_LUNBKP_TASK *t, const char *v) { CopyText(t->last_bkp_time, v); }},
        {"bkp_server", [](ZUVO_LUNBKP_TASK *t, const char *v) { CopyText(t->bkp_server, v); }},
        {"bkp_ip", [](ZUVO_LUNBKP_TASK *t, const char *v) { CopyText(t->bkp_ip, v); }},
        {"server_passwd", [](ZUVO_LUNBKP_TASK *t, const char *v) { CopyText(t->server_passwd, v); }},
        {"last_bkp_result", [](ZUVO_LUNBKP_TASK *t, const char *v) { t->last_bkp_result = std::atoi(v); }},
        {"stage", [](ZUVO_LUNBKP_TASK *t, const char *v) { t->stage = std::atoi(v); }},
        {"lunsize", [](ZUVO_LUNBKP_TASK *t, const char *v) { t->lunsize = std::atoll(v); }},
        {"schedule_id", [](ZUVO_LUNBKP_TASK *t, const char *v) { t->schedule_id = std::atoi(v); }},
    };
    for (const auto &[key, set] : texts) {
        if (const char *v = value(key)) {
            set(pTask, v);
        }
    }
    pTask->dest_type = DestType(value("dest_type"));
    return keys;
}
