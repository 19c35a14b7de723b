// Converts the records of one old ring log into text lines, oldest first. Returns 0 when the records were
// read to their end, -1 when memory ran out on the way.
#include <cstdint>
#include <cstdlib>
#include <sys/types.h>

#include "platform/mtd.h"
#include "updater/updater_lib/steps/logs/log_convert.h"

namespace {

constexpr uint64_t kRecordArea = 16;

enum class RunEnd {
    kDone,      // a length of 0, the end of the file or a short read
    kLengthOne, // a length that cannot even hold itself: the ring is not to be trusted further
    kNoMemory,
};

class RecordRun {
public:
    RecordRun(FILE *in, FILE *out) : in_(in), out_(out) {}
    RecordRun(const RecordRun &) = delete;
    RecordRun &operator=(const RecordRun &) = delete;
    ~RecordRun() { std::free(body_); }

    // Converts the records from offset on; with bounded, only those that begin below end.
    RunEnd Run(uint64_t offset, bool bounded, uint64_t end)
    {
        if (fseeko(in_, static_cast<off_t>(offset), SEEK_SET) != 0) {
            return RunEnd::kDone;
        }
        for (; !bounded || offset < end;) {
            unsigned char field[2];
            if (std::fread(field, 1, sizeof field, in_) != sizeof field) {
                return RunEnd::kDone;
            }
            const uint32_t length = (uint32_t{field[0]} << 8) | field[1];
            if (length == 0) {
                return RunEnd::kDone;
            }
            if (length == 1) {
                return RunEnd::kLengthOne;
            }
            const size_t cbBody = length - 2;
            if (cbBody > cbAlloc_) {
                auto *grown = static_cast<unsigned char *>(std::realloc(body_, cbBody));
                if (grown == nullptr) {
                    return RunEnd::kNoMemory;
                }
                body_ = grown;
                cbAlloc_ = cbBody;
            }
            if (std::fread(body_, 1, cbBody, in_) != cbBody) {
                return RunEnd::kDone;
            }
            ConvertLogLine(out_, body_, cbBody);
            offset += length;
        }
        return RunEnd::kDone;
    }

private:
    FILE *in_;
    FILE *out_;
    unsigned char *body_ = nullptr;
    size_t cbAlloc_ = 0;
};

} // namespace

int ConvertOldLogRing(FILE *fpIn, FILE *fpOut)
{
    unsigned char header[8];
    if (fpIn == nullptr || fseeko(fpIn, 8, SEEK_SET) != 0 ||
        std::fread(header, 1, sizeof header, fpIn) != sizeof header) {
        return 0;
    }
    const uint64_t start = zuvo::platform::LoadBe32(header);
    const uint64_t end = zuvo::platform::LoadBe32(header + 4);
    // Offsets below the record area point into the header, whose bytes are no records.
    if (start < kRecordArea) {
        return 0;
    }
    RecordRun records(fpIn, fpOut);
    RunEnd result;
    if (end < start) {
        // The ring has wrapped: the oldest records run from start to the end of the written area, the newer
        // ones from the first record up to end.
        result = records.Run(start, false, 0);
        if (result == RunEnd::kDone && end != kRecordArea) {
            result = records.Run(kRecordArea, true, end);
        }
    } else {
        result = records.Run(start, true, end);
    }
    return result == RunEnd::kNoMemory ? -1 : 0;
}
