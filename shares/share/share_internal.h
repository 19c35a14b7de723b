// Shared internals of the share record: the layout of its packed cache value.
//
// The value is the record's image as the appliance's 32-bit build lays it out, in host byte order: word 0,
// then a 52-byte header (six string offsets, fType, fBrowseable, ftpFlags, flags, the value's length,
// cbSize, lenEncKey), then the string area byte for byte. Offsets, the length word and cbSize count with
// the 52-byte header, so a value moves unchanged between builds; in memory the record keeps this host's
// pointers and header size, and the two are converted field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zuvoshares/share.h"

namespace zuvo::shares::share {

inline constexpr size_t kPackedHeader = 52;                 // the header image without word 0
inline constexpr size_t kPackedStrings = 4 + kPackedHeader; // where the string area starts in a value
inline constexpr size_t kHostHeader = sizeof(ZUVOSHARE);

// Byte offsets of the header words within a value.
enum PackedWord : size_t {
    kOffName = 4,
    kOffComment = 8,
    kOffPath = 12,
    kOffInvalidUsers = 16,
    kOffWriteList = 20,
    kOffReadList = 24,
    kOffType = 28,
    kOffBrowseable = 32,
    kOffFtpFlags = 36,
    kOffFlags = 40,
    kOffLength = 44,
    kOffSize = 48,
    kOffEncKey = 52,
};

inline uint32_t GetWord(const void *value, size_t off)
{
    uint32_t w;
    std::memcpy(&w, static_cast<const unsigned char *>(value) + off, sizeof w);
    return w;
}

inline void PutWord(void *value, size_t off, uint32_t w)
{
    std::memcpy(static_cast<unsigned char *>(value) + off, &w, sizeof w);
}

// The six string fields in header order, for the conversions.
inline char **StringField(ZUVOSHARE *p, int i)
{
    char **const fields[] = {&p->szName,         &p->szComment,   &p->szPath,
                             &p->szInvalidUsers, &p->szWriteList, &p->szReadList};
    return fields[i];
}
inline constexpr int kStringFields = 6;

// The string area of a record made of a template's strings, as ZUVOShareAlloc lays it out and a cache value
// carries it: each non-empty string with its NUL, from the area's end backwards in field order; an empty or
// missing one is the name's NUL, the area's last byte.
class StringArea {
public:
    explicit StringArea(const ZUVOSHARE &tmpl)
        : strings_{tmpl.szName, tmpl.szComment, tmpl.szPath, tmpl.szInvalidUsers, tmpl.szWriteList, tmpl.szReadList}
    {
        for (int i = 0; i < kStringFields; ++i) {
            cb_[i] = strings_[i] != nullptr && strings_[i][0] != '\0' ? std::strlen(strings_[i]) + 1 : 0;
            size_ += cb_[i];
        }
    }
    size_t Size() const { return size_; }
    // Writes the strings into area (Size() bytes, zero-filled or written over whole) and where string i starts
    // in it into at[i].
    void Lay(char *area, size_t (&at)[kStringFields]) const
    {
        size_t top = size_;
        for (int i = 0; i < kStringFields; ++i) {
            if (cb_[i] == 0) {
                at[i] = size_ - 1;
                continue;
            }
            top -= cb_[i];
            std::memcpy(area + top, strings_[i], cb_[i]);
            at[i] = top;
        }
    }

private:
    const char *strings_[kStringFields];
    size_t cb_[kStringFields];
    size_t size_ = 0;
};

// The checks ZUVOShareAlloc makes of a template: true, or false with its code (0x0D00, 0x1200, 0x9A00).
bool TemplateIsValid(const ZUVOSHARE *pTemplate);

// The cache value of a valid template (see TemplateIsValid) into value: byte for byte what
// ZUVOShareDBPack(ZUVOShareAlloc(pTemplate)) gives, without the record between them. False with 0x0D00 when
// the strings are too long for a record, or 0x0200.
bool PackTemplate(const ZUVOSHARE &tmpl, std::vector<unsigned char> &value);

// ZUVOShareDefaultFlagGet with the model's "support_usb_volume" answer already read, for readers of many
// shares at once.
uint32_t DefaultFlags(const char *szShareName, bool usbVolumes);

} // namespace zuvo::shares::share
