#include "core/err/err_record.h"
#include "zuvocore/err.h"

// Stores code without a place; code 0 clears the record. Returns code.
int ZUVLCErrSet(int code)
{
    zuvo::core::detail::gErrRecord = {code, nullptr, 0};
    return code;
}
