// The process-wide state of the HA library gateway (one process, one thread).
#pragma once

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

}  // namespace zuvo::storage::detail
