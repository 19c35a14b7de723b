/*
 * Writes quoted key="value" files and installs a shell script that reads one value back out of
 * such a file.
 */
#include "tests/support/appliance_info.h"

#include "tests/support/sandbox.h"

namespace zuvo::test {

void WriteApplianceInfo(const std::string &path, const KeyValues &pairs)
{
    std::string text;
    for (const auto &p : pairs) {
        text += p.first + "=\"" + p.second + "\"\n";
    }
    WriteFile(path, text);
}

void InstallGetKeyValueTool()
{
    // Takes the first line starting with the key and strips one quote from each end; a missing key
    // exits with 1.
    InstallScriptTool("/bin/get_key_value", "line=$(grep -m 1 \"^$2=\" \"$1\") || exit 1\n"
                                            "value=${line#*=}\n"
                                            "value=${value#\\\"}\n"
                                            "printf '%s\\n' \"${value%\\\"}\"\n");
}

} // namespace zuvo::test
