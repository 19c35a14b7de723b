// Helpers for the tests of the configuration migration while its steps are being built.
#pragma once

#include <string>
#include <vector>

namespace zuvo::test {

// The steps whose body is still the failing placeholder (each logs "[<step>] is not built yet" and fails),
// read from the placeholders' source, so that tests of the tables' order hold as steps get their bodies.
std::vector<std::string> NotBuiltSteps();

// Of steps, in order, those that are not built yet.
std::vector<std::string> OnlyNotBuilt(const std::vector<std::string> &steps);

} // namespace zuvo::test
