// Small string functions shared by the whole system: trimming, tokenising into string lists, key=value
// splitting, replacing, lower-casing, the colon and backslash codings, printing into growable buffers, and
// reallocation of growable byte buffers. Strings are NUL-terminated byte strings; lengths are in bytes.
#pragma once

#include <stdarg.h>
#include <stddef.h>

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Strips leading and trailing blanks (space, tab, LF, CR), then one pair of enclosing double quotes; in place
// when dst is NULL or str, else into dst. Returns the new length; -1 with 0x0D00 for a NULL str or a dst that
// lies inside str after its start.
int ZUVLCStrTrimSpace(char *str, char *dst);
// The next non-empty token at *ppCursor (the delimiter becomes NUL and the cursor moves past it); NULL when
// none is left or an argument is NULL.
char *ZUVLCStrTokR(char **ppCursor, const char *delim);
// Pushes every non-empty token of str into *ppList; returns the count; -1 with 0x0D00, 0x0200 or the push's code.
int ZUVLCStrTok(const char *str, const char *delim, ZUVLSZLIST **ppList);
// Pushes every token of str, empty ones included; returns the count; -1 as ZUVLCStrTok.
int ZUVLCStrSep(const char *str, const char *delim, ZUVLSZLIST **ppList);
// Splits line at its first '=' and pushes the trimmed key and value; 0; -1 with 0x0D00 (no '=', empty key),
// 0x0200 or the push's code.
int ZUVLCStrSepPair(const char *line, ZUVLSZLIST **ppList);
// Replaces the first occurrence of find by repl, into dst or (dst NULL) in place in str, whose buffer is
// cbDst bytes either way. 1 replaced, 0 find absent; -1 with 0x0D00 or 0x0100 (the result would not fit).
int ZUVLCStrReplace(char *str, const char *find, const char *repl, char *dst, int cbDst);
// ZUVLCStrReplace with an empty replacement.
int ZUVLCStrDelete(char *str, const char *find, char *dst, int cbDst);
// Lower-cases byte by byte with the C locale into dst (in place when dst is NULL; cbDst is then not used);
// returns the result; NULL with 0x0D00 or 0x0100 (cbDst < strlen(src) + 1). The second argument is not read.
char *ZUVLCStrCaseLower(char *src, const char *reserved, char *dst, int cbDst);
// Decodes the colon coding (";," to ':', ";;" to ';'); returns the decoded length; -1 with 0x0D00 (NULL or
// identical src and dst) or 0x0100 (cbDst <= strlen(src)).
int ZUVLCStrDecodeColon(const char *src, char *dst, int cbDst);
// Writes every byte of src preceded by a backslash; 0; -1 (no code) for NULL arguments or when the result does
// not fit (dst then holds the part written, ended by NUL). Not a shell quoting.
int ZUVLCStrBackslashEscape(const char *src, char *dst, int cbDst);
// Appends szAppend to the growable string *ppsz of *pcbAlloc bytes (growing by at least 1024 bytes); 0; -1 with
// 0x0D00 or 0x0200 (the buffer and its size then stay).
int ZUVLCStrCat(char **ppsz, int *pcbAlloc, const char *szAppend);
// A new malloc'd string printed with format; NULL on failure. Free it with ZUVLCStrFree.
char *ZUVLCStrGet(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Prints into the caller's growable buffer psz of *pcbAlloc bytes (a new one of 256 bytes when psz is NULL).
// Returns the buffer, possibly moved; *pcbAlloc gets its size and *pcbOut (when given) the printed length.
// NULL on failure; a buffer that could not grow has then been freed, so always write p = ZUVLCStrSet(p, ...).
char *ZUVLCStrSet(char *psz, int *pcbAlloc, int *pcbOut, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
// Frees a string of ZUVLCStrGet or ZUVLCStrSet; NULL accepted.
void ZUVLCStrFree(char *str);
// One vsnprintf pass into *ppszNew of *pcbAlloc bytes: 0 done, 1 the buffer was grown (call again with a fresh
// argument list), -1 failure (0x0D00, 0x0200 or 0x3100; except for 0x0D00 the buffer is freed, *ppszNew NULL).
int ZUVLIStrVPrint(char **ppszNew, int *pcbAlloc, int *pcbOut, const char *format, va_list va)
    __attribute__((format(printf, 4, 0)));
// Makes the block *ppData at least cbNeed bytes: a zeroed block when there is none, else grown (the new part
// is not zeroed) when *pcbAlloc is smaller; 0; -1 with 0x0D00 or 0x0200 (a block that could not grow is freed
// and *ppData is NULL).
int ZUVLCCheckAndRealloc(void **ppData, size_t *pcbAlloc, size_t cbNeed);
// realloc that frees p when it fails; cb 0 frees p and returns NULL.
void *ZUVLCReallocf(void *p, size_t cb);

#ifdef __cplusplus
}
#endif
