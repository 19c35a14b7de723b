#include "tests/support/ha_fixture.h"

#include <cstdlib>
#include <sstream>

#include "tests/support/sandbox.h"

namespace zuvo::test {

namespace {

constexpr const char kSettings[] = "/.standin/ha/";

// Backslash-t and backslash-n become a tab and a newline; before any other character the backslash
// is just dropped, so a doubled one gives one. A lone backslash at the end stays.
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

// Every record has at least one field, since the rest of a line after its last tab is added even
// when empty. An empty line therefore gives a record of one empty field, and a missing file gives
// no record.
std::vector<std::vector<std::string>> Records(const std::string &name)
{
    std::string path = kSettings + name;
    std::vector<std::vector<std::string>> records;
    if (!Exists(path)) {
        return records;
    }
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            // Splitting comes before unescaping; the other way round, a tab within a field would
            // be taken for a separator.
            fields.push_back(Unescaped(line.substr(start, tab - start)));
        }
        fields.push_back(Unescaped(line.substr(start)));
        records.push_back(std::move(fields));
    }
    return records;
}

} // namespace

void InstallHALibrary(HALibraryKind kind)
{
    const char *name = kind == HALibraryKind::Full       ? "tests/libzuvoha_standin.so"
                       : kind == HALibraryKind::InitOnly ? "tests/libzuvoha_initonly_standin.so"
                                                         : "tests/libzuvoha_empty_standin.so";
    // A new file, never the old one rewritten in place: a library still mapped would change under its user.
    RemoveTree("/usr/zuvo/zuvoha/lib/libzuvoha.so");
    WriteFile("/usr/zuvo/zuvoha/lib/libzuvoha.so", ReadFile(BuiltProgram(name)), 0755);
    WriteFile("/tmp/.ha.running", "");
    MakeDirs(kSettings);
}

void SetHASetting(const std::string &name, const std::string &value)
{
    WriteFile(kSettings + name, value);
}

void RemoveHASetting(const std::string &name)
{
    RemoveTree(kSettings + name);
}

std::vector<HALibraryCall> HALibraryCalls()
{
    std::vector<HALibraryCall> calls;
    for (auto &fields : Records("calls")) {
        // A call line starts with the nice value, the I/O priority and the symbol. Shorter lines
        // are passed over, which keeps the start of the argument range below within the record;
        // exactly three fields mean a call without arguments.
        if (fields.size() < 3) {
            continue;
        }
        HALibraryCall call;
        call.nice = std::atoi(fields[0].c_str());
        call.ioPrio = std::atoi(fields[1].c_str());
        call.symbol = fields[2];
        call.args.assign(fields.begin() + 3, fields.end());
        calls.push_back(std::move(call));
    }
    return calls;
}

std::vector<std::string> HALibrarySymbols()
{
    std::vector<std::string> symbols;
    for (const HALibraryCall &call : HALibraryCalls()) {
        symbols.push_back(call.symbol);
    }
    return symbols;
}

std::vector<std::string> HALibraryLifecycle()
{
    std::vector<std::string> events;
    for (auto &fields : Records("lifecycle")) {
        events.push_back(fields[0]);
    }
    return events;
}

std::vector<std::vector<std::string>> HALogDatabase()
{
    return Records("logdb");
}

} // namespace zuvo::test
