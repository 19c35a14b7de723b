// Empties the hash at *ppHash and fills it with the stored pairs of pTask: every saved row of parm_table,
// enumerations by name, numbers through the row's converter, texts as they stand; "cmd" is then stored in
// Base64, and every line break (LF or CR) of every value becomes a blank so that each pair stays one line.
// Returns 0; -1 with 0x0D00 (NULL argument), 0x2000 (a state or type without a name: the stored task could
// never be read back), 0x0200 or the converter's code. The hash may move (*ppHash is updated).
#include <cstring>
#include <string>
#include <syslog.h>
#include <vector>

#include "core/internal.h"
#include "zuvocore/base64.h"
#include "zuvocore/szlist.h"
#include "zuvosched/sched_convert.h"
#include "zuvosched/sched_enum.h"

namespace {

// What a failure line shows of a value: the command may carry a password, so only its size.
std::string Shown(const char *key, const char *value)
{
    if (std::strcmp(key, "cmd") == 0) {
        return std::to_string(std::strlen(value)) + " characters";
    }
    return value;
}

} // namespace

int ZUVOSchedTaskToHash(ZUVLSZHASH **ppHash, const ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(ppHash != nullptr, "((void *)0) != ppHash", -1);
    ZUVLC_CHECK_ARG_TEXT(*ppHash != nullptr, "((void *)0) != *ppHash", -1);
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "NULL != pTask", -1);
    ZUVLCSzHashRemoveAll(*ppHash);

    const char *base = reinterpret_cast<const char *>(pTask);
    char text[4095];
    for (int i = 0; parm_table[i].szKey != nullptr; ++i) {
        const ZUVO_SCHED_PARM &row = parm_table[i];
        if (!row.saved) {
            continue;
        }
        const void *field = base + row.offField;
        const char *value = nullptr;
        if (row.pEnum != nullptr) {
            value = ZUVOSchedEnumValueToName(row.pEnum, *static_cast<const int32_t *>(field));
            if (value == nullptr) {
                zuvo::platform::Log(LOG_ERR, "%s:%d parm_table[%d].ToHashStr failed.", __FILE_NAME__, __LINE__, i);
                return -1;
            }
        } else if (row.fnToStr != nullptr) {
            if (row.fnToStr(const_cast<void *>(field), text, sizeof text) < 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d parm_table[%d].ToHashStr failed.", __FILE_NAME__, __LINE__, i);
                return -1;
            }
            value = text;
        } else {
            value = static_cast<const char *>(field);
        }
        if (ZUVLCSzHashSetValue(ppHash, row.szKey, value) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Set hash value failed. key:[%s], val:[%s]. " ZUVLC_ERR_FMT,
                                __FILE_NAME__, __LINE__, row.szKey, Shown(row.szKey, value).c_str(), ZUVLC_ERR_ARGS);
            return -1;
        }
    }

    const char *plain = ZUVLCSzHashGetValue(*ppHash, "cmd");
    if (plain == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get cmd in hash", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::vector<char> encoded(32768);
    if (ZUVOEncodingBase64Encode(plain, static_cast<int>(std::strlen(plain)), encoded.data(), encoded.size(), 1) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Base64 encoding failed. [%s] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            Shown("cmd", plain).c_str(), ZUVLC_ERR_ARGS);
        return -1;
    }
    if (ZUVLCSzHashSetValue(ppHash, "cmd", encoded.data()) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d set hash failed. key:[cmd], val:[%s] " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, Shown("cmd", encoded.data()).c_str(), ZUVLC_ERR_ARGS);
        return -1;
    }

    // The values are changed in place: a blank takes the room of the line break it replaces.
    struct KeyList {
        ZUVLSZLIST *p;
        ~KeyList() { ZUVLCSzListFree(p); }
    } keys{ZUVLCSzListAlloc(1024)};
    if (keys.p == nullptr || ZUVLCSzHashEnumKey(*ppHash, &keys.p) < 0) {
        return -1;
    }
    for (int i = 0; i < keys.p->nItem; ++i) {
        for (char *v = ZUVLCSzHashGetValue(*ppHash, ZUVLCSzListGet(keys.p, i)); v != nullptr && *v != '\0'; ++v) {
            if (*v == '\n' || *v == '\r') {
                *v = ' ';
            }
        }
    }
    return 0;
}
