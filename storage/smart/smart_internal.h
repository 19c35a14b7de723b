// The ATA registers of the back ends' command codes.
#pragma once

namespace zuvo::storage::detail {

struct SmartAtaCommand {
    unsigned char command;
    unsigned char features;
    unsigned char count;
    unsigned char lbaLow;
    bool dataIn;  // 512 bytes come back
};

// The registers of codes 0 to 8; false for any other code.
inline bool SmartAtaCommandGet(int code, SmartAtaCommand &cmd)
{
    static const SmartAtaCommand kCommands[] = {
        {0xB0, 0xD8, 0, 1, false}, {0xB0, 0xD0, 1, 0, true}, {0xB0, 0xD1, 1, 1, true},
        {0xB0, 0xD5, 1, 6, true},  {0xE5, 0, 0, 0, false},   {0xE3, 0, 0, 0, false},
        {0xE0, 0, 0, 0, false},    {0xEC, 0, 1, 0, true},    {0xA1, 0, 1, 0, true},
    };
    if (code < 0 || code > 8) {
        return false;
    }
    cmd = kCommands[code];
    return true;
}

inline constexpr int kSmartEntries = 30;
inline constexpr int kSmartEntrySize = 12;
inline constexpr int kSmartEntriesOffset = 2;

// An identify-data text of len bytes at src (words byte-swapped, blanks around it dropped) into dst.
void SmartAtaStringGet(char *dst, int cbDst, const void *src, int len);

// The temperature of the first entry with attribute id of a value page; -1 when there is none.
int SmartTemperatureFromAttribute(const void *page, unsigned char id);

}  // namespace zuvo::storage::detail
