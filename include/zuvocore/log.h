// The system event log: numbered events turned into English texts from the appliance's event-text file and
// sent as records to the local syslog daemon, and, on a cluster, to the cluster's log.
#pragma once

#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

// One record for the syslog daemon: "<priority>time category body".
typedef struct ZUVOLOG_SYSLOG_RECORD {
    int priority;           // facility (1, user) * 8 + severity
    const char *szTime;     // "%Y-%m-%dT%H:%M:%S", local time
    const char *szCategory; // "System", "Backup", ...
    const char *szBody;     // "user:\ttext"
} ZUVOLOG_SYSLOG_RECORD;

// Records event eventId (category 1 to 7, level 1 info, 2 warning, 3 error) with up to four arguments (NULL for none)
// in the event log, and in the cluster's log when HA runs. 0 when every step succeeded; -1 when the text could not be
// had or a sending step failed.
int ZUVOLogSet1(int category, int level, uint32_t eventId, const char *szArg1, const char *szArg2, const char *szArg3,
                const char *szArg4);
// The text of eventId in language szLang ("enu") with @1 to @4 replaced by the arguments that are not NULL,
// malloc'd (the caller frees it); NULL when the file, section or event is missing or memory is short.
char *ZUVOLogEventTextGet(uint32_t eventId, const char *szLang, const char *szArg1, const char *szArg2,
                          const char *szArg3, const char *szArg4);
// Sends one record of szText, as the current user, to the syslog daemon; 0, or -1 (0x0D00 for a NULL text
// or a level outside 1 to 3).
int ZUVOLogSyslogSend(int category, int level, const char *szText);
// Formats the record into 1024 bytes and sends all of them on sock; 0, or -1 (0x0D00 for a missing field).
int ZUVOLogSyslogSocketWrite(int sock, const ZUVOLOG_SYSLOG_RECORD *pRecord);
// The local time of t as "%Y/%m/%d %H:%M:%S", in a process-wide buffer that the next call overwrites.
char *ZUVOLogTimeStrGet(time_t t);

#ifdef __cplusplus
}
#endif
