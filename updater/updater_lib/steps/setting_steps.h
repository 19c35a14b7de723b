// Shared pieces of the migration steps that move settings and stored passwords forward: the files they
// change, the holders of the core's string lists and hashes, and the conversion of a password from the older
// stored form to the current one.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

namespace zuvo::updater::steps {

inline constexpr char kInfoFile[] = "/etc/zuvoinfo.conf";
inline constexpr char kInfoFormat[] = "%s=\"%s\"\n";
inline constexpr char kDdnsFile[] = "/etc/ddns.conf";
inline constexpr char kSmsFile[] = "/usr/zuvo/etc/zuvosms.conf";
inline constexpr char kSmsSection[] = "zuvosms";

// The DDNS service whose settings moved from the section of its international domain to the section of its
// China domain, and the section of the appliance maker's own DDNS service.
inline constexpr char kDdnsIntlSection[] = "ddnsnest.com";
inline constexpr char kDdnsChinaSection[] = "ddnsnest.cn";
inline constexpr char kDdnsOwnSection[] = "Quintara";

struct SzHashFree {
    void operator()(ZUVLSZHASH *p) const { ZUVLCSzHashFree(p); }
};
using UniqueSzHash = std::unique_ptr<ZUVLSZHASH, SzHashFree>;
struct SzListFree {
    void operator()(ZUVLSZLIST *p) const { ZUVLCSzListFree(p); }
};
using UniqueSzList = std::unique_ptr<ZUVLSZLIST, SzListFree>;

// Whether szStored reads as the current encryption of a password: it deciphers to well-formed text without
// control characters whose encryption is szStored again. Neither stored form carries a marker; a text of an
// older form (or a plain password) reads so only by chance, roughly once in 2.5 ** (bytes of the password).
bool ReadsAsCurrentForm(const char *szStored);

// Turns szOld, a password in the older stored form (the older cipher's output in Base64), into the current
// encryption and hands that to write (0 / -1), which stores it where szOld came from. The plain password lives
// only in buffers of this function; they, and szOld (cbOld bytes), are cleared before it returns. A value that
// reads as the current form and not as the older one is already converted and left alone.
// 0; -1 after logging which conversion or the write failed.
int ReEncryptOldForm(char *szOld, size_t cbOld, int (*write)(const char *szNew));

// Moves the value of szFrom in "/etc/zuvoinfo.conf" to szTo, logging each failure with the file name followed
// by szSep and the error record. 1 moved, 0 when szFrom has no value, -1 when the write failed (szFrom then
// stays, so the value is not lost) or the removal failed.
int MoveInfoKey(const char *szFrom, const char *szTo, const char *szSep);

// The rotation of the external disks' warning thresholds: its six keys, and the mark that notes it was made,
// which holds one line key="value" per key, in the order of the rotation, with the value the rotation writes.
inline constexpr int kDiskWarningKeys = 6;
inline constexpr char kDiskWarningMark[] = "/etc/.zuvoinfo.conf.disk_warning_rotated";
using DiskWarningValues = std::array<std::string, kDiskWarningKeys>;
std::string DiskWarningMarkText(const DiskWarningValues &values);
// The values of a mark's text; false for a text that is not such a mark.
bool ParseDiskWarningMark(std::string_view text, DiskWarningValues &values);

} // namespace zuvo::updater::steps
