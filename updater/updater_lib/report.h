// The three files through which an update reports to whatever runs it: the progress file that the
// appliance's interface polls, the message file with one text for the user, and the update log that
// outlives the run.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The files and the message key are the interface's contract: their names never change.
#define UPDT_PROGRESS_FILE "/tmp/update.progress"
#define UPDT_MESSAGE_FILE "/tmp/update.message"
#define UPDT_MESSAGE_KEY "extramsg"
#define UPDT_MESSAGE_LINE_FORMAT "%s=\"%s\"\n"  // key line of the message file, for ZUVLCFileSetKeyValue
#define UPDT_UPDATE_LOG "/var/log/zuvoupdate.log"
#define UPDT_UPDATE_LOG_MAX_SIZE 10000  // bytes; a larger log is emptied when a run starts

// Writes szText at offset 0 of the status file szPath (created when missing, never truncated) under an
// exclusive non-blocking flock; with fRetry a refused lock is tried 20 more times, 337 us apart.
// Returns 0, -1 when the file cannot be opened, -2 when the lock cannot be taken, -3 when the write fails.
int UPDTWriteStatusFile(const char *szPath, const char *szText, int fRetry);

// Writes the progress line "%c:%d:      " (stage letter 'A', 'P', 'C' or 'R' and value) to
// "/tmp/update.progress" with retry. Returns the result of UPDTWriteStatusFile; callers ignore it.
int UPDTSetProgress(char stage, int value);

// Writes the key, '=' and the quoted text (no newline) at offset 0 of "/tmp/update.message" with retry.
// Returns the result of UPDTWriteStatusFile. The run itself sets its message with ZUVLCFileSetKeyValue
// (UPDT_MESSAGE_FILE, UPDT_MESSAGE_KEY, text, UPDT_MESSAGE_LINE_FORMAT).
int UPDTWriteMessage(const char *szKey, const char *szText);

// Empties the update log when it is larger than 10,000 bytes. Returns the result of the clearing, or of the
// failed stat (-1); 0 when nothing had to be done.
int UPDTTruncateUpdateLog(void);

// Appends "<local time %Y/%m/%d %H:%M:%S>\t<szText>\n" to the update log; a NULL text writes nothing.
void UPDTWriteUpdateLog(const char *szText);

#ifdef __cplusplus
}
#endif
