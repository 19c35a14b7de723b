// Fixture helpers for the old binary ring logs: record bytes in the appliance's big-endian layout and ring
// files with records placed at chosen offsets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zuvo::test {

struct RingRecord {
    uint16_t level = 1;
    uint32_t time = 0;
    std::string text1;
    std::string text2; // the subject printed before the event text
    uint32_t eventId = 0;
    std::array<std::string, 4> args;
};

// The body of a record (without its length field).
std::string RingRecordBody(const RingRecord &record);
// The whole record: its 16-bit total length, then the body.
std::string RingRecordBytes(const RingRecord &record);

// A ring file of size bytes (zero-filled) with the header's start and end offsets set.
std::string RingFile(uint32_t start, uint32_t end, size_t size);
// Writes bytes into file at offset, growing the file as needed.
void RingPlace(std::string &file, size_t offset, const std::string &bytes);

} // namespace zuvo::test
