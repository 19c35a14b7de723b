#include "core/err/err_record.h"
#include "zuvocore/err.h"

// Returns the code of the last recorded failure, 0 when none was recorded.
int ZUVLCErrGet(void)
{
    return zuvo::core::detail::gErrRecord.code;
}
