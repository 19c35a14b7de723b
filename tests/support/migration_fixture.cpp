/*
 * Reads from the placeholders' source text which migration steps are still unbuilt, and filters
 * lists of step names against it. Nothing is cached: each filter call reads the source again.
 */
#include "tests/support/migration_fixture.h"

#include <algorithm>
#include <regex>
#include <sstream>

#include "tests/support/sandbox.h"

namespace zuvo::test {

std::vector<std::string> NotBuiltSteps()
{
    // The whole line must match, so a macro call that is indented or followed by a semicolon is
    // passed over.
    static const std::regex stub("^ZUVO_STEP_NOT_BUILT\\(([A-Za-z0-9]+)\\)$");
    std::string path = SourcePath("updater/libconfigupdate/steps_not_built.cpp");
    std::vector<std::string> names;
    std::istringstream source(ReadFile(path));
    for (std::string line; std::getline(source, line);) {
        std::smatch m;
        if (std::regex_match(line, m, stub)) {
            names.push_back(m[1]);
        }
    }
    return names;
}

std::vector<std::string> OnlyNotBuilt(const std::vector<std::string> &steps)
{
    std::vector<std::string> notBuilt = NotBuiltSteps();
    std::vector<std::string> kept;
    std::copy_if(steps.begin(), steps.end(), std::back_inserter(kept), [&](const std::string &s) {
        return std::find(notBuilt.begin(), notBuilt.end(), s) != notBuilt.end();
    });
    return kept;
}

} // namespace zuvo::test
