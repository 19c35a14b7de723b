// The key table of ZUVO_SCHED_TASK and the two enumeration lists. The row order is the row index that sorting
// takes and the order in which stored text is read and written, so rows are only ever added at the end.
#include <cstddef>
#include <cstring>

#include "zuvosched/sched_task.h"

// Describes the fields of a task record as data, so that code can reach a field by row index
// instead of by name. Four macros build the rows of parm_table, one per kind of field, and the two
// enumeration lists pair numbers with their names. ZUVOSchedTaskCompare, for one, adds a row's
// offset to both task pointers and calls that row's compare. The three arrays end in a row with a
// null name or key, and that null stops a walk over them.
const ZUVO_SCHED_ENUM sched_task_state_enum[] = {
    {ZUVO_SCHED_STATE_DISABLED, "disabled"},
    {ZUVO_SCHED_STATE_ENABLED, "enabled"},
    {ZUVO_SCHED_STATE_NOT_EXISTED, "NotExisted"},
    {-1, nullptr},
};

// ZUVOSchedEnumNameToValue stops at the null name, not at the -1 beside it, so a new type must go
// before that row. It matches case: "Weekly" is not found.
const ZUVO_SCHED_ENUM sched_task_type_enum[] = {
    {ZUVO_SCHED_TYPE_ONCE, "once"},       {ZUVO_SCHED_TYPE_DAILY, "daily"},   {ZUVO_SCHED_TYPE_WEEKLY, "weekly"},
    {ZUVO_SCHED_TYPE_MONTHLY, "monthly"}, {ZUVO_SCHED_TYPE_YEARLY, "yearly"}, {-1, nullptr},
};

namespace {

// The arguments point at the character array inside the record, not at a pointer to text, so one
// cast is enough. Both texts must end in a NUL.
int TextCompare(const void *pField1, const void *pField2)
{
    return std::strcmp(static_cast<const char *>(pField1), static_cast<const char *>(pField2));
}

// Only the field's address reaches the convert and compare functions, so the field must really be
// a signed integer of the width they expect.
#define SIGNED(key, saved, required, dflt, field)                                                                      \
    {                                                                                                                  \
        key, saved, required, dflt, offsetof(ZUVO_SCHED_TASK, field), 0, nullptr, ZUVOSchedConvIntToStr,               \
            ZUVOSchedConvStrToInt, ZUVOSchedConvIntCompare                                                             \
    }
// A separate kind because the same bits order differently: 4294967295 is above 0 here, but would
// be -1 as a signed number.
#define UNSIGNED(key, required, dflt, field)                                                                           \
    {                                                                                                                  \
        key, 1, required, dflt, offsetof(ZUVO_SCHED_TASK, field), 0, nullptr, ZUVOSchedConvUIntToStr,                  \
            ZUVOSchedConvStrToUInt, ZUVOSchedConvUIntCompare                                                           \
    }
// The size comes from the field itself and follows its declaration. Both converters are null,
// since the field already holds text.
#define TEXT(key, saved, required, dflt, field)                                                                        \
    {                                                                                                                  \
        key, saved, required, dflt, offsetof(ZUVO_SCHED_TASK, field), sizeof(ZUVO_SCHED_TASK::field), nullptr,         \
            nullptr, nullptr, TextCompare                                                                              \
    }
// Compared by number, so the order follows the constants and not the names.
#define ENUMERATION(key, dflt, field, list)                                                                            \
    {                                                                                                                  \
        key, 1, 1, dflt, offsetof(ZUVO_SCHED_TASK, field), 0, list, nullptr, nullptr, ZUVOSchedConvIntCompare          \
    }

} // namespace

// There are 31 rows, index 0 ("id") to 30 ("type"), so ParmRowCount gives 31 and
// ZUVOSchedTaskCompare refuses index 31.
const ZUVO_SCHED_PARM parm_table[] = {
    SIGNED("id", 1, 1, "-1", id),
    SIGNED("backend", 0, 0, "-1", backend),
    SIGNED("can edit owner", 1, 0, "1", canEditOwner),
    SIGNED("can edit name", 1, 0, "1", canEditName),
    SIGNED("listable", 1, 0, "1", listable),
    SIGNED("can run from ui", 1, 0, "1", canRunFromUI),
    SIGNED("can delete from ui", 1, 0, "1", canDeleteFromUI),
    SIGNED("can edit from ui", 1, 0, "1", canEditFromUI),
    SIGNED("can run app same time", 1, 0, "1", canRunAppSameTime),
    SIGNED("can run task same time", 1, 0, "0", canRunTaskSameTime),
    SIGNED("simple edit form", 1, 0, "0", simpleEditForm),
    UNSIGNED("owner", 0, "0", owner),
    UNSIGNED("start year", 0, "2012", startYear),
    UNSIGNED("start month", 0, "1", startMonth),
    UNSIGNED("start day", 0, "1", startDay),
    UNSIGNED("run hour", 1, "0", runHour),
    UNSIGNED("run min", 1, "0", runMin),
    UNSIGNED("repeat hour", 0, "0", repeatHour),
    UNSIGNED("last work hour", 0, "0", lastWorkHour),
    TEXT("name", 1, 1, "", szName),
    TEXT("edit form", 1, 0, "", szEditForm),
    TEXT("edit dialog", 1, 0, "ZUVO.VKT.TaskScheduler.EditDialog", szEditDialog),
    TEXT("app", 1, 1, "", szApp),
    TEXT("app name", 1, 1, "", szAppName),
    TEXT("app args", 1, 0, "", szAppArgs),
    TEXT("action", 1, 1, "", szAction),
    TEXT("week", 1, 0, "1111111", szWeek),
    TEXT("cmd", 1, 1, "", szCmd),
    TEXT("next trigger time", 0, 0, "", szNextTriggerTime),
    ENUMERATION("state", "enabled", state, sched_task_state_enum),
    ENUMERATION("type", "daily", type, sched_task_type_enum),
    {nullptr, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
};
