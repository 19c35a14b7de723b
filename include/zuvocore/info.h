// The appliance's own configuration: "/etc.defaults/zuvoinfo.conf" (factory defaults and feature keys) and
// "/etc/zuvoinfo.conf" (current settings), both of key="value" lines.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Sets szKey in "/etc/zuvoinfo.conf" under the exclusive zuvoinfo lock. 0; -1 with the record set.
int ZUVLCINFOSetKeyValue(const char *szKey, const char *szValue);
// Copies the current value of szKey into the value file "/tmp/<szKey>" for other processes. 0; -1.
int ZUVLCINFOCopyKeyValToTmp(const char *szKey);
// Reads the first line of the value file "/tmp/<szKey>" into szBuf. 0; -1 (0x0D00 for bad arguments).
int ZUVLCINFOGetKeyValFromTmp(const char *szKey, char *szBuf, int cbBuf);
// The number of "maxdisks" of the defaults file; 0 when it cannot be read.
int ZUVLCConfMaxDisksGet(void);
// 1 when szKey of the defaults file is "yes" ignoring case, else 0.
int ZUVLCConfSupportCheck(const char *szKey);
// The two RAID capabilities, asked once per process through "/bin/get_key_value". 1 or 0.
int ZUVLCConfSupportRaid(void);
int ZUVLCConfSupportRaidGroup(void);

#ifdef __cplusplus
}
#endif
