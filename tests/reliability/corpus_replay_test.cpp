// Every committed fuzz input (the seeds and each input that once crashed a target) runs through its target
// again, so that a parser fault found by fuzzing stays mended. A crash, a sanitizer report or a leak fails the
// case; the targets judge nothing else.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "tests/support/sandbox.h"

using namespace zuvo::test;

namespace zuvo::fuzz {
void PrintTo(const NamedTarget &t, std::ostream *os)
{
    *os << t.name;
}
} // namespace zuvo::fuzz

namespace {

class CorpusReplay : public testing::TestWithParam<zuvo::fuzz::NamedTarget> {};

TEST_P(CorpusReplay, EveryInputRunsThroughItsTarget)
{
    std::string dir = SourcePath(std::string("fuzz/corpus/") + GetParam().name);
    std::vector<std::string> inputs = ListDir(dir);
    ASSERT_FALSE(inputs.empty()) << "no corpus in " << dir;
    for (const std::string &name : inputs) {
        SCOPED_TRACE(name);
        std::string data = ReadFile(dir + "/" + name);
        // An input of exactly its size on the heap, as the fuzzer hands it over, so that a read past its end
        // is caught.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[data.size() + (data.empty() ? 1 : 0)]);
        std::copy(data.begin(), data.end(), copy.get());
        EXPECT_EQ(GetParam().run(copy.get(), data.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, testing::ValuesIn(zuvo::fuzz::kTargets),
                         [](const testing::TestParamInfo<zuvo::fuzz::NamedTarget> &i) {
                             std::string name;
                             bool up = true;
                             for (const char *p = i.param.name; *p != '\0'; ++p) {
                                 if (*p == '_') {
                                     up = true;
                                 } else {
                                     name += up ? static_cast<char>(*p - 'a' + 'A') : *p;
                                     up = false;
                                 }
                             }
                             return name;
                         });

} // namespace
