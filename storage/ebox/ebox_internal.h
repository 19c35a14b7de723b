// What the expansion-unit functions share.
#pragma once

#include <cstdio>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/ebox.h"

// The caller's file and line, for the log lines and error records that the shared helpers make for it.
#define ZUVO_EBOX_HERE __FILE_NAME__, __LINE__

namespace zuvo::storage::detail {

inline constexpr const char kScsiHostDir[] = "/sys/class/scsi_host/";

// A key getter of a handle: reads szKey of the handle's "zuvo_pm_info" into buf of at least cbMin bytes.
inline int EBoxHandleKeyGet(EBOX_HANDLE *pHandle, const char *szKey, char *buf, int cbBuf, int cbMin)
{
    if (pHandle == nullptr || buf == nullptr || cbBuf < cbMin) {
        return 0;
    }
    return ZUVOEBoxInfoKeyGet(szKey, pHandle->szInfoPath, buf, cbBuf);
}

// The error-processing step of the chip operations: true when the host's error state cannot be read or the
// kernel is handling an error of the host, in which case the operation leaves the chip alone.
inline bool EBoxErrorProcessing(EBOX_HANDLE *pHandle)
{
    if (pHandle->ops.ErrorProcessGet == nullptr) {
        return false;
    }
    int err = 0;
    return pHandle->ops.ErrorProcessGet(pHandle, &err) != 1 || err != 0;
}

// The error-processing step of the chip operations: -1 when the host's error state cannot be read, 1 while
// the kernel handles an error of the host (the operation then leaves the chip alone), 0 otherwise or when the
// handle has no such slot.
inline int EBoxErrorState(EBOX_HANDLE *pHandle)
{
    if (pHandle->ops.ErrorProcessGet == nullptr) {
        return 0;
    }
    int err = 0;
    if (pHandle->ops.ErrorProcessGet(pHandle, &err) != 1) {
        return -1;
    }
    return err != 0 ? 1 : 0;
}

inline constexpr int kEBoxErrGpio = 0x2A00;     // a GPIO access, the error state, Wait or Signal failed
inline constexpr int kEBoxErrNoSlot = 0x2D00;   // a slot the operation needs is empty

// Reads back the attribute's "gpio" (hexadecimal), the answer to the value written before. A value that is no
// number is no reading: taken as 0 it would report a unit on with its fans fine. false when it is missing.
bool EBoxGpioAnswerRead(EBOX_HANDLE *pHandle, unsigned &value);

// The speed class of a fan level (1-9) that both families know: 0 for 1, 1 for 2-4, 2 for 5, 3 for 6-9;
// -1 for any other level.
inline int EBoxFanClass(unsigned level)
{
    if (level == 1) {
        return 0;
    }
    if (level >= 2 && level <= 4) {
        return 1;
    }
    if (level == 5) {
        return 2;
    }
    return level >= 6 && level <= 9 ? 3 : -1;
}

// The power pulse: a short press (5 ms) switches a unit on, a long one (7 s) switches it off. The long press
// goes through the platform's sleep, which the sandbox shortens.
inline void EBoxPowerPress(int on)
{
    if (on) {
        usleep(5000);
    } else {
        platform::Sleep(7);
    }
}

// A lock that could not be taken or released: the 3xxx operations log it, the 3826 ones (lockCode 0x2A00)
// set the error record instead.
inline void EBox3xxxLockFailed(const char *what, int lockCode, const char *file, int line)
{
    if (lockCode != 0) {
        ZUVLCErrSetEx(lockCode, file, line);
    } else {
        platform::Log(LOG_ERR, "%s:%d %s fail", file, line, what);
    }
}

// The 3xxx output word changed under the host's lock: change(image) gets the current word and writes the new
// one, so that no other process's change falls between the read and the write. Returns change's result, 0
// when the lock or the word cannot be had.
template <typename Change>
int EBox3xxxOutputChange(EBOX_HANDLE *pHandle, Change change, const char *file, int line, int lockCode = 0)
{
    if (pHandle->ops.Wait != nullptr && pHandle->ops.Wait(pHandle) != 1) {
        EBox3xxxLockFailed("Wait", lockCode, file, line);
        return 0;
    }
    unsigned image = 0;
    int result = ZUVOEBox3xxxAllInputInfoGet(pHandle, &image) == 1 ? change(image) : 0;
    if (pHandle->ops.Signal != nullptr && pHandle->ops.Signal(pHandle) != 1) {
        EBox3xxxLockFailed("Signal", lockCode, file, line);
    }
    return result;
}

// One write of a word to the chip by a caller that holds the lock; true when it was taken.
inline bool EBoxWordWrite(EBOX_HANDLE *pHandle, unsigned word)
{
    return ZUVOEBoxGpioInfoSet(0, pHandle, static_cast<int>(word), 0) == 1;
}

// The 3xxx update of the bits in mask to bits.
inline int EBox3xxxOutputUpdate(EBOX_HANDLE *pHandle, unsigned mask, unsigned bits, const char *file, int line,
                                int lockCode = 0)
{
    return EBox3xxxOutputChange(
        pHandle, [&](unsigned image) { return EBoxWordWrite(pHandle, (image & ~mask) | bits) ? 1 : 0; }, file, line,
        lockCode);
}

// The first steps of an enclosure operation: a NULL handle gives failure (with nullCode when not 0), an
// unreadable error state failure (with failCode when not 0), error processing inError. true when the
// operation goes on, else result holds what it returns.
inline bool EBoxOpFrame(EBOX_HANDLE *pHandle, int failure, int inError, int &result, int nullCode = 0,
                        int failCode = 0, const char *file = "", int line = 0)
{
    if (pHandle == nullptr) {
        if (nullCode != 0) {
            ZUVLCErrSetEx(nullCode, file, line);
        }
        result = failure;
        return false;
    }
    int state = EBoxErrorState(pHandle);
    if (state < 0 && failCode != 0) {
        ZUVLCErrSetEx(failCode, file, line);
    }
    result = state < 0 ? failure : inError;
    return state == 0;
}

// The same for the 9705 operations, which set 0x0D00 for a NULL handle.
inline bool EBox9705Frame(EBOX_HANDLE *pHandle, int failure, int inError, int failCode, int &result,
                          const char *file, int line)
{
    return EBoxOpFrame(pHandle, failure, inError, result, ZUVLC_ERR_BAD_PARAMETER, failCode, file, line);
}

// Whether the handle can tell if its unit is on, which a 3xxx operation needs; logged when it cannot.
inline bool EBox3xxxHasPowerOn(EBOX_HANDLE *pHandle, const char *file, int line)
{
    if (pHandle->ops.IsPowerOn == nullptr) {
        platform::Log(LOG_ERR, "%s:%d IsPowerOn is not implemented", file, line);
        return false;
    }
    return true;
}

// The buzzer-mute pulse of both families, by a caller that holds the lock: the mute bit clear, set, clear,
// 10 us apart, over the other bits in low. true when all three writes were taken.
inline bool EBoxMutePulse(EBOX_HANDLE *pHandle, unsigned low, unsigned bit)
{
    bool ok = EBoxWordWrite(pHandle, low);
    usleep(10);
    ok = EBoxWordWrite(pHandle, low | bit) && ok;
    usleep(10);
    return EBoxWordWrite(pHandle, low) && ok;
}

// The address field of a 9705 register; false with 0x2D00 or 0x2A00 when it has none.
inline bool EBox9705Address(EBOX_HANDLE *pHandle, int reg, unsigned &address, const char *file, int line)
{
    if (pHandle->ops.GpioValueAdjust == nullptr) {
        ZUVLCErrSetEx(kEBoxErrNoSlot, file, line);
        return false;
    }
    int a = pHandle->ops.GpioValueAdjust(pHandle, reg);
    if (a == 255) {
        ZUVLCErrSetEx(kEBoxErrGpio, file, line);
        return false;
    }
    address = static_cast<unsigned>(a);
    return true;
}

// One locked read of a 9705 register's data bits; false with the error record set.
inline bool EBox9705RegisterRead(EBOX_HANDLE *pHandle, int reg, unsigned &value, const char *file, int line)
{
    unsigned address = 0;
    if (!EBox9705Address(pHandle, reg, address, file, line)) {
        return false;
    }
    if (ZUVOEBoxGpioInfoGet(reg, pHandle, &value, 1) != 1) {
        ZUVLCErrSetEx(kEBoxErrGpio, file, line);
        return false;
    }
    value &= 0xFF;
    return true;
}

// A 9705 register changed under the host's lock: change(address, data) gets the register's address and
// current data bits and makes the writes. Returns change's result; 0 with 0x2A00 when the lock, the read or
// a write fails.
template <typename Change>
int EBox9705RegisterChange(EBOX_HANDLE *pHandle, int reg, Change change, const char *file, int line)
{
    unsigned address = 0;
    if (!EBox9705Address(pHandle, reg, address, file, line)) {
        return 0;
    }
    if (pHandle->ops.Wait != nullptr && pHandle->ops.Wait(pHandle) != 1) {
        ZUVLCErrSetEx(kEBoxErrGpio, file, line);
        return 0;
    }
    unsigned value = 0;
    int result = 0;
    if (ZUVOEBoxGpioInfoGet(reg, pHandle, &value, 0) != 1 || (result = change(address, value & 0xFF)) == 0) {
        ZUVLCErrSetEx(kEBoxErrGpio, file, line);
    }
    if (pHandle->ops.Signal != nullptr && pHandle->ops.Signal(pHandle) != 1) {
        ZUVLCErrSetEx(kEBoxErrGpio, file, line);
    }
    return result;
}

// The 9705 update of the data bits in mask to bits, the register's other bits kept.
inline int EBox9705RegisterUpdate(EBOX_HANDLE *pHandle, int reg, unsigned mask, unsigned bits, const char *file,
                                  int line)
{
    return EBox9705RegisterChange(
        pHandle, reg,
        [&](unsigned address, unsigned data) {
            return EBoxWordWrite(pHandle, address | bits | (data & ~mask)) ? 1 : 0;
        },
        file, line);
}

// Fills the slots that a chip handle of the given family, position and model gets. Returns false for a chip
// family this system does not drive.
bool EBoxChipOpsFill(EBOX_OPS &ops, const char *szDeviceId, bool firstChip, const char *szUnique);

// Fills the slots of a unit handle.
void EBoxUnitOpsFill(EBOX_OPS &ops);

// The semaphore key of a host's GPIO access, shared with every other process that drives the chips.
inline int EBoxSemKey(unsigned host)
{
    return static_cast<int>(0x10953726u + host);
}

// What a chip handle and a unit handle of a host share: the host number, the GPIO and info paths and the
// host's semaphore (-1 when it cannot be had, logged with the caller's file and line).
inline void EBoxHandleHostFill(EBOX_HANDLE *pHandle, const char *szHostPath, const char *szInfoPath, unsigned host,
                               const char *file, int line)
{
    pHandle->host = host;
    std::snprintf(pHandle->szGpioPath, sizeof(pHandle->szGpioPath), "%szuvo_pm_gpio", szHostPath);
    std::snprintf(pHandle->szInfoPath, sizeof(pHandle->szInfoPath), "%s", szInfoPath);
    pHandle->semid = -1;
    if (!ZUVOEBox3xxxSemGet(pHandle, &pHandle->semid)) {
        platform::Log(LOG_ERR, "%s:%d init public member Semid fail\n", file, line);
        pHandle->semid = -1;
    }
}

}  // namespace zuvo::storage::detail
