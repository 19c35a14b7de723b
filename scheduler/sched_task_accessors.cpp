// The typed setters and getters of ZUVO_SCHED_TASK, generated from the field lists below so that every accessor
// checks its arguments in the same order and with the same texts. Each returns 0, or -1 with 0x0D00.
#include <cstring>

#include "core/internal.h"
#include "zuvosched/zuvoschedgetter.h"
#include "zuvosched/zuvoschedsetter.h"

// Numbers: accessor name, field, type of the value in the interface (ids are long there, 32-bit in the record).
#define ZUVO_SCHED_NUMBERS(X)                                                                                          \
    X(Backend, backend, long)                                                                                          \
    X(ID, id, long)                                                                                                    \
    X(Owner, owner, unsigned int)                                                                                      \
    X(StartYear, startYear, unsigned int)                                                                              \
    X(StartMonth, startMonth, unsigned int)                                                                            \
    X(StartDay, startDay, unsigned int)                                                                                \
    X(RunHour, runHour, unsigned int)                                                                                  \
    X(RunMin, runMin, unsigned int)                                                                                    \
    X(RepeatHour, repeatHour, unsigned int)                                                                            \
    X(LastWorkHour, lastWorkHour, unsigned int)

// Flags, read and written as exactly 1 or 0.
#define ZUVO_SCHED_FLAGS(X)                                                                                            \
    X(Listable, listable)                                                                                              \
    X(CanEditName, canEditName)                                                                                        \
    X(CanEditOwner, canEditOwner)                                                                                      \
    X(SimpleEditForm, simpleEditForm)                                                                                  \
    X(CanRunAppSameTime, canRunAppSameTime)                                                                            \
    X(CanRunTaskSameTime, canRunTaskSameTime)                                                                          \
    X(CanRunFromUI, canRunFromUI)                                                                                      \
    X(CanDeleteFromUI, canDeleteFromUI)                                                                                \
    X(CanEditFromUI, canEditFromUI)

// Types, set without a value.
#define ZUVO_SCHED_TYPES(X)                                                                                            \
    X(Once, ZUVO_SCHED_TYPE_ONCE)                                                                                      \
    X(Daily, ZUVO_SCHED_TYPE_DAILY)                                                                                    \
    X(Weekly, ZUVO_SCHED_TYPE_WEEKLY)                                                                                  \
    X(Monthly, ZUVO_SCHED_TYPE_MONTHLY)                                                                                \
    X(Yearly, ZUVO_SCHED_TYPE_YEARLY)

// Texts with a setter and a getter; the next trigger time is computed, so it has only a getter.
#define ZUVO_SCHED_TEXTS(X)                                                                                            \
    X(Name, szName)                                                                                                    \
    X(EditDialog, szEditDialog)                                                                                        \
    X(EditForm, szEditForm)                                                                                            \
    X(App, szApp)                                                                                                      \
    X(AppName, szAppName)                                                                                              \
    X(AppArgs, szAppArgs)                                                                                              \
    X(Action, szAction)                                                                                                \
    X(Week, szWeek)                                                                                                    \
    X(Cmd, szCmd)

namespace {

// Copies src into dst of cb bytes, cut to cb - 1 characters.
void CopyCut(char *dst, size_t cb, const char *src)
{
    // cb must be at least 1, because cb - 1 is unsigned and would wrap to a huge length for 0. The
    // getters check cbBuf > 0 first, and the setters pass the size of the field. With cb 4 and the
    // text "daily", n is 3 and the result is "dai"; the cut is not reported, and the accessor
    // still returns 0.
    size_t n = strnlen(src, cb - 1);
    // Only the n characters are copied and the rest of dst is not cleared, so after a shorter text
    // the tail of the older one stays behind the new NUL. After ZUVOSchedTaskCmdSet a caller
    // therefore can't assume zero bytes behind the command, which is what the cmdZeroFrom bound of
    // TaskFromHash is about. The two buffers must not overlap, as memcpy requires.
    std::memcpy(dst, src, n);
    // n is at most cb - 1, so this stays inside dst even after a cut. For an empty src n is 0 and
    // this is the one byte written, which makes dst the empty text.
    dst[n] = '\0';
}

} // namespace

// A macro and not a function, because a failed check has to return -1 from the accessor it stands
// in. It relies on the parameter being called pTask.
#define CHECK_TASK_SET() ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1)
// The order matters when both pointers are NULL: the check of pVal comes first, so its text is the
// one reported. It expands to two statements and so needs a block of its own, not the
// single-statement body of an if.
#define CHECK_VAL_GET()                                                                                                \
    ZUVLC_CHECK_ARG_TEXT(pVal != nullptr, "((void *)0) != pVal", -1);                                                  \
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "NULL != pTask", -1)

// Builds one setter and one getter by pasting Name into the function names, so the row StartYear
// gives ZUVOSchedTaskStartYearSet and ZUVOSchedTaskStartYearGet. The cast takes its type from the
// field, so the setter follows a change of the record's declaration, while Type must keep matching
// the prototypes in the public headers. No range is enforced: a start month of 13 is stored and
// read back as 13.
#define NUMBER_ACCESSORS(Name, field, Type)                                                                            \
    int ZUVOSchedTask##Name##Set(ZUVO_SCHED_TASK *pTask, Type value)                                                   \
    {                                                                                                                  \
        CHECK_TASK_SET();                                                                                              \
        pTask->field = static_cast<decltype(pTask->field)>(value);                                                     \
        return 0;                                                                                                      \
    }                                                                                                                  \
    int ZUVOSchedTask##Name##Get(Type *pVal, const ZUVO_SCHED_TASK *pTask)                                             \
    {                                                                                                                  \
        CHECK_VAL_GET();                                                                                               \
        *pVal = pTask->field;                                                                                          \
        return 0;                                                                                                      \
    }
