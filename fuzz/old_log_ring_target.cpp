// The old binary ring logs: the whole input as a ring file converted to text lines, and the input as one
// record body, against an event-text file whose texts take arguments.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "updater/updater_lib/steps/logs/log_convert.h"

int zuvo::fuzz::OldLogRing(const uint8_t *data, size_t size)
{
    static bool laidOut = false;
    if (!laidOut) {
        laidOut = true;
        static const char kTexts[] = "[11100000]\n11100001=Folder [@1] was backed up to @2 (@3, @4).\n"
                                     "11100002=System started.\n";
        WriteInput("/usr/zuvo/zuvosdk/texts/enu/events", reinterpret_cast<const uint8_t *>(kTexts),
                   sizeof kTexts - 1);
    }
    char *text = nullptr;
    size_t cbText = 0;
    FILE *out = open_memstream(&text, &cbText);
    FILE *in = size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "r") : nullptr;
    if (out != nullptr && in != nullptr) {
        ConvertOldLogRing(in, out);
        ConvertLogLine(out, data, size);
    }
    if (in != nullptr) {
        std::fclose(in);
    }
    if (out != nullptr) {
        std::fclose(out);
    }
    std::free(text);
    return 0;
}
