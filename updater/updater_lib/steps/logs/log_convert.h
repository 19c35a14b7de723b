// The old binary ring logs of earlier releases and their conversion into text logs. A ring file is a
// 16-byte header (start and end offsets at 8 and 12) followed by records, each a 16-bit length that counts
// itself and a body naming an event text by number; every integer is big-endian.
#pragma once

#include <cstddef>
#include <cstdio>

// Writes the text line of one record body of cbBody bytes to fp: level word, local time, subject and
// event text. A body that is cut short, an event without text or a shortage of memory writes nothing.
// Returns 0 in every case.
int ConvertLogLine(FILE *fp, const unsigned char *pBody, size_t cbBody);

// Converts every record of the ring file fpIn, oldest first, into lines of fpOut. Returns 0 when the
// records were read to their end (a header that cannot be read holds none), -1 when memory ran out on
// the way.
int ConvertOldLogRing(FILE *fpIn, FILE *fpOut);