// Each row of the list becomes a pair of functions here, so the 10 numbers give 20 accessors. A
// search for a full accessor name does not find its definition; look for the row instead. The
// expansion is made of whole function definitions, so no semicolon follows. The flag, type and
// text lists further down are expanded in the same way, and a new field of these kinds needs a row
// there and prototypes in the headers.
ZUVO_SCHED_NUMBERS(NUMBER_ACCESSORS)

#define FLAG_ACCESSORS(Name, field)                                                                                    \
    int ZUVOSchedTask##Name##Set(ZUVO_SCHED_TASK *pTask, int value)                                                    \
    {                                                                                                                  \
        CHECK_TASK_SET();                                                                                              \
        pTask->field = value == 1 ? 1 : 0;                                                                             \
        return 0;                                                                                                      \
    }                                                                                                                  \
    int ZUVOSchedTask##Name##Get(int *pVal, const ZUVO_SCHED_TASK *pTask)                                              \
    {                                                                                                                  \
        CHECK_VAL_GET();                                                                                               \
        *pVal = pTask->field == 1 ? 1 : 0;                                                                             \
        return 0;                                                                                                      \
    }
ZUVO_SCHED_FLAGS(FLAG_ACCESSORS)

#define TYPE_ACCESSORS(Name, value)                                                                                    \
    int ZUVOSchedTaskType##Name##Set(ZUVO_SCHED_TASK *pTask)                                                           \
    {                                                                                                                  \
        CHECK_TASK_SET();                                                                                              \
        pTask->type = (value);                                                                                         \
        return 0;                                                                                                      \
    }                                                                                                                  \
    int ZUVOSchedTaskType##Name##Get(int *pVal, const ZUVO_SCHED_TASK *pTask)                                          \
    {                                                                                                                  \
        CHECK_VAL_GET();                                                                                               \
        *pVal = pTask->type == (value) ? 1 : 0;                                                                        \
        return 0;                                                                                                      \
    }
ZUVO_SCHED_TYPES(TYPE_ACCESSORS)

#define TEXT_GETTER(Name, field)                                                                                       \
    int ZUVOSchedTask##Name##Get(char *szBuf, size_t cbBuf, const ZUVO_SCHED_TASK *pTask)                              \
    {                                                                                                                  \
        ZUVLC_CHECK_ARG_TEXT(szBuf != nullptr, "((void *)0) != szBuf", -1);                                            \
        ZUVLC_CHECK_ARG_TEXT(cbBuf > 0, "0 < cbBuf", -1);                                                              \
        ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "NULL != pTask", -1);                                                   \
        CopyCut(szBuf, cbBuf, pTask->field);                                                                           \
        return 0;                                                                                                      \
    }
#define TEXT_ACCESSORS(Name, field)                                                                                    \
    int ZUVOSchedTask##Name##Set(ZUVO_SCHED_TASK *pTask, const char *szVal)                                            \
    {                                                                                                                  \
        ZUVLC_CHECK_ARG_TEXT(szVal != nullptr, "((void *)0) != szVal", -1);                                            \
        ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "NULL != pTask", -1);                                                   \
        CopyCut(pTask->field, sizeof pTask->field, szVal);                                                             \
        return 0;                                                                                                      \
    }                                                                                                                  \
    TEXT_GETTER(Name, field)
ZUVO_SCHED_TEXTS(TEXT_ACCESSORS)
TEXT_GETTER(NextTriggerTime, szNextTriggerTime)

int ZUVOSchedTaskEnabledSet(ZUVO_SCHED_TASK *pTask, int value)
{
    // Has to come before the store, which would otherwise write through a NULL pointer.
    CHECK_TASK_SET();
    // Exactly 1 enables; 0, 2 and -1 all disable, the same rule as in the flag setters. The old
    // state is not looked at, so a task marked ZUVO_SCHED_STATE_NOT_EXISTED also leaves here as
    // enabled or disabled.
    pTask->state = value == 1 ? ZUVO_SCHED_STATE_ENABLED : ZUVO_SCHED_STATE_DISABLED;
    // Tells that the state was stored, not which one: disabling a task returns 0 too.
    return 0;
}

// Written by hand because state is an enumeration with three values and not a 1 or 0 flag.
// Disabled and ZUVO_SCHED_STATE_NOT_EXISTED both give 0, so a caller that must tell them apart has
// to read the state field itself.
int ZUVOSchedTaskEnabledGet(int *pVal, const ZUVO_SCHED_TASK *pTask)
{
    // On failure the function returns before *pVal is written, so the caller's variable keeps its
    // former value and must not be used as an answer.
    CHECK_VAL_GET();
    *pVal = pTask->state == ZUVO_SCHED_STATE_ENABLED ? 1 : 0;
    // The answer is in *pVal and this is only the status. Code that tests the return value as if
    // it were the flag would take an enabled task for a disabled one.
    return 0;
}

// A task counts as new while its id is -1, which is also the default text of the "id" row in
// parm_table. There is no setter to match: ZUVOSchedTaskIDSet changes the answer, as any id other
// than -1, including 0, makes it 0.
int ZUVOSchedTaskNewGet(int *pVal, const ZUVO_SCHED_TASK *pTask)
{
    // The id is read from the record right after this, so the check of pTask has to stay ahead of
    // it.
    CHECK_VAL_GET();
    *pVal = pTask->id == -1 ? 1 : 0;
    // No backend is asked, so the answer rests on the record alone: a task given id 7 by hand
    // reads as not new even if none is stored under that id.
    return 0;
}
