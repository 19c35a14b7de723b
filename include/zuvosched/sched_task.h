// The scheduled-task record that the whole task scheduler passes around, its allocation, and the key table that
// ties every field to its text key, its default and its converters.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Backend ids of the "backend" field.
#define ZUVO_SCHED_BACKEND_SCHEDULE (-2)  // ordinary tasks kept in the scheduled-tasks file
#define ZUVO_SCHED_BACKEND_AUTOPOWER (-3) // automatic power on and off

// Values of "state" and "type".
enum {
    ZUVO_SCHED_STATE_DISABLED = 0,
    ZUVO_SCHED_STATE_ENABLED = 1,
    ZUVO_SCHED_STATE_NOT_EXISTED = 2,
};
enum {
    ZUVO_SCHED_TYPE_ONCE = 0,
    ZUVO_SCHED_TYPE_DAILY = 1,
    ZUVO_SCHED_TYPE_WEEKLY = 2,
    ZUVO_SCHED_TYPE_MONTHLY = 3,
    ZUVO_SCHED_TYPE_YEARLY = 4,
};

// Sizes of the text fields, terminating NUL included.
#define ZUVO_SCHED_NAME_SIZE 4096
#define ZUVO_SCHED_TEXT_SIZE 1024
#define ZUVO_SCHED_WEEK_SIZE 8
#define ZUVO_SCHED_APP_ARGS_SIZE 8192
#define ZUVO_SCHED_CMD_SIZE 16384

// One scheduled task: one zero-filled heap block. Texts are NUL-terminated inside their arrays. The setters put
// 1 or 0 into flag fields; stored text may have put other numbers there.
typedef struct _tag_ZUVO_SCHED_TASK {
    struct _tag_ZUVO_SCHED_TASK *pNext; // next task of a task list; NULL ends it
    int32_t backend;                    // ZUVO_SCHED_BACKEND_*
    int32_t id;                         // -1 while the task has never been stored
    uint32_t owner;                     // user id
    char szName[ZUVO_SCHED_NAME_SIZE];
    char szNextTriggerTime[ZUVO_SCHED_TEXT_SIZE]; // computed, never stored
    int32_t state;                                // ZUVO_SCHED_STATE_*
    int32_t type;                                 // ZUVO_SCHED_TYPE_*
    char szWeek[ZUVO_SCHED_WEEK_SIZE];            // seven characters, Sunday first; any but '0' is a run day
    uint32_t startYear;
    uint32_t startMonth; // 1-12
    uint32_t startDay;
    uint32_t runHour;      // hour of the (first) run
    uint32_t runMin;       // minute of every run
    uint32_t repeatHour;   // hours between the runs of one day; 0 one run a day
    uint32_t lastWorkHour; // last hour at which a repeated run may start
    char szEditDialog[ZUVO_SCHED_TEXT_SIZE];
    char szEditForm[ZUVO_SCHED_TEXT_SIZE];
    int32_t simpleEditForm;
    int32_t listable;
    int32_t canEditName;
    int32_t canEditOwner;
    int32_t canRunAppSameTime;
    int32_t canRunTaskSameTime;
    int32_t canRunFromUI;
    int32_t canDeleteFromUI;
    int32_t canEditFromUI;
    char szApp[ZUVO_SCHED_TEXT_SIZE];     // web-interface application the task belongs to
    char szAppName[ZUVO_SCHED_TEXT_SIZE]; // its display name, kept as plain text
    char szAppArgs[ZUVO_SCHED_APP_ARGS_SIZE];
    char szAction[ZUVO_SCHED_TEXT_SIZE];
    char szCmd[ZUVO_SCHED_CMD_SIZE]; // shell command line of an ordinary task
} ZUVO_SCHED_TASK;

// One entry of an enumeration list; a list ends with {-1, NULL}.
typedef struct _tag_ZUVO_SCHED_ENUM {
    int32_t value;
    const char *szName;
} ZUVO_SCHED_ENUM;

// The state list (0 "disabled", 1 "enabled", 2 "NotExisted") and the type list (0 "once" ... 4 "yearly").
extern const ZUVO_SCHED_ENUM sched_task_state_enum[];
extern const ZUVO_SCHED_ENUM sched_task_type_enum[];

// One row of parm_table. The converters get the address of the row's field.
typedef struct _tag_ZUVO_SCHED_PARM {
    const char *szKey;
    int saved;                                               // 1 when the field is written to and read from stored text
    int required;                                            // 1 when reading stored text fails without the key
    const char *szDefault;                                   // text taken when the key is missing and not required
    size_t offField;                                         // offset of the field in ZUVO_SCHED_TASK
    size_t cbField;                                          // array size of a text field; 0 for a numeric one
    const ZUVO_SCHED_ENUM *pEnum;                            // the field's enumeration list, or NULL
    int (*fnToStr)(void *pField, char *szBuf, size_t cbBuf); // 0 / -1; NULL for text and enumeration rows
    int (*fnFromStr)(void *pField, const char *szText);      // 0 / -1; NULL for text and enumeration rows
    int (*fnCompare)(const void *pField1, const void *pField2); // negative, 0 or positive
} ZUVO_SCHED_PARM;

// The key table: one row per field (the row index is what sorting uses), ended by a row whose key is NULL.
extern const ZUVO_SCHED_PARM parm_table[];

// Converters of the numeric rows: exactly 32 bits are read or written through pField. The signed reader takes
// any text (what does not parse gives 0); the unsigned one stores what it read and fails (0x4000) when
// characters follow the number. Results beyond 32 bits are held at the 32-bit limits. 0; -1 with 0x0D00.
int ZUVOSchedConvIntToStr(void *private_data, char *str, size_t cbStr);
int ZUVOSchedConvStrToInt(void *private_data, const char *str);
int ZUVOSchedConvIntCompare(const void *pField1, const void *pField2);
int ZUVOSchedConvUIntToStr(void *private_data, char *str, size_t cbStr);
int ZUVOSchedConvStrToUInt(void *private_data, const char *str);
int ZUVOSchedConvUIntCompare(const void *pField1, const void *pField2);

// A new task with the defaults of an ordinary task; NULL on failure (0x0200 out of memory, else the code of
// ZUVOSchedTaskGetDefault).
ZUVO_SCHED_TASK *ZUVOSchedTaskAlloc(void);
// Releases one task (not the list behind its link). 0; -1 with 0x0D00 for NULL.
int ZUVOSchedTaskFree(ZUVO_SCHED_TASK *pTask);
// Fills pTask with the defaults of the backend its "backend" field names. 0; -1 (0x2000: no such backend).
int ZUVOSchedTaskGetDefault(ZUVO_SCHED_TASK *pTask);

#ifdef __cplusplus
}
#endif
