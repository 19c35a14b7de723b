// Reads of a key, a line and a section value from 10,000-line files, each beside its floor: a plain in-process
// reader of the same file (getline into one buffer, the same matching rules, no copy of a line); and setting
// one key, beside grep and sed -i doing the same on the same file. A set reads the file once and writes it
// once (one temporary file, one rename).
#include <benchmark/benchmark.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

#include "bench/floor_ratio.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

namespace {

constexpr int kLines = 10000;
constexpr int kSections = 100;

// A private folder per run: the functions take the paths they are given.
std::string BenchPath(const char *name)
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/zuvo-bench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            std::abort();
        }
        dir = tmpl;
    }
    return dir + "/" + name;
}

// key0=value0 ... key9999=value9999.
std::string BenchFile()
{
    std::string path = BenchPath("settings.conf");
    FILE *fp = std::fopen(path.c_str(), "w");
    for (int i = 0; i < kLines; ++i) {
        std::fprintf(fp, "key%d=value%d\n", i, i);
    }
    std::fclose(fp);
    return path;
}

// 100 sections [section0] ... [section99] of 99 keys each, or one section [global] of 9,999 keys; the keys
// are numbered through the file.
std::string SectionFile(bool oneSection)
{
    std::string path = BenchPath(oneSection ? "one.conf" : "sections.conf");
    FILE *fp = std::fopen(path.c_str(), "w");
    int perSection = oneSection ? kLines : kLines / kSections;
    int key = 0;
    for (int line = 0; line < kLines; ++line) {
        if (line % perSection == 0) {
            std::fprintf(fp, oneSection ? "[global]\n" : "[section%d]\n", line / perSection);
        } else {
            std::fprintf(fp, "key%d=value%d\n", key, key);
            ++key;
        }
    }
    std::fclose(fp);
    return path;
}

// The floor: what any reader of these files must do (kept out of line, so that a profile shows it apart).
namespace floor {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Blanks off both ends, then one pair of enclosing double quotes.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        s = s.substr(1, s.size() - 2);
    }
    return s;
}

bool IsComment(std::string_view line)
{
    return !line.empty() && (line[0] == '#' || line[0] == ';');
}

// Calls onLine for every line, read with getline into one buffer, until it returns false.
template <typename OnLine> void EachLine(const char *path, OnLine &&onLine)
{
    FILE *fp = std::fopen(path, "r");
    if (fp == nullptr) {
        std::abort();
    }
    char *buf = nullptr;
    size_t cb = 0;
    ssize_t n;
    while ((n = getline(&buf, &cb, fp)) >= 0 && onLine(std::string_view(buf, static_cast<size_t>(n)))) {
    }
    std::free(buf);
    std::fclose(fp);
}

void CopyOut(std::string_view text, char *buf, size_t cbBuf)
{
    if (text.size() < cbBuf) {
        std::memcpy(buf, text.data(), text.size());
        buf[text.size()] = '\0';
    }
}

