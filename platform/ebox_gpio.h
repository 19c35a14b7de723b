// The GPIO attribute "zuvo_pm_gpio" of an expansion-unit chip (a SATA port multiplier shown as a SCSI host).
// On the appliance the attribute is a sysfs file of the port-multiplier driver: a value written to it drives
// the chip's GPIO pins, and reading it gives "gpio=<hex>". In the sandbox "/sys" is a tree of plain files, so
// a chip stand-in takes each value instead, and leaves "gpio=0x<answer>" in the file for the read that
// follows.
//
// The stand-in keeps the chip of host N in "/.standin/ebox/hostN/":
//   chip           key=value lines: family (3xxx or 9705), first (1 for a unit's first chip), power (1 on),
//                  fans (hex mask of failed fans), supplies (bit 0 supply 1 failed, bit 1 supply 2), switch
//                  (switch mode bit), out (3xxx output word), sel (3xxx register selected for the next read),
//                  r17 and r20 (9705 latched registers), bus (9705 last word on the pins)
//   written        every value written, one "0x%x" a line, in order
//   refuse_after   N: the first N values are taken, every later one is refused as the driver would (EINVAL)
//   answer         when present, the text left in the attribute in place of "gpio=0x<answer>"
//
// 3xxx: a value with only bits 7-9 set selects register value >> 7 for the next read; any other value is the
// 16-bit output word. Register 1 holds the fans (<< 2), 3 the disk LED outputs (<< 2), 4 the status (fan
// failed, off, fan-speed outputs, supplies), 5 the RAID-ready LED outputs, power-button lock and switch mode,
// 6 the fans on a first chip and the LED outputs on a later one; bit 1 of registers 1, 3, 4 and 6 is set
// while the unit is off. The release of the power-pulse bit (6) toggles the power.
// 9705: bits 0-7 data, 8 write strobe and 9 read strobe (both active low), 10-13 register - 16. A falling
// write strobe latches the data into register 17 or 20; while the read strobe is low the answer is the
// addressed register (17, 18 fans/power/supplies, 19 switch mode, 20). The release of bit 4 of register 20
// toggles the power.
#pragma once

namespace zuvo::platform {

inline constexpr const char kEBoxStandinDir[] = "/.standin/ebox";

// Writes text to the GPIO attribute at path, as one open ("w"), write and close. The driver refuses a value
// only when the stream is flushed, at the close, so that counts too. Returns the number of characters the
// attribute took, or -1 (errno set) when it could not be opened or refused the value.
int EBoxGpioWrite(const char *path, const char *text);

namespace detail {
// The chip stand-in's side of EBoxGpioWrite, for a plain file standing for the attribute.
int EBoxGpioStandinWrite(const char *path, const char *text);
}  // namespace detail

}  // namespace zuvo::platform
