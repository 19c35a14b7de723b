/*
 * Keeps the chip of each host as small text files in a directory of its own: its key=value state,
 * the log of written values, a refusal limit and an answer. AddEBoxChip prepares the platform, the
 * SCSI host and the state; the other functions then read or change one of these files, so nothing
 * is held in memory between calls. Numbers in the state are hexadecimal without a prefix, while
 * the refusal limit is decimal.
 */
#include "tests/support/ebox_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/bios.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"

namespace zuvo::test {

namespace {

std::string StateDir(unsigned host)
{
    return "/.standin/ebox/host" + std::to_string(host);
}

// Splits each line at its first '=', so a value may itself hold one. Lines without '=' are
// skipped, and of two lines with the same key the later wins.
std::map<std::string, std::string> ReadState(unsigned host)
{
    std::map<std::string, std::string> state;
    std::istringstream in(ReadFile(StateDir(host) + "/chip"));
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
            state[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return state;
}

// Writes the whole map, so a caller that changes one key must start from ReadState to keep the
// others.
void WriteState(unsigned host, const std::map<std::string, std::string> &state)
{
    std::string text;
    for (const auto &[key, value] : state) {
        text += key + "=" + value + "\n";
    }
    WriteFile(StateDir(host) + "/chip", text);
}

std::string Hex(unsigned value)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%x", value);
    return buf;
}

}  // namespace

void AddEBoxChip(unsigned host, const EBoxChip &chip)
{
    AddBiosDevice();
    SetBiosAnswer(platform::kBiosEboxSupport, 1);
    AddScsiHost(host, {{"vendorid", "1095"},
                       {"deviceid", chip.deviceId},
                       {"EMID", chip.emid},
                       {"Unique", chip.unique},
                       {"zuvo_device_list", chip.devices},
                       {"sata_host", chip.sataHost},
                       {"port_no", "p" + chip.sataHost},
                       {"error_handle", chip.errorHandle}});
    // Any id without "9705" in it counts as 3xxx, not just those with 3726 or 3826.
    bool is9705 = chip.deviceId.find("9705") != std::string::npos;
    // "first" is 1 only for the position text "0"; an emid of "1" gives 0.
    WriteState(host, {{"family", is9705 ? "9705" : "3xxx"},
                      {"first", chip.emid == "0" ? "1" : "0"},
                      {"power", chip.power ? "1" : "0"},
                      {"fans", Hex(chip.fans)},
                      {"supplies", Hex(chip.supplies)},
                      {"switch", Hex(chip.switchMode)},
                      {"out", Hex(chip.out)},
                      {"r17", Hex(chip.r17)},
                      {"r20", Hex(chip.r20)}});
    // Drops the log of an earlier chip on this host, so that EBoxGpioWrites starts out empty.
    RemoveTree(StateDir(host) + "/written");
}

// A key the state lacks reads as 0: the lookup adds an empty text to the local copy only, and the
// file stays as it was.
unsigned EBoxChipValue(unsigned host, const std::string &key)
{
    auto state = ReadState(host);
    return static_cast<unsigned>(std::strtoul(state[key].c_str(), nullptr, 16));
}

void SetEBoxChipValue(unsigned host, const std::string &key, unsigned value)
{
    auto state = ReadState(host);
    state[key] = Hex(value);
    WriteState(host, state);
}

std::vector<unsigned> EBoxGpioWrites(unsigned host)
{
    std::vector<unsigned> values;
    std::string path = StateDir(host) + "/written";
    // No log file means that nothing was written yet, which is an empty result and no error.
    if (!Exists(path)) {
        return values;
    }
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        values.push_back(static_cast<unsigned>(std::strtoul(line.c_str(), nullptr, 16)));
    }
    return values;
}

void ClearEBoxGpioWrites(unsigned host)
{
    RemoveTree(StateDir(host) + "/written");
}

// Stores a total, not a remainder: with 3 values in the log and n = 2 the file holds 5.
void RefuseEBoxGpioAfter(unsigned host, unsigned n)
{
    WriteFile(StateDir(host) + "/refuse_after", std::to_string(EBoxGpioWrites(host).size() + n) + "\n");
}

void SetEBoxGpioAnswer(unsigned host, const std::string &text)
{
    WriteFile(StateDir(host) + "/answer", text);
}

}  // namespace zuvo::test
