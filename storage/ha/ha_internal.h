// The process-wide state of the HA library gateway (one process, one thread).
#pragma once

#include "zuvostorage/ha.h"

extern "C" {
// References to the loaded library; 0 when unloaded.
extern int gHADLHandleRef;
// The dlopen handle, NULL when unloaded.
extern void *gHADLHandle;
}

namespace zuvo::storage::detail {

inline constexpr const char kHALibrary[] = "/usr/zuvo/zuvoha/lib/libzuvoha.so";

// The raised priority of a storage web handler around its HA calls, and its restoration.
struct HAPriorityRaise {
    bool raised = false;
    int nice = 0;
    int ioPrio = 0;
};
void HAPriorityRaiseBegin(HAPriorityRaise &raise);
void HAPriorityRaiseEnd(const HAPriorityRaise &raise);

// Calls the library's function symbol with args, holding a reference on the library (and, in a storage web
// handler, the raised priority) only for the call. Returns its result, or failed when the library, its
// environment or the symbol is missing.
template <typename Result, typename... Args> Result HACall(const char *symbol, Result failed, Args... args)
{
    HAPriorityRaise raise;
    HAPriorityRaiseBegin(raise);
    void *fp = nullptr;
    int rc = ZUVOHADlGetFP(symbol, &fp);
    if (rc != 0 || fp == nullptr) {
        if (rc == 0) {
            ZUVOHADlClose();
        }
        HAPriorityRaiseEnd(raise);
        return failed;
    }
    Result result = reinterpret_cast<Result (*)(Args...)>(fp)(args...);
    ZUVOHADlClose();
    HAPriorityRaiseEnd(raise);
    return result;
}

} // namespace zuvo::storage::detail
