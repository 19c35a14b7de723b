// The appliance's own configuration in a sandbox: "/etc.defaults/zuvoinfo.conf", "/etc/zuvoinfo.conf" and
// the appliance tool "/bin/get_key_value" that prints the value of one key of a key=value file.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zuvo::test {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// Writes the file as the appliance does: key="value" lines.
void WriteApplianceInfo(const std::string &path, const KeyValues &pairs);

// Installs the stand-in "/bin/get_key_value FILE KEY": prints the value of the first line of KEY in FILE
// without its quotes, followed by a newline, or nothing; its calls are recorded (ToolCalls).
void InstallGetKeyValueTool();

} // namespace zuvo::test
