#include "core/err/err_record.h"
#include "zuvocore/err.h"

// Returns the source file of the last recorded failure, NULL when none was recorded with a place.
const char *ZUVLCErrGetFile(void)
{
    return zuvo::core::detail::gErrRecord.file;
}
