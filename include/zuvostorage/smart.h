// SMART of the internal disks: attribute values and thresholds through the command back end of each disk,
// and the temperature from them.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Command codes of the back ends.
enum {
    SMART_CMD_ENABLE = 0,
    SMART_CMD_READ_VALUES = 1,
    SMART_CMD_READ_THRESHOLDS = 2,
    SMART_CMD_READ_LOG = 3,
    SMART_CMD_CHECK_POWER_MODE = 4,
    SMART_CMD_IDLE = 5,
    SMART_CMD_STANDBY = 6,
    SMART_CMD_IDENTIFY = 7,
    SMART_CMD_PIDENTIFY = 8,
    SMART_CMD_PROBE = 9,
    SMART_CMD_SCSI_INQUIRY = 10,
    SMART_CMD_SCSI_SERIAL = 11,
    SMART_CMD_SCSI_MODE_SELECT = 18,
    SMART_CMD_SCSI_MODE_SENSE_CURRENT = 19,
    SMART_CMD_SCSI_MODE_SENSE_CHANGEABLE = 20,
};

// A command back end: fd is the open disk, buf 512 bytes (one byte for SMART_CMD_CHECK_POWER_MODE, or NULL);
// 0 or -1.
typedef int (*SMART_CMD_INTERFACE)(int fd, int command, void *buf);

SMART_CMD_INTERFACE SmartCmdInterfaceSelect(const char *szDisk);
int SmartNullCommandInterface(int fd, int command, void *buf);
int SmartSatCommandInterface(int fd, int command, void *buf);
int SmartMarvellCommandInterface(int fd, int command, void *buf);
int SmartAtaCommandInterface(int fd, int command, void *buf);

// Reads the 512-byte value page of szDisk (open as fd); 0 or -1.
int SmartValuesRead(const char *szDisk, int fd, void *page);
// Reads the value page and, when pThresholds is not NULL, the threshold page; 0 or -1.
int SmartDataRead(const char *szDisk, void *pValues, void *pThresholds);
// 0 or -1.
int SmartEnable(const char *szDisk, int fd);
int ScsiSmartEnable(int fd, SMART_CMD_INTERFACE scsi);
// The firmware revision (cbFirm at least 8) and serial number (cbSerial at least 20) of a disk; 0 or -1.
int SmartFirmAndSerialRead(const char *szDisk, char *szFirm, int cbFirm, char *szSerial, int cbSerial);
// The same from the identify data through an ATA back end, and from the inquiry pages through a SCSI one.
int AtaSmartFirmAndSerialRead(SMART_CMD_INTERFACE cmd, const char *szDisk, int fd, char *szFirm, int cbFirm,
                              char *szSerial, int cbSerial);
int ZUVOSmartFirmSerialRead(SMART_CMD_INTERFACE cmd, const char *szDisk, int fd, char *szFirm, int cbFirm,
                            char *szSerial, int cbSerial);
// The temperature from attribute 194 (or 190) of a value page; -1 when the page has no such entry.
int SmartTemperatureFrom194(const void *page);
int SmartTemperatureFrom190(const void *page);
// The raw value of an attribute entry, also printed into szOut (which holds 21 characters); -1 for NULL.
long long SmartAttribRawValueParse(char *szOut, const void *entry);
// The same with the bytes taken in the order that the display format szFormat names ("raw64", "hex64",
// "msec24hour32", or any other name for the six raw bytes); -1 for NULL.
long long SmartAttribRawValueFormatParse(char *szOut, const void *entry, const char *szFormat);
// The sum of the 512 bytes of a sector modulo 256.
int SmartChecksum(const void *sector);

#ifdef __cplusplus
}
#endif
