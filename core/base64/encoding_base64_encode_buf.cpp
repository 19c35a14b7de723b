// The encoding of all len bytes, NUL bytes included, in the process-wide buffer.
#include "zuvocore/base64.h"

char *ZUVOEncodingBase64EncodeBuf(const void *in, int len)
{
    return ZUVOEncodingBase64EncodeStatic(in, len, 0);
}
