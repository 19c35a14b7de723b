// The three values of the process-wide error record. Plain data: the process has one thread.
#pragma once

namespace zuvo::core::detail {

struct ErrRecord {
    int code = 0;
    const char *file = nullptr;
    int line = 0;
};

extern ErrRecord gErrRecord;

}  // namespace zuvo::core::detail