// '[', name, ']' and then only white space.
bool IsHeaderOf(std::string_view line, std::string_view name)
{
    if (line.size() < name.size() + 2 || line[0] != '[' || line.substr(1, name.size()) != name ||
        line[name.size() + 1] != ']') {
        return false;
    }
    for (char c : line.substr(name.size() + 2)) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The first key line of key: its key is the first non-empty piece of the line split at '=', trimmed; its
// value what follows the '=' after the key, up to the newline, trimmed.
[[gnu::noinline]] int GetKeyValue(const char *path, std::string_view key, char *buf, size_t cbBuf)
{
    int result = 0;
    EachLine(path, [&](std::string_view line) {
        if (IsComment(line)) {
            return true;
        }
        size_t begin = line.find_first_not_of('=');
        size_t equals = line.find('=', begin == std::string_view::npos ? line.size() : begin);
        std::string_view piece = begin == std::string_view::npos ? std::string_view() : line.substr(begin);
        if (Trim(piece.substr(0, equals == std::string_view::npos ? piece.size() : equals - begin)) != key) {
            return true;
        }
        if (equals != std::string_view::npos) {
            std::string_view rest = line.substr(equals + 1);
            rest = rest.substr(0, rest.find('\n'));
            if (!rest.empty()) {
                std::string_view value = Trim(rest);
                CopyOut(value, buf, cbBuf);
                result = static_cast<int>(value.size()) + 1;
            }
        }
        return false;
    });
    return result;
}

// The first line that is not a comment and holds pattern, without its newline.
[[gnu::noinline]] int GetLine(const char *path, std::string_view pattern, char *buf, size_t cbBuf)
{
    int result = 0;
    EachLine(path, [&](std::string_view line) {
        if (IsComment(line) || line.find(pattern) == std::string_view::npos) {
            return true;
        }
        if (!line.empty() && line.back() == '\n') {
            line.remove_suffix(1);
        }
        CopyOut(line, buf, cbBuf);
        result = static_cast<int>(line.size()) + 1;
        return false;
    });
    return result;
}

// The value of key in the first section of that name: the body ends at a line that starts with '['; a pair
// splits at the first '=' with a non-empty trimmed key; a later line of the key wins. -2 when the section has
// no pairs, -1 when it lacks the key.
[[gnu::noinline]] int GetSectionValue(const char *path, std::string_view section, std::string_view key, char *buf,
                                      size_t cbBuf)
{
    bool inSection = false;
    bool anyPair = false;
    bool found = false;
    std::string value;
    EachLine(path, [&](std::string_view line) {
        if (!inSection) {
            inSection = IsHeaderOf(line, section);
            return true;
        }
        if (!line.empty() && line[0] == '[') {
            return false;
        }
        size_t equals = line.find('=');
        if (IsComment(line) || equals == std::string_view::npos) {
            return true;
        }
        std::string_view k = Trim(line.substr(0, equals));
        if (k.empty()) {
            return true;
        }
        anyPair = true;
        if (k == key) {
            value.assign(Trim(line.substr(equals + 1)));
            found = true;
        }
        return true;
    });
    if (!anyPair) {
        return -2;
    }
    if (!found) {
        return -1;
    }
    CopyOut(value, buf, cbBuf);
    return 0;
}

} // namespace floor

std::string Answer(int result, const char *buf)
{
    return std::to_string(result) + ":" + (result > 0 || result == 0 ? buf : "");
}

void BM_FileGetKeyValue(benchmark::State &state, const char *key)
{
    std::string file = BenchFile();
    char ours[64] = "";
    char bare[64] = "";
    zuvo::bench::RunBesideFloor(
        state, [&] { return Answer(ZUVLCFileGetKeyValue(file.c_str(), key, ours, sizeof ours, 0), ours); },
        [&] { return Answer(floor::GetKeyValue(file.c_str(), key, bare, sizeof bare), bare); });
}

void BM_FileGetLine(benchmark::State &state, const char *pattern)
{
    std::string file = BenchFile();
    char ours[64] = "";
    char bare[64] = "";
    zuvo::bench::RunBesideFloor(
        state, [&] { return Answer(ZUVLCFileGetLine(file.c_str(), pattern, ours, sizeof ours, 0), ours); },
        [&] { return Answer(floor::GetLine(file.c_str(), pattern, bare, sizeof bare), bare); });
}

void BM_FileGetSectionValue(benchmark::State &state, bool oneSection, const char *section, const char *key)
{
    std::string file = SectionFile(oneSection);
    char ours[64] = "";
    char bare[64] = "";
    zuvo::bench::RunBesideFloor(
        state,
        [&] {
            int rc = ZUVLCFileGetSectionValue(file.c_str(), section, key, ours, sizeof ours);
            return Answer(rc == 0 ? 0 : ZUVLCErrGet() == ZUVLC_ERR_SECTION_NOT_FOUND ? -2 : -1, ours);
        },
        [&] { return Answer(floor::GetSectionValue(file.c_str(), section, key, bare, sizeof bare), bare); });
}

void RunShell(const std::string &command)
{
    if (std::system(command.c_str()) != 0) {
        std::abort();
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
        std::string value = "x";
        value += std::to_string(++n);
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

} // namespace

BENCHMARK_CAPTURE(BM_FileGetKeyValue, first, "key0")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FileGetKeyValue, last, "key9999")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FileGetKeyValue, missing, "nokey")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FileGetLine, last, "key9999=")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FileGetSectionValue, last_of_100_sections, false, "section99", "key9899")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FileGetSectionValue, last_of_one_section, true, "global", "key9998")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrepKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileSetKeyValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SedInPlace)->Unit(benchmark::kMicrosecond);
