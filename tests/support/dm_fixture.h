// Fixture helpers for device-mapper targets: "/sbin/dmsetup" of the LVM stand-in, recorded with its standard
// input (the table of "create" and "reload"), and its fault plan.
#pragma once

#include <string>

namespace zuvo::test {

// Puts the LVM tools in place (InstallLvmTools), then a "/sbin/dmsetup" whose calls ToolCalls shows with
// the table each was given on standard input.
void InstallDmsetup();
// Makes a dmsetup call fail with status 1: "create" for every create, "create vol2-origin" for one target.
void FailDmsetup(const std::string &call);
// The live table of a target the stand-in made, "" when there is none.
std::string DmTable(const std::string &name);

}  // namespace zuvo::test
