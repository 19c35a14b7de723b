// Writes the text line of one record of an old ring log; returns 0 in every case.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/internal.h"
#include "core/log/log_internal.h"
#include "updater/updater_lib/steps/logs/log_convert.h"
#include "zuvocore/log.h"

namespace {

using zuvo::core::UniqueMalloc;

// A reader of big-endian fields that refuses any field that runs past the body (pos_ never passes cb_).
class BodyReader {
public:
    BodyReader(const unsigned char *p, size_t cb) : p_(p), cb_(cb) {}
    bool U16(uint32_t &v)
    {
        if (cb_ - pos_ < 2) {
            return false;
        }
        v = (uint32_t{p_[pos_]} << 8) | p_[pos_ + 1];
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t &v)
    {
        uint32_t hi = 0;
        uint32_t lo = 0;
        if (cb_ - pos_ < 4 || !U16(hi) || !U16(lo)) {
            return false;
        }
        v = (hi << 16) | lo;
        return true;
    }
    // A new zeroed text of len bytes + NUL copied from the body; NULL when it runs past the body or memory
    // is short.
    char *Text(uint32_t len)
    {
        if (len > cb_ - pos_) {
            return nullptr;
        }
        auto *text = static_cast<char *>(std::calloc(len + 1, 1));
        if (text != nullptr) {
            std::memcpy(text, p_ + pos_, len);
            pos_ += len;
        }
        return text;
    }

private:
    const unsigned char *p_;
    size_t cb_;
    size_t pos_ = 0;
};

const char *LevelWord(uint32_t level)
{
    switch (level) {
    case 3:
        return "err";
    case 2:
        return "warning";
    default:
        return "info";
    }
}

} // namespace

int ConvertLogLine(FILE *fp, const unsigned char *pBody, size_t cbBody)
{
    if (fp == nullptr || pBody == nullptr) {
        return 0;
    }
    BodyReader body(pBody, cbBody);
    uint32_t level = 0;
    uint32_t time = 0;
    uint32_t eventId = 0;
    std::array<uint32_t, 6> lens{}; // text 1, text 2, arguments 1 to 4
    if (!body.U16(level) || !body.U32(time) || !body.U16(lens[0]) || !body.U16(lens[1]) || !body.U32(eventId) ||
        !body.U16(lens[2]) || !body.U16(lens[3]) || !body.U16(lens[4]) || !body.U16(lens[5])) {
        return 0;
    }
    std::array<UniqueMalloc<char>, 6> texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i].reset(body.Text(lens[i]));
        if (!texts[i]) {
            return 0;
        }
    }
    // A line break in a subject or an argument would start a forged line of the text log: each control
    // character becomes a blank, as in the live log.
    std::array<std::string, 6> clean;
    for (size_t i = 1; i < texts.size(); ++i) {
        clean[i] = zuvo::core::log::WithoutControls(texts[i].get());
    }
    UniqueMalloc<char> event(
        ZUVOLogEventTextGet(eventId, "enu", clean[2].c_str(), clean[3].c_str(), clean[4].c_str(), clean[5].c_str()));
    if (!event || event.get()[0] == '\0') {
        return 0;
    }
    // The record's time is an unsigned count of seconds, so that it stays right past 2038.
    std::fprintf(fp, "%s\t%s\t%s:\t%s\n", LevelWord(level), ZUVOLogTimeStrGet(static_cast<time_t>(time)),
                 clean[1].c_str(), event.get());
    return 0;
}
