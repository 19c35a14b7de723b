/*
 * Writes the tables, disk nodes, links and device list that USB code reads, at their real paths or
 * under "/.standin". UsbDeviceText only builds text: a test joins the results for several devices
 * and hands them to SetUsbDeviceList, which takes the whole list at once.
 */
#include "tests/support/usb_fixture.h"

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

void SetUsbTab(const std::string &text)
{
    WriteFile("/tmp/usbtab", text);
}

void SetSataTab(const std::string &text)
{
    WriteFile("/tmp/satatab", text);
}

void SetCardreaderTab(const std::string &text)
{
    WriteFile("/tmp/cardreader", text);
}

void AddLinkedDisk(const std::string &name, const std::string &sysDevice)
{
    WriteFile("/dev/" + name, "");
    MakeDirs(sysDevice);
    MakeDirs("/sys/block/" + name);
    std::string link = "/sys/block/" + name + "/device";
    // symlink fails on a name that exists, so a link from an earlier call goes first. Its absence
    // is the normal case, so the result is ignored.
    unlink(link.c_str());
    if (symlink(sysDevice.c_str(), link.c_str()) != 0) {
        throw std::runtime_error("symlink " + link);
    }
}

void SetCardreaderAttribute(const std::string &name, const std::string &value)
{
    WriteFile("/sys/block/" + name + "/device/zuvo_cardreader", value);
}

void EjectCard(const std::string &devPath)
{
    // devPath must be absolute, as it is appended whole: "/dev/sdb" gives
    // "/.standin/nomedium/dev/sdb".
    WriteFile("/.standin/nomedium" + devPath, "");
}

std::string UsbDeviceText(const UsbDevice &d)
{
    char line[256];
    std::string out;
    // Numbers are padded to fixed columns: bus 1 becomes 01, device 2 is padded with two spaces.
    std::snprintf(line, sizeof(line), "T:  Bus=%02d Lev=%02d Prnt=01 Port=%02d Cnt=01 Dev#=%3d Spd=%-4s MxCh= 0\n",
                  d.bus, d.level, d.port, d.dev, d.speed.c_str());
    out += line;
    out += "D:  Ver= 2.00 Cls=00(>ifc ) Sub=00 Prot=00 MxPS=64 #Cfgs=  1\n";
    out += "P:  Vendor=" + d.vendor + " ProdID=" + d.product + " Rev= 1.00\n";
    for (const std::string &s : d.strings) {
        out += "S:  " + s + "\n";
    }
    std::snprintf(line, sizeof(line), "C:* #Ifs=%2d Cfg#= 1 Atr=80 MxPwr=200mA\n", d.interfaces);
    out += line;
    // Without the interface line its endpoint line goes too. The interfaces field changes only the
    // count on the "C:" line: at most one "I:" line is written.
    if (d.interfaceLine) {
        out += "I:* If#= 0 Alt= 0 #EPs= 2 Cls=" + d.cls + " Sub=" + d.sub + " Prot=50 Driver=" + d.driver + "\n";
        out += "E:  Ad=81(I) Atr=02(Bulk) MxPS= 512 Ivl=0ms\n";
    }
    return out;
}

void SetUsbDeviceList(const std::string &text)
{
    WriteFile("/.standin/proc/bus/usb/devices", text);
}

void SetUsbMap(const std::string &text)
{
    WriteFile("/usr/zuvo/etc.defaults/usb.map", text);
}

} // namespace zuvo::test
