#include "core/err/err_record.h"
#include "zuvocore/err.h"

namespace zuvo::core::detail {
ErrRecord gErrRecord;
}

// Stores code, the source file and the line that found the failure; returns code.
int ZUVLCErrSetEx(int code, const char *file, int line)
{
    zuvo::core::detail::gErrRecord = {code, file, line};
    return code;
}
