// What the copy-destination functions share: the keys of each kind.
#pragma once

namespace zuvo::shares::copydest {

inline constexpr char kInfo[] = "/etc/zuvoinfo.conf";
inline constexpr char kDefaultShare[] = "public";

struct Keys {
    const char *dest;   // in "/etc/zuvoinfo.conf"
    const char *device; // in "/tmp/usbdiskapplying"
    const char *path;   // in "/tmp/usbdiskapplying"
};

// The keys of kind 1 (USB) or 2 (SD), or NULL for any other kind.
inline const Keys *KeysOf(int kind)
{
    static constexpr Keys kUsb{"usbcopyfolder", "usbcopydev", "usbcopypath"};
    static constexpr Keys kSd{"sdcopyfolder", "sdcopydev", "sdcopypath"};
    return kind == 1 ? &kUsb : kind == 2 ? &kSd : nullptr;
}

} // namespace zuvo::shares::copydest
