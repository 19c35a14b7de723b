// The encoding of a text up to the group that would begin at its NUL, in the process-wide buffer.
#include "zuvocore/base64.h"

char *ZUVOEncodingBase64EncodeStr(const void *in, int len)
{
    return ZUVOEncodingBase64EncodeStatic(in, len, 1);
}
