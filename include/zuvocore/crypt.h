// The system's symmetric byte cipher for passwords that the appliance must read back, and its Base64 text form
// for configuration files. The same call enciphers and deciphers.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Zero-fills *pcbOut bytes of out and writes the len transformed bytes of in; *pcbOut = len. A zero byte stays
// zero and no other byte becomes zero, so the result of a NUL-free text is NUL-free. Returns 0; -1 for NULL
// arguments, a negative len or *pcbOut < len.
int ZUVOBufCrypt(const char *in, int len, char *out, int *pcbOut);
int ZUVOBufEncrypt(const char *in, int len, char *out, int *pcbOut);
int ZUVOBufDecrypt(const char *in, int len, char *out, int *pcbOut);
// ZUVOBufCrypt over strlen(str) bytes into out of cbOut bytes when strlen(str) < cbOut; 0; -1 otherwise.
int ZUVOStrCrypt(const char *str, char *out, int cbOut);
// The Base64 text of the enciphered szPlain in szEncrypted (cbEncrypted bytes), which is returned; NULL on
// failure (0x0D00 NULL argument, 0x0100 too small, 0x0200).
char *ZUVLCryptSzEncrypt(const char *szPlain, char *szEncrypted, int cbEncrypted);
// The deciphered password of the Base64 text szEncrypted in szPlain (cbPlain bytes, NUL-terminated), which is
// returned; NULL on failure (0x0D00, 0x0100, 0x0200, 0x4000 not Base64).
char *ZUVLCryptSzDecrypt(const char *szEncrypted, char *szPlain, int cbPlain);
// Builds the cipher tables once per process; 0, or -1 when the key cannot be derived.
int ZUVLICryptTableInit(void);

#ifdef __cplusplus
}
#endif
