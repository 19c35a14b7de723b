// Key=value, line and section files: reading single keys, key sets and whole files, and changing them
// through the safe rewrite (a temporary file beside the old one, synced, given the old owner and mode, and
// renamed over it), so that a reader sees the old file or the new one, never a half-written one.
// None of these functions takes a lock; callers that share a file with other processes hold its lock file.
#pragma once

#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Flags of the line functions.
enum {
    ZUVLC_FILE_MATCH_LAST = 0x1,    // the last matching line counts, else the first
    ZUVLC_FILE_MATCH_BEGIN = 0x2,   // the line must begin with the pattern
    ZUVLC_FILE_MATCH_END = 0x4,     // the line must end with the pattern (just before its newline)
    ZUVLC_FILE_ADD_AFTER = 0x200,   // ZUVLCFileAddLine: after the anchor, or at the end without one
    ZUVLC_FILE_MATCH_UPPER = 0x400, // compare line and pattern upper-cased as UTF-8
};

// Key=value and line files. A format is a printf format with two "%s" (key, value); NULL means "%s=%s\n".

// Value of szKey (flag 1: of its last line with a value). strlen(value) + 1 with the value in szBuf; 0 when
// the key has no value (0x2000); -1 on error. szBuf NULL with cbBuf 0 gives the size needed.
int ZUVLCFileGetKeyValue(const char *szFile, const char *szKey, char *szBuf, int cbBuf, int flags);
// 1 when the value of szKey equals szExpected ignoring ASCII case, 0 when not or on error, dflt without a value.
int ZUVLCFileCheckKeyValue(const char *szFile, const char *szKey, const char *szExpected, int dflt);
// Sets the pairs split at szSep into *ppHash: every pair, or only the first line of each key of pKeyList.
// Returns the hash's item count; -1 on error.
int ZUVLCFileGetKeys(const char *szFile, const ZUVLSZLIST *pKeyList, ZUVLSZHASH **ppHash, const char *szSep);
// Sets every key=value pair of the file into *ppHash (later lines win). Item count; -1 on error.
int ZUVLCFileGetPair(const char *szFile, ZUVLSZHASH **ppHash);
// The first (flag 1: last) line that ZUVLCFileLineMatch accepts, without its newline, in szBuf.
// Its length + 1; 0 when none (0x2000); -1 on error.
int ZUVLCFileGetLine(const char *szFile, const char *szPattern, char *szBuf, int cbBuf, int flags);
// Pushes the file into *ppList in pieces of at most 1023 bytes, newlines kept. 0; -1 on error.
int ZUVLCFileReadLines(const char *szFile, ZUVLSZLIST **ppList);
// Sets szKey to szValue: its first line is rewritten, later lines of the key dropped, or the line is
// appended; a missing file is created. 1; -1 on error.
int ZUVLCFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue, const char *szFormat);
// One rewrite for many keys: the keys of pHashDel are removed, those of pHashSet set or appended. Each key
// acted on is removed from its hash. The number of lines changed; -1 on error.
int ZUVLCFileSetKeys(const char *szFile, ZUVLSZHASH *pHashSet, ZUVLSZHASH *pHashDel, const char *szFormat);
// Removes every line of szKey. The number removed; 0 when none (0x2000, file untouched); -1 on error.
int ZUVLCFileRemoveKey(const char *szFile, const char *szKey);
// Adds szLine before (flag 0x200: after) the first (flag 1: last) line matching szAnchor, or without an
// anchor at the start (flag 0x200: at the end). 1; 0 when the anchor is absent (0x2000); -1 on error.
int ZUVLCFileAddLine(const char *szFile, const char *szAnchor, const char *szLine, int flags);
// Replaces the first (flag 1: last) line matching szPattern by szLine, or drops it when szLine is NULL.
// 1; 0 when no line matches (0x2000); -1 on error.
int ZUVLCFileSetLine(const char *szFile, const char *szPattern, const char *szLine, int flags);
// 1 when szLine is not a comment and its key is szKey; 0 otherwise (0x0D00 for NULL arguments).
int ZUVLCFileLineKeyMatch(const char *szLine, const char *szKey);
// 1 when szLine is not a comment and holds szPattern as the flags ask (begin, end or anywhere), else 0.
int ZUVLCFileLineMatch(const char *szLine, const char *szPattern, int flags);
// 1 when szFormat is NULL or a valid key-line format ("%s", '=', "%s", '\n' in this order); 0 with 0x4000.
int ZUVLCFileCheckFormat(const char *szFormat);

// Section files: "[name]" header lines, each followed by its key=value lines.

// 1 when the line (of cbLine bytes) is a header line, else 0.
int ZUVLCFileIsSectionLine(const char *szLine, int cbLine);
// 1 when the line is the header of szName, 0 when not; -1 with 0x0D00 for NULL arguments.
int ZUVLCFileMatchSection(const char *szLine, int cbLine, const char *szName);
// Pushes every section name in file order. The list's item count; -1 on error.
int ZUVLCFileEnumSection(const char *szFile, ZUVLSZLIST **ppList);
// Sets the pairs of the first section szSection into *ppHash. The hash's item count (0 when the section is
// absent or empty); -1 on error.
int ZUVLCFileGetSection(const char *szFile, const char *szSection, ZUVLSZHASH **ppHash);
// The value of szKey in szSection. 0; -1 with 0x2200 (no such section, or no keys), 0x2000 (no such key),
// 0x0100 (szValue too small) or 0x0D00.
int ZUVLCFileGetSectionValue(const char *szFile, const char *szSection, const char *szKey, char *szValue, int cbValue);
// Sets szKey in an existing section that holds at least one key. 0; -1 on failure.
int ZUVLCFileSetSectionValue(const char *szFile, const char *szSection, const char *szKey, const char *szValue,
                             const char *szFormat);
// Appends the section with the pairs of pHash. 1; 0 when a section of that name exists; -1 on error.
int ZUVLCFileAddSection(const char *szFile, const char *szSection, const ZUVLSZHASH *pHash, const char *szFormat);
// Replaces the section's pairs by pHash (and its name by szNewName when given). 1; 0 when absent (0x2000);
// -1 on error.
int ZUVLCFileSetSection(const char *szFile, const char *szSection, const char *szNewName, const ZUVLSZHASH *pHash,
                        const char *szFormat);
// Removes the section. 1; 0 when absent (0x2000); -1 on error.
int ZUVLCFileRemoveSection(const char *szFile, const char *szSection);
// The engine of ZUVLCFileSetSection (bSet 1) and ZUVLCFileRemoveSection (bSet 0).
int ZUVLCFileModifySection(const char *szFile, const char *szSection, const char *szNewName, const ZUVLSZHASH *pHash,
                           int bSet, const char *szFormat);

#ifdef __cplusplus
}
#endif
