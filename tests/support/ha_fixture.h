// The cluster's HA library in the sandbox appliance: the stand-in library at its path, the settings it answers
// from and the records it keeps (see zuvoha_standin.cpp).
#pragma once

#include <string>
#include <vector>

namespace zuvo::test {

enum class HALibraryKind {
    Full,     // every function the system calls
    InitOnly, // only HAEnvPathInit
    Empty,    // no function at all
};

// Places the library at "/usr/zuvo/zuvoha/lib/libzuvoha.so" and marks HA as running ("/tmp/.ha.running").
void InstallHALibrary(HALibraryKind kind = HALibraryKind::Full);
// A setting of the library under "/.standin/ha/" ("role", "result.HALogMessageSend", ...), and its removal.
void SetHASetting(const std::string &name, const std::string &value);
void RemoveHASetting(const std::string &name);

// One call the library received, with the caller's priority pair at that moment.
struct HALibraryCall {
    int nice = 0;
    int ioPrio = 0;
    std::string symbol;
    std::vector<std::string> args;
};
std::vector<HALibraryCall> HALibraryCalls();
// The symbols of the calls, in order.
std::vector<std::string> HALibrarySymbols();
// "load" and "unload", one per mapping and unmapping of the library.
std::vector<std::string> HALibraryLifecycle();
// The records written into the cluster's log database: category, level, user and text.
std::vector<std::vector<std::string>> HALogDatabase();

} // namespace zuvo::test
