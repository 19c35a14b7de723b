// Fixture helpers for expansion units: a chip behind a SCSI host, with its "zuvo_pm_info" keys and the state
// of the platform's chip stand-in (see platform/ebox_gpio.h), and what the code under test wrote to it.
#pragma once

#include <string>
#include <vector>

namespace zuvo::test {

struct EBoxChip {
    std::string unique = "KB396";     // model without the maker
    std::string emid = "0";           // position in the unit
    std::string devices = "/dev/sdc"; // "zuvo_device_list"
    std::string deviceId = "3826";    // contains 3726 or 3826 (3xxx family) or 9705
    std::string sataHost = "ata1";
    std::string errorHandle = "no";
    bool power = true;
    unsigned fans = 0;      // failed fans, bit i = fan i
    unsigned supplies = 0;  // failed supplies, bit 0 = supply 1
    unsigned switchMode = 0;
    unsigned out = 0;       // 3xxx output word
    unsigned r17 = 0;       // 9705 latched registers
    unsigned r20 = 0;
};

// "/sys/class/scsi_host/host<host>/" with the chip's info keys, and the chip in the stand-in; the platform
// then supports expansion units.
void AddEBoxChip(unsigned host, const EBoxChip &chip);
// A value of the chip's state ("power", "out", "r17", "r20", ...).
unsigned EBoxChipValue(unsigned host, const std::string &key);
void SetEBoxChipValue(unsigned host, const std::string &key, unsigned value);
// Every value written to the host's GPIO attribute, in order, and forgetting them.
std::vector<unsigned> EBoxGpioWrites(unsigned host);
void ClearEBoxGpioWrites(unsigned host);
// From now on the attribute takes n more values and refuses every later one.
void RefuseEBoxGpioAfter(unsigned host, unsigned n);
// The chip leaves text in the attribute in place of its "gpio=0x..." answer.
void SetEBoxGpioAnswer(unsigned host, const std::string &text);

}  // namespace zuvo::test
