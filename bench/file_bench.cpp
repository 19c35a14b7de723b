// Reading one key from, and setting one key in, a 10,000-line key=value file, beside grep and sed -i doing
// the same on the same file. A set reads the file once and writes it once (one temporary file, one rename).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "zuvocore/file.h"

namespace {

constexpr int kLines = 10000;

// A private folder per run: the functions take the paths they are given.
std::string BenchFile()
{
    static std::string path;
    if (path.empty()) {
        char dir[] = "/tmp/zuvo-bench-XXXXXX";
        if (mkdtemp(dir) == nullptr) {
            std::abort();
        }
        path = std::string(dir) + "/settings.conf";
    }
    FILE *fp = std::fopen(path.c_str(), "w");
    for (int i = 0; i < kLines; ++i) {
        std::fprintf(fp, "key%d=value%d\n", i, i);
    }
    std::fclose(fp);
    return path;
}

void RunShell(const std::string &command)
{
    if (std::system(command.c_str()) != 0) {
        std::abort();
    }
}

void BM_FileGetKeyValue(benchmark::State &state)
{
    std::string file = BenchFile();
    char value[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZUVLCFileGetKeyValue(file.c_str(), "key9999", value, sizeof value, 0));
    }
}

void BM_GrepKey(benchmark::State &state)
{
    std::string command = "grep '^key9999=' " + BenchFile() + " > /dev/null";
    for (auto _ : state) {
        RunShell(command);
    }
}

void BM_FileSetKeyValue(benchmark::State &state)
{
    std::string file = BenchFile();
    int n = 0;
    for (auto _ : state) {
        std::string value = "x" + std::to_string(++n);
        benchmark::DoNotOptimize(ZUVLCFileSetKeyValue(file.c_str(), "key5000", value.c_str(), nullptr));
    }
}

void BM_SedInPlace(benchmark::State &state)
{
    std::string command = "sed -i 's/^key5000=.*/key5000=x/' " + BenchFile();
    for (auto _ : state) {
        RunShell(command);
    }
}

}  // namespace

BENCHMARK(BM_FileGetKeyValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrepKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileSetKeyValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SedInPlace)->Unit(benchmark::kMicrosecond);
