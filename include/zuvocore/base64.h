// Base64 with the standard alphabet and '=' padding, no line breaks, strict decoding. None of these functions
// sets the error record.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Room of the process-wide buffer of the convenience encoders.
#define ZUVO_BASE64_STATIC_SIZE 3072

// Zero-fills cbOut bytes of out and writes the encoding of the len bytes of in, NUL-terminated; with bStopAtNul
// the encoding ends before a group that would begin at a NUL byte. Returns 1; 0 when in or out is NULL or when
// out cannot hold the whole encoding and its terminating NUL (out then holds the groups that fitted).
int ZUVOEncodingBase64Encode(const void *in, int len, char *out, uint64_t cbOut, int bStopAtNul);
// The encoding in one process-wide buffer of ZUVO_BASE64_STATIC_SIZE bytes, valid until the next call; NULL when
// in is NULL or the encoding does not fit.
char *ZUVOEncodingBase64EncodeStatic(const void *in, int len, int bStopAtNul);
// ZUVOEncodingBase64EncodeStatic with bStopAtNul 1.
char *ZUVOEncodingBase64EncodeStr(const void *in, int len);
// ZUVOEncodingBase64EncodeStatic with bStopAtNul 0.
char *ZUVOEncodingBase64EncodeBuf(const void *in, int len);
// Decodes the n characters of in into out, whose room is *pcbOut bytes; *pcbOut becomes the number of bytes
// written. Returns 1 when all n characters were decoded, else 0 (also for NULL arguments, leaving *pcbOut alone).
int ZUVOEncodingBase64Decode(const char *in, unsigned n, char *out, int *pcbOut);
// The alphabet character of the low 6 bits of value.
char ZUVLIBase64Char(int value);

#ifdef __cplusplus
}
#endif
