#include "core/err/err_record.h"
#include "zuvocore/err.h"

// Returns the source line of the last recorded failure, 0 when none was recorded with a place.
int ZUVLCErrGetLine(void)
{
    return zuvo::core::detail::gErrRecord.line;
}
