// Deciphers len bytes of in into out; see ZUVOBufCrypt.
#include "zuvocore/crypt.h"

int ZUVOBufDecrypt(const char *in, int len, char *out, int *pcbOut)
{
    return ZUVOBufCrypt(in, len, out, pcbOut);
}
