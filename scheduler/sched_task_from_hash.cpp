// Fills pTask from the stored pairs of one task: every saved row of parm_table in order, the row's default for a
// missing key that is not required, enumerations by name (an unknown name leaves the field as it was), numbers
// through the row's converter, texts cut to their fields; then "cmd" is decoded from Base64.
// Returns 0; -1 with 0x0D00 (NULL argument), 0x2000 (a required key is missing), the converter's code, or 0x4000
// (a "cmd" that is no Base64 of a command that fits). A failure part way leaves the rows before it filled.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "scheduler/sched_internal.h"
#include "scheduler/sched_task_fill.h"
#include "zuvocore/base64.h"
#include "zuvosched/sched_convert.h"
#include "zuvosched/sched_enum.h"

int ZUVOSchedTaskFromHash(ZUVO_SCHED_TASK *pTask, const ZUVLSZHASH *pHash)
{
    size_t cmdZeroFrom = sizeof pTask->szCmd;
    return zuvo::sched::TaskFromHash(pTask, pHash, cmdZeroFrom);
}

int zuvo::sched::TaskFromHash(ZUVO_SCHED_TASK *pTask, const ZUVLSZHASH *pHash, size_t &cmdZeroFrom)
{
    if (pHash == nullptr) {
        cmdZeroFrom = sizeof pTask->szCmd;
    }
    ZUVLC_CHECK_ARG_TEXT(pHash != nullptr, "((void *)0) != pHash", -1);
    return TaskFromValues(
        pTask,
        [](const void *hash, int i) -> std::string_view {
            const char *value = ZUVLCSzHashGetValue(static_cast<const ZUVLSZHASH *>(hash), parm_table[i].szKey);
            return value != nullptr ? std::string_view(value) : std::string_view();
        },
        pHash, true, cmdZeroFrom);
}

namespace {

// A number as the store's writers print it, 1 to 9 ASCII digits and nothing else: what both converters of
// text to a number read alike, without the C library's general reading. false for any other text.
bool PlainNumber(std::string_view text, uint32_t &value)
{
    if (text.empty() || text.size() > 9) {
        return false;
    }
    uint32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    value = n;
    return true;
}

// The C string of a value for the functions that take one: the value itself when it is followed by a NUL, else a
// copy, in buf when it fits. NULL (0x0200) when a longer copy cannot be had.
class CString {
public:
    explicit CString(bool terminated) : terminated_(terminated) {}

    const char *Of(std::string_view value)
    {
        if (terminated_) {
            return value.data();
        }
        if (value.size() < sizeof buf_) {
            std::memcpy(buf_, value.data(), value.size());
            buf_[value.size()] = '\0';
            return buf_;
        }
        try {
            long_.assign(value);
        } catch (const std::bad_alloc &) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        return long_.c_str();
    }

private:
    bool terminated_;
    char buf_[64];
    std::string long_;
};

} // namespace

int zuvo::sched::TaskFromValues(ZUVO_SCHED_TASK *pTask, std::string_view (*valueOf)(const void *context, int row),
                                const void *context, bool terminated, size_t &cmdZeroFrom)
{
    // Until the fill ends well, what it leaves in the field is not followed.
    const size_t zeroFrom = cmdZeroFrom;
    cmdZeroFrom = sizeof pTask->szCmd;
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "NULL != pTask", -1);
    char *base = reinterpret_cast<char *>(pTask);
    CString text(terminated);
    for (int i = 0; parm_table[i].szKey != nullptr; ++i) {
        const ZUVO_SCHED_PARM &row = parm_table[i];
        if (!row.saved) {
            continue;
        }
        std::string_view value = valueOf(context, i);
        if (value.data() == nullptr) {
            if (row.required) {
                ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
                zuvo::platform::Log(LOG_ERR, "%s:%d Get hash value failed. key:[%s]. " ZUVLC_ERR_FMT, __FILE_NAME__,
                                    __LINE__, row.szKey, ZUVLC_ERR_ARGS);
                return -1;
            }
            value = row.szDefault;
        }
        void *field = base + row.offField;
        uint32_t plain = 0;
        const char *c = nullptr;
        if (row.pEnum != nullptr) {
            if ((c = text.Of(value)) == nullptr) {
                return -1;
            }
            int v = ZUVOSchedEnumNameToValue(row.pEnum, c);
            if (v != -1) {
                *static_cast<int32_t *>(field) = v;
            }
        } else if ((row.fnFromStr == ZUVOSchedConvStrToInt || row.fnFromStr == ZUVOSchedConvStrToUInt) &&
                   PlainNumber(value, plain)) {
            // Both store what the digits read, which fits either field.
            std::memcpy(field, &plain, sizeof plain);
        } else if (row.fnFromStr != nullptr) {
            if ((c = text.Of(value)) == nullptr) {
                return -1;
            }
            if (row.fnFromStr(field, c) < 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d parm_table[%d].fnFromHashStr failed.", __FILE_NAME__, __LINE__, i);
                return -1;
            }
        } else {
            // A value holds no NUL: its length is what strnlen would find.
            size_t n = std::min(value.size(), row.cbField - 1);
            std::memcpy(field, value.data(), n);
            static_cast<char *>(field)[n] = '\0';
        }
    }

    // Decoded from the stored text itself, which may be longer than the field: the Base64 of a command that
    // fills the field takes a third more room than the field has.
    std::string_view encoded = valueOf(context, CmdRow());
    if (encoded.data() == nullptr) {
        encoded = pTask->szCmd;
    }
    // On the stack and left unfilled: a listing decodes every stored task, and a heap block of this size per
    // task costs more than the decoding.
    char plain[sizeof pTask->szCmd - 1];
    int cbPlain = static_cast<int>(sizeof plain);
    if (ZUVOEncodingBase64Decode(encoded.data(), static_cast<unsigned>(encoded.size()), plain, &cbPlain) != 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        // The command may carry a password: only its size is logged.
        zuvo::platform::Log(LOG_ERR, "%s:%d Base64 decoding failed. [%zu characters] " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, encoded.size(), ZUVLC_ERR_ARGS);
        return -1;
    }
    // The rest cleared: the field held the encoded text, which is longer than the command. Past both the
    // encoded text with its end and what was there before the fill, every byte is zero already.
    const size_t cbUsed = std::max(zeroFrom, std::strlen(pTask->szCmd) + 1);
    std::memcpy(pTask->szCmd, plain, static_cast<size_t>(cbPlain));
    if (cbUsed > static_cast<size_t>(cbPlain)) {
        std::memset(pTask->szCmd + cbPlain, 0, cbUsed - static_cast<size_t>(cbPlain));
    }
    cmdZeroFrom = static_cast<size_t>(cbPlain);
    return 0;
}
