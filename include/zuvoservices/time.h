// Time settings of the appliance: single-line edits of the NTP daemon's configuration "/etc/ntp.conf".
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Replaces the first non-comment line of "/etc/ntp.conf" that contains szPattern by szLine, or appends szLine
// when none does; with szLine NULL removes that line (none is no failure). 0; -1 (0x0D00 for a NULL or empty
// pattern, else the code of the failed line function).
int ZUVOTimeNtpConfUpdate(const char *szPattern, const char *szLine);

#ifdef __cplusplus
}
#endif
