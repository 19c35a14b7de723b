// Stand-in tools at paths of the host's read-only /usr folders that the host does not have (for example
// "/usr/sbin/adsl-start"): the folder is replaced, for the rest of the test, by a writable folder of links
// to the host's files, into which the stand-in is put.
#pragma once

#include <string>

#include "tests/support/sandbox.h"

namespace zuvo::test {

// As InstallTool and InstallScriptTool, for a path of "/usr/bin" or "/usr/sbin" that need not exist.
void InstallHostDirTool(const std::string &path, const ToolAnswer &answer = {});
void InstallHostDirScriptTool(const std::string &path, const std::string &body);

} // namespace zuvo::test
