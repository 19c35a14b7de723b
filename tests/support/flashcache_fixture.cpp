#include "tests/support/flashcache_fixture.h"

#include <cstdlib>
#include <sstream>

#include "tests/support/sandbox.h"

namespace zuvo::test {

namespace {

constexpr const char kDir[] = "/.standin/flashcache/";

// Splits at each tab and keeps empty fields, so columns stay in place: "a", tab, tab, "b" gives
// "a", "" and "b". Even an empty line gives one field, which is why callers may read the first
// field unchecked.
std::vector<std::string> Fields(const std::string &line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::vector<std::vector<std::string>> Lines(const std::string &name)
{
    std::vector<std::vector<std::string>> lines;
    std::string path = kDir + name;
    if (!Exists(path)) {
        return lines;
    }
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(Fields(line));
        }
    }
    return lines;
}

// Runs after the split at tabs, so an escaped tab inside an argument becomes a real tab without
// making a new column. A backslash at the very end has nothing to escape and is kept.
std::string Unescaped(const std::string &field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        char c = field[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

} // namespace

void InstallFlashCacheLibrary(bool empty)
{
    const char *name = empty ? "tests/libzuvoflashcache_empty_standin.so" : "tests/libzuvoflashcache_standin.so";
    RemoveTree("/lib/libzuvoflashcache.so");
    WriteFile("/lib/libzuvoflashcache.so", ReadFile(BuiltProgram(name)), 0755);
    MakeDirs(kDir);
}

void SetFlashCacheSetting(const std::string &name, const std::string &value)
{
    WriteFile(kDir + name, value);
}

void SetFlashCacheConfig(const std::vector<FlashCacheEntry> &entries)
{
    std::string text;
    for (const FlashCacheEntry &e : entries) {
        // Twelve columns in the order FlashCacheConfig reads them: five strings, the mode, three
        // create words, the name, the disks and the health. Text is written unescaped, so no
        // string may hold a tab or a newline.
        text += e.ssdUUID + "\t" + e.cacheDev + "\t" + e.raidUUID + "\t" + e.cachedDev + "\t" + e.refPath + "\t" +
                std::to_string(e.mode);
        for (unsigned w : e.create) {
            text += "\t";
            text += std::to_string(w);
        }
        text += "\t" + e.name + "\t" + e.disks + "\t" + std::to_string(e.health) + "\n";
    }
    WriteFile(kDir + std::string("config"), text);
}

std::vector<FlashCacheEntry> FlashCacheConfig()
{
    std::vector<FlashCacheEntry> entries;
    for (auto f : Lines("config")) {
        // Pads a short line with empty fields, so the fixed indexes below stay in range; an absent
        // number then reads as 0. Fields past the twelfth are dropped.
        f.resize(12);
        FlashCacheEntry e;
        e.ssdUUID = f[0];
        e.cacheDev = f[1];
        e.raidUUID = f[2];
        e.cachedDev = f[3];
        e.refPath = f[4];
        e.mode = std::atoi(f[5].c_str());
        for (int i = 0; i < 3; ++i) {
            // Base 0 also takes prefixed numbers: "0x10" reads as 16 and "010" as 8. The plain
            // decimals of SetFlashCacheConfig come back unchanged.
            e.create[i] = static_cast<unsigned>(std::strtoul(f[6 + i].c_str(), nullptr, 0));
        }
        e.name = f[9];
        e.disks = f[10];
        e.health = std::atoi(f[11].c_str());
        entries.push_back(e);
    }
    return entries;
}

void SetFlashCacheStats(const std::vector<FlashCacheStat> &stats)
{
    std::string text;
    for (const FlashCacheStat &s : stats) {
        text += s.key + "\t" + s.ssdSpacePath + "\t" + s.cacheDev + "\t" + std::to_string(s.mode) + "\n";
    }
    WriteFile(kDir + std::string("stats"), text);
}

std::vector<FlashCacheCall> FlashCacheCalls()
{
    std::vector<FlashCacheCall> calls;
    for (const auto &f : Lines("calls")) {
        FlashCacheCall call;
        call.symbol = f[0];
        // The symbol is taken raw; only the arguments after it are unescaped.
        for (size_t i = 1; i < f.size(); ++i) {
            call.args.push_back(Unescaped(f[i]));
        }
        calls.push_back(call);
    }
    return calls;
}

std::vector<std::string> FlashCacheSymbols()
{
    std::vector<std::string> symbols;
    for (const FlashCacheCall &c : FlashCacheCalls()) {
        symbols.push_back(c.symbol);
    }
    return symbols;
}

void ClearFlashCacheCalls()
{
    RemoveTree(kDir + std::string("calls"));
}

} // namespace zuvo::test
