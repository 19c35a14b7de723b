// The process-wide error record and the error-log files of the core library.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Error codes of the core library; other subsystems add theirs in the same space.
enum {
    ZUVLC_ERR_BUFFER_TOO_SMALL = 0x0100,
    ZUVLC_ERR_OUT_OF_MEMORY = 0x0200,
    ZUVLC_ERR_DB_PERMISSION = 0x0300,
    ZUVLC_ERR_LOCK_TIMEOUT = 0x0400,
    ZUVLC_ERR_UNLOCK = 0x0500,
    ZUVLC_ERR_NO_SUCH_FILE = 0x0700,
    ZUVLC_ERR_OPEN = 0x0900,
    ZUVLC_ERR_READ = 0x0A00,
    ZUVLC_ERR_WRITE = 0x0B00,
    ZUVLC_ERR_LOCK_DIR = 0x0C00,
    ZUVLC_ERR_BAD_PARAMETER = 0x0D00,
    ZUVLC_ERR_NOT_FOUND = 0x2000,
    ZUVLC_ERR_SECTION_NOT_FOUND = 0x2200,
    ZUVLC_ERR_STAT = 0x2700,
    ZUVLC_ERR_RENAME = 0x2800,
    ZUVLC_ERR_NO_SPACE = 0x2900,
    ZUVLC_ERR_CHILD = 0x2A00,
    ZUVLC_ERR_TIMEOUT = 0x2E00,
    ZUVLC_ERR_FORMAT_BUFFER = 0x3100,
    ZUVLC_ERR_BAD_FORMAT = 0x4000,
    ZUVLC_ERR_IO = 0x6C00,
    ZUVLC_ERR_UNICODE = 0x8000,
    ZUVLC_ERR_SIGNAL_OR_TIMES = 0x8100,
    ZUVLC_ERR_READ_ONLY_FS = 0x8400,
    ZUVLC_ERR_PLUGIN_FORK = 0x9700,
    ZUVLC_ERR_NOT_DIRECTORY = 0xA000,
    ZUVLC_ERR_INTERRUPTED = 0xA700,
    ZUVLC_ERR_DB_BAD_FORMAT = 0xB100,
    ZUVLC_ERR_DB_READ = 0xB200,
    ZUVLC_ERR_DB_WRITE = 0xB300,
    ZUVLC_ERR_DB_DELETE = 0xB400,
    ZUVLC_ERR_DB_NO_MORE = 0xB500,
    ZUVLC_ERR_NOT_PERMITTED = 0xD900,
};

// Stores code, file and line; returns code.
int ZUVLCErrSetEx(int code, const char *file, int line);
// Stores code with no file (NULL) and line 0; returns code. Code 0 clears the record.
int ZUVLCErrSet(int code);
int ZUVLCErrGet(void);
const char *ZUVLCErrGetFile(void);
int ZUVLCErrGetLine(void);

// Appends text and a newline to path, then syncs it to disk. Returns 0, or -1 with the record set.
int ZUVLCErrorLogSet(const char *path, const char *text);
// Empties path (creating it). Returns the result of closing it; 0 when path is NULL or cannot be opened.
int ZUVLCErrorLogClear(const char *path);

#ifdef __cplusplus
}
#endif

// Records a failure with the name of the source file and the line that found it.
#define ZUVLC_ERR_SET(code) ZUVLCErrSetEx((code), __FILE_NAME__, __LINE__)

// The suffix that a log line of a failed library call carries, and its arguments.
#define ZUVLC_ERR_FMT "[0x%04X %s:%d]"
#define ZUVLC_ERR_ARGS ZUVLCErrGet(), ZUVLCErrGetFile(), ZUVLCErrGetLine()

// The argument check of the public entry points: logs the checked condition as written in the source, records
// a bad parameter and returns ret. ZUVLC_CHECK_ARG_TEXT takes the text explicitly where it differs from the
// expression.
#define ZUVLC_CHECK_ARG_TEXT(cond, text, ret)                                                          \
    do {                                                                                               \
        if (!(cond)) {                                                                                 \
            ZUVLILogInvalidArgument(__FILE_NAME__, __LINE__, (text));                                  \
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);                                                    \
            return ret;                                                                                \
        }                                                                                              \
    } while (0)
#define ZUVLC_CHECK_ARG(cond, ret) ZUVLC_CHECK_ARG_TEXT(cond, #cond, ret)

#ifdef __cplusplus
extern "C" {
#endif
// Logs "%s:%d Invaild Argument (%s)=[%d]\n" at LOG_ERR for the argument checks.
void ZUVLILogInvalidArgument(const char *file, int line, const char *condition);
#ifdef __cplusplus
}
#endif
