// Time settings of the appliance: the time zone, which four places must agree on (key timezone of
// "/etc/zuvoinfo.conf", "/etc/localtime", "/etc/TZ" and "/etc/sysconfig/clock"), and single-line edits of the
// NTP daemon's configuration "/etc/ntp.conf".
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The configured zone name (key timezone of "/etc/zuvoinfo.conf", read under the shared lock of that file) in
// szBuf of cbBuf bytes; *pcbNeeded gets the size it needs (its length plus one), also when szBuf is too small.
// szBuf NULL with cbBuf 0 asks for the size only. 0; -1 with 0x0D00, 0x0400 (lock), 0x2000 (no zone) or
// 0x0100 (szBuf too small).
int ZUVOZoneGet(char *szBuf, int cbBuf, int *pcbNeeded);
// *pFlag = 1 when the UTC key of "/etc/sysconfig/clock" is "true" (any case), else 0. 0; -1 when the key cannot
// be read (or pFlag is NULL).
int ZUVOZoneIsDayLightSaving(int *pFlag);
// Makes szZone (a zone file's name under "/usr/share/zoneinfo/Timezone/") the system's time zone: copies the
// zone file to "/etc/localtime", stores the name as key timezone, writes the zone's short text to "/etc/TZ"
// and rewrites "/etc/sysconfig/clock" with UTC "true" when flag is 1, else "false"; all under the exclusive lock
// of "/etc/zuvoinfo.conf". 1; -1 (0x0D00 for a name that names no regular zone file; a key, "/etc/TZ" or
// clock file not written).
int ZUVOZoneSet(const char *szZone, int flag);

// Replaces the first non-comment line of "/etc/ntp.conf" that contains szPattern by szLine, or appends szLine
// when none does; with szLine NULL removes that line (none is no failure). 0; -1 (0x0D00 for a NULL or empty
// pattern, else the code of the failed line function).
int ZUVOTimeNtpConfUpdate(const char *szPattern, const char *szLine);

#ifdef __cplusplus
}
#endif
