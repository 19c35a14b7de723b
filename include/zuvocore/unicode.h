// Unicode-aware caseless comparison, upper-casing and counting of UTF-8 names, on ICU with the root locale.
#pragma once

#include <unicode/ucol.h>
#include <unicode/umachine.h>

#ifdef __cplusplus
extern "C" {
#endif

// -1, 0 or 1 as the collator orders the upper-cased strings; -2 on failure.
int ZUVLCUnicodeUTF8StrCaseCmp(const char *s1, const char *s2);
// Number of code points of str; -1 on failure.
int ZUVLCUnicodeUTF8StrCountChar(const char *str);
// Upper-cases src into dst when the result is shorter than cbDst bytes (else dst becomes ""); returns the
// UTF-8 length of the result either way, so result >= cbDst means it did not fit; -1 on failure.
int ZUVLCUnicodeUTF8StrUpper(const char *src, char *dst, int cbDst);
// Upper-cases src into the malloc'd *ppDst of cchDst units, growing it once when needed; returns the length
// of the result in units; -1 on failure.
int ZUVLCUnicodeUTF16StrUpper(const UChar *src, UChar **ppDst, int cchDst);

// The process's collator, opened on first use with the current locale.
UCollator *ZUVLIUnicodeOpenCollator(void);
// Stores the current locale name in *pLocale; 1 when it is supported, -1 otherwise.
int ZUVLIUnicodeGetLocale(const char *name, const char **pLocale);

#ifdef __cplusplus
}
#endif
