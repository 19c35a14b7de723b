// The automatic power on/off backend: power-on and power-off times kept as two lists of "/etc/power_sched.conf",
// shown as scheduled tasks whose ids encode their entries. Power-on times go to the power micro-controller,
// power-off times become crontab lines of the power-off program.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "zuvosched/sched_backend.h"
#include "zuvosched/sched_task.h"

#ifdef __cplusplus
extern "C" {
#endif

// Most entries one list holds.
#define ZUVO_AUTOPOWER_MAX_ENTRIES 100

// One entry of a list.
typedef struct _tag_ZUVO_AUTOPOWER_SCHED {
    uint8_t enabled; // 1 on, 0 off
    uint8_t mask;    // bit 0 Sunday ... bit 6 Saturday; 127 every day
    uint8_t hour;
    uint8_t minute;
} ZUVO_AUTOPOWER_SCHED;

// Reads the power-on (isOff 0) or power-off list, at most max entries. The number read; 0 when the file does
// not exist; -1 with 0x0900 (open failed), 0x0A00 (read failed) or no code (the list's header is missing).
int ZUVOAutoPowerConfGet(int isOff, int max, ZUVO_AUTOPOWER_SCHED *entries);
// Replaces one list and keeps the other. The number of entries written in both lists; -1 (the file unchanged).
int ZUVOAutoPowerConfSet(int isOff, int count, const ZUVO_AUTOPOWER_SCHED *entries);
// Writes one list with its header line to file. 0; -1 when a write failed.
int AutoPowerConfSectionWrite(FILE *file, int isOff, int count, const ZUVO_AUTOPOWER_SCHED *entries);

// 1 when id is the id of a power entry (its entry and kind through the pointers that are not NULL), else 0.
int zuvoautopower_id_decode(long id, ZUVO_AUTOPOWER_SCHED *pEntry, int *pIsOff);
int zuvoautopower_is_mine(long id);
// The entry of a task. 0; -1 with 0x0D00.
int zuvoautopower_task_to_psched(ZUVO_AUTOPOWER_SCHED *pSched, const ZUVO_SCHED_TASK *pTask);
// The fields of a task derived from an entry of the power-on (isOff 0) or power-off list. 0; -1 with 0x0D00.
int zuvoautopower_get_from_psched(ZUVO_SCHED_TASK *pTask, const ZUVO_AUTOPOWER_SCHED *psched, int isOff);
// Stores the task's entry under the kind of id, replacing the entry of id (or appending it); NULL removes the
// entry of id. 1 changed; 0 nothing to do (no power id, or no entry to remove); -1.
int zuvoautopower_save(long id, ZUVO_SCHED_TASK *pTask);

// The backend's operations.
int zuvoautopower_get_default(ZUVO_SCHED_TASK *pTask);
int zuvoautopower_list(ZUVO_SCHED_TASK **pTaskList, ZUVO_SCHED_TASK_FILTER filter);
int zuvoautopower_get_by_id(long id, ZUVO_SCHED_TASK *pTask);
int zuvoautopower_create(ZUVO_SCHED_TASK *pTask);
int zuvoautopower_edit(ZUVO_SCHED_TASK *pTask);
int zuvoautopower_delete(long id);
int zuvoautopower_sync(void);
int zuvoautopower_run(ZUVO_SCHED_TASK *pTask, int *pStatusCode, char *szComment, size_t cbComment);

// The power-on record of the BIOS device, in the processor's byte order.
typedef struct _tag_ZUVO_AUTOPOWER_HW_ENTRY {
    uint8_t minute;
    uint8_t hour;
    uint8_t mask; // bit 0 Sunday ... bit 6 Saturday
} ZUVO_AUTOPOWER_HW_ENTRY;
typedef struct _tag_ZUVO_AUTOPOWER_HW_SCHED {
    int32_t count;   // entries in use
    int32_t enabled; // 1 when power-on scheduling is on
    ZUVO_AUTOPOWER_HW_ENTRY entries[ZUVO_AUTOPOWER_MAX_ENTRIES];
} ZUVO_AUTOPOWER_HW_SCHED;

// Event codes of the power micro-controller that the power-on schedule sends.
#define ZUVO_HW_EVENT_POWER_ON_ENABLED 0x5700
#define ZUVO_HW_EVENT_POWER_ON_DISABLED 0x5701

// Hands the enabled power-on entries of the file to the power micro-controller and updates the standby
// setting. 0; -1.
int ZUVOAutoPowerOnSet(void);
// Converts the record's entries from local time to UTC, sets it on the hardware and sends the matching event.
// 0; -1 (0x0D00 for NULL).
int ZUVOAutoPowerOnHWSet(const ZUVO_AUTOPOWER_HW_SCHED *pHwSched);
// Decides whether the low-power standby (EuP) may be on: off while wake-on-LAN or scheduled power-on need the
// hardware awake. 0; -1 with 0x0900 or 0x2A00.
int ZUVOEupStatusModify(void);
// Sets (enable non-zero) or clears the EuP bits of the SuperIO chip. 0; -1.
int ZUVOSuperIOEupControl(int enable);
// The number of LAN ports of the appliance (at least 1 unless the settings say 0 or less).
int ZUVOLanPortNumGet(void);
// Sends an event to the power micro-controller: as command bytes on the serial line when the model has one,
// else through the BIOS device. The serial path: 0 or -1; the device path: its request's result (-1 when the
// device cannot be opened).
int ZUVOHWEventSend(int code, int len, const char *szText);
// Sets the serial line of descriptor fd to 9600 baud, 8 data bits, no parity, raw input. 0; -1 for fd < 0.
int UART2Setup(int fd);
// 1 when the model talks to its micro-controller over the serial line, else 0 (read once per process).
int UART2Supported(void);

#ifdef __cplusplus
}
#endif
