// The old binary ring logs of earlier releases and their conversion into text logs. A ring file is a
// 16-byte header (start and end offsets at 8 and 12) followed by records, each a 16-bit length that counts
// itself and a body naming an event text by number; every integer is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Writes the text line of one record body of cbBody bytes to fp: level word, local time, subject and
// event text. A body that is cut short, an event without text or a shortage of memory writes nothing.
// Returns 0 in every case.
int ConvertLogLine(FILE *fp, const unsigned char *pBody, size_t cbBody);

// Converts every record of the ring file fpIn, oldest first, into lines of fpOut. Returns 0 when the
// records were read to their end (a header that cannot be read holds none), -1 when memory ran out on
// the way.
int ConvertOldLogRing(FILE *fpIn, FILE *fpOut);

namespace zuvo::updater::logs {

// The mark of one conversion, written before its text log is put in place: the old ring and the text log,
// each by its path and inode (the text log's is that of the file that will stand at its name). A rerun that
// finds the mark and that text log at its name knows the ring's records are in it, and only removes the ring.
// Its text is one line for each: "ring", a tab, the path, a tab, the inode in decimal; then "log" likewise.
struct ConvertedMark {
    std::string ring;
    uint64_t ringInode = 0;
    std::string log;
    uint64_t logInode = 0;
};

std::string ConvertedMarkText(const ConvertedMark &mark);
// The mark of a text; false for a text that is not one.
bool ParseConvertedMark(std::string_view text, ConvertedMark &mark);

} // namespace zuvo::updater::logs
