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
#define UPDT_MESSAGE_LINE_FORMAT "%s=\"%s\"\n" // key line of the message file
#define UPDT_UPDATE_LOG "/var/log/zuvoupdate.log"
#define UPDT_UPDATE_LOG_MAX_SIZE 10000 // bytes; a larger log is emptied when a run starts

// fRetry of UPDTWriteStatusFile for a line that must not be dropped: about five seconds of retries.
#define UPDT_STATUS_RETRY_LONG 2

// Writes szText at offset 0 of the status file szPath (created when missing, never truncated; opened as
// UPDTReportFileOpen opens, so only the updater's own file of one name is written) under an exclusive
// non-blocking flock; with fRetry 1 a refused lock is tried 20 more times, 337 us apart, with
// UPDT_STATUS_RETRY_LONG 500 more times, 10 ms apart. A FIFO at the name is refused like any other kind of
// file. In the sandbox appliance each line written is also appended to "/.standin/status_writes" when that
// record exists at the first write, so that a test sees every line.
// Returns 0, -1 when the file cannot be opened, -2 when the lock cannot be taken, -3 when the write fails.
int UPDTWriteStatusFile(const char *szPath, const char *szText, int fRetry);

// Writes the progress line "%c:%d:      " (stage letter 'A', 'P', 'C' or 'R' and value) to
// "/tmp/update.progress" with retry. Returns the result of UPDTWriteStatusFile; callers ignore it.
int UPDTSetProgress(char stage, int value);

// The same for the last line of a run ("R:0", "P:-21", ...), which tells the interface how the run ended:
// written with the long retry, so that a reader holding the lock for a while does not make it lost.
int UPDTSetFinalProgress(char stage, int value);

// Writes the key, '=' and the quoted text (no newline) at offset 0 of "/tmp/update.message" with retry.
// Returns the result of UPDTWriteStatusFile. The run itself sets its message with UPDTSetMessage.
int UPDTWriteMessage(const char *szKey, const char *szText);

// Opens the report file szPath with flags (O_CREAT makes it, mode 0644) without following a link or blocking
// on a FIFO, and keeps the descriptor only for a regular file of the effective user with a single name.
// Returns the descriptor, or -1 with errno set (EPERM for a file of another kind, owner or with more names).
int UPDTReportFileOpen(const char *szPath, int flags);

// Sets the message key "extramsg" of "/tmp/update.message" to szText (line format UPDT_MESSAGE_LINE_FORMAT),
// keeping other lines; the file is written privately and renamed into place, and what stood under its name is
// replaced, never written through. Returns 0, or -1 (logged).
int UPDTSetMessage(const char *szText);

// Empties the update log when it is larger than 10,000 bytes. Returns the result of the clearing, or of the
// failed stat (-1); 0 when nothing had to be done.
int UPDTTruncateUpdateLog(void);

// Appends "<local time %Y/%m/%d %H:%M:%S>\t<szText>\n" to the update log; a NULL text writes nothing.
void UPDTWriteUpdateLog(const char *szText);

#ifdef __cplusplus
}
#endif
