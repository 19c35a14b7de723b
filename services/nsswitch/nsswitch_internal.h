// Shared internals of the name-service switch: the databases whose lines name the directory services.
#pragma once

namespace zuvo::services::nsswitch {

// Sets the three account databases to one service order: drops szSecond, applies flag to szFirst and, for
// flag 1, adds szSecond again behind it. 0; -1 at the first failing change (earlier changes stay).
inline int SetOrder(const char *szFirst, const char *szSecond, int flag, int (*set)(const char *, const char *, int))
{
    static const char *const kDatabases[] = {"passwd", "shadow", "group"};
    for (const char *db : kDatabases) {
        if (set(db, szSecond, 0) != 0) {
            return -1;
        }
    }
    for (const char *db : kDatabases) {
        if (set(db, szFirst, flag) != 0) {
            return -1;
        }
    }
    if (flag == 1) {
        for (const char *db : kDatabases) {
            if (set(db, szSecond, 1) != 0) {
                return -1;
            }
        }
    }
    return 0;
}

} // namespace zuvo::services::nsswitch
