/*
 * Serialises ring log records byte by byte, so the result does not depend on the host's byte
 * order. A test makes a file with RingFile and puts record bytes in with RingPlace, which does not
 * update the header's offsets.
 */
#include "tests/support/ring_log_fixture.h"

namespace zuvo::test {

namespace {

void Be16(std::string &out, uint32_t v)
{
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

void Be32(std::string &out, uint32_t v)
{
    Be16(out, v >> 16);
    Be16(out, v & 0xFFFF);
}

} // namespace

std::string RingRecordBody(const RingRecord &record)
{
    std::string body;
    Be16(body, record.level);
    Be32(body, record.time);
    Be16(body, static_cast<uint32_t>(record.text1.size()));
    Be16(body, static_cast<uint32_t>(record.text2.size()));
    Be32(body, record.eventId);
    // All four argument lengths are written, empty ones as 0, so 22 bytes come before the texts.
    for (const std::string &arg : record.args) {
        Be16(body, static_cast<uint32_t>(arg.size()));
    }
    body += record.text1 + record.text2;
    for (const std::string &arg : record.args) {
        body += arg;
    }
    return body;
}

std::string RingRecordBytes(const RingRecord &record)
{
    const std::string body = RingRecordBody(record);
    std::string bytes;
    // The length counts its own two bytes: an empty record has a body of 22 and the length 24.
    Be16(bytes, static_cast<uint32_t>(body.size() + 2));
    return bytes + body;
}

std::string RingFile(uint32_t start, uint32_t end, size_t size)
{
    std::string file(size < 16 ? 16 : size, '\0');
    std::string header;
    Be32(header, start);
    Be32(header, end);
    file.replace(8, 8, header);
    return file;
}

void RingPlace(std::string &file, size_t offset, const std::string &bytes)
{
    if (file.size() < offset + bytes.size()) {
        file.resize(offset + bytes.size(), '\0');
    }
    file.replace(offset, bytes.size(), bytes);
}

} // namespace zuvo::test
