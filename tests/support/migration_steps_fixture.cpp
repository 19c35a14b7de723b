/*
 * Lays out the files, settings and databases that migration steps work on, and supplies log lines
 * and stored values to compare results with. The layouts build on each other: the appliance layout
 * writes the share model, then the installed settings with their zone folder, then appends its own
 * keys. The readers and password converters hand buffers to C functions and turn failures into
 * nullopt or an empty string.
 */
#include "tests/support/migration_steps_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>

#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"

#include "zuvocore/base64.h"
#include "zuvocore/crypt.h"
#include "zuvocore/file.h"

namespace zuvo::test {

void WriteBackupDestination(const std::string &sharePath, const std::string &folder,
                            const std::vector<const char *> &rows)
{
    const std::string dir = sharePath + "/" + folder;
    MakeDirs(dir + "/@app");
    WriteFile(dir + "/zuvobkpinfo.db", "");
    sqlite3 *db = nullptr;
    // A failed ASSERT_EQ returns from this function only, so the calling test goes on unless it
    // checks for a fatal failure itself.
    ASSERT_EQ(sqlite3_open((dir + "/@app/_Zuvo_NetShareArchive.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table share_archive_tb (path text, size integer);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "insert into share_archive_tb values (?1, 1);", -1, &stmt, nullptr), SQLITE_OK);
    for (const char *row : rows) {
        if (row != nullptr) {
            sqlite3_bind_text(stmt, 1, row, -1, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(stmt, 1);
        }
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        // A stepped statement must be reset before the next row can be bound. Reset keeps the old
        // binding, so a null row has to bind null explicitly.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

std::optional<std::string> KeyValue(const std::string &file, const std::string &key)
{
    std::vector<char> buf(65536);
    // A result of 0 counts as no value here, whereas SectionValue gives nullopt only for a
    // negative one.
    if (ZUVLCFileGetKeyValue(file.c_str(), key.c_str(), buf.data(), static_cast<int>(buf.size()), 0) < 1) {
        return std::nullopt;
    }
    return std::string(buf.data());
}

std::optional<std::string> SectionValue(const std::string &file, const std::string &section, const std::string &key)
{
    std::vector<char> buf(65536);
    if (ZUVLCFileGetSectionValue(file.c_str(), section.c_str(), key.c_str(), buf.data(), static_cast<int>(buf.size())) <
        0) {
        return std::nullopt;
    }
    return std::string(buf.data());
}

std::string OlderStoredForm(const std::string &plain)
{
    // Leaves room for the terminator, which is included in the length given to both calls: 6 for
    // "alice". The length is passed explicitly because cipher bytes may be zero. If either call
    // fails, the result is an empty string.
    std::vector<char> cipher(plain.size() + 1);
    if (ZUVOStrCrypt(plain.c_str(), cipher.data(), static_cast<int>(cipher.size())) != 0) {
        return {};
    }
    const char *encoded = ZUVOEncodingBase64EncodeStr(cipher.data(), static_cast<int>(plain.size() + 1));
    return encoded != nullptr ? encoded : "";
}

std::optional<std::string> FromOlderStoredForm(const std::string &stored)
{
    std::vector<char> decoded(stored.size() + 1);
    int cb = static_cast<int>(stored.size());
    if (ZUVOEncodingBase64Decode(stored.c_str(), static_cast<unsigned>(stored.size()), decoded.data(), &cb) == 0) {
        return std::nullopt;
    }
    // The same cipher call undoes OlderStoredForm. It runs over the whole buffer, which is longer
    // than the decoded bytes; the returned string ends at the first zero byte, dropping the rest.
    std::vector<char> plain(decoded.size());
    if (ZUVOStrCrypt(decoded.data(), plain.data(), static_cast<int>(plain.size())) != 0) {
        return std::nullopt;
    }
    return std::string(plain.data());
}

std::string CurrentStoredForm(const std::string &plain)
{
    std::vector<char> out(plain.size() * 2 + 8);
    const char *r = ZUVLCryptSzEncrypt(plain.c_str(), out.data(), static_cast<int>(out.size()));
    return r != nullptr ? r : "";
}

std::optional<std::string> FromCurrentStoredForm(const std::string &stored)
{
    std::vector<char> out(stored.size() + 8);
    if (ZUVLCryptSzDecrypt(stored.c_str(), out.data(), static_cast<int>(out.size())) == nullptr) {
        return std::nullopt;
    }
    return std::string(out.data());
}

std::string InstallZoneFolder()
{
    // The host's zone files must be read before the mount, because the tmpfs hides everything that
    // was under this path.
    const std::string fiji = ReadFile("/usr/share/zoneinfo/Pacific/Fiji");
    const std::string berlin = ReadFile("/usr/share/zoneinfo/Europe/Berlin");
    MountTmpfs("/usr/share/zoneinfo", 4u << 20);
    const std::string dir = "/usr/share/zoneinfo/Timezone/";
    WriteFile(dir + "Fiji", fiji);
    WriteFile(dir + "Berlin", berlin);
    // The target is relative and resolves in the link's own folder, so it leads to the Fiji copy.
    // A failure is recorded without stopping the layout.
    if (symlink("Fiji", (dir + "Linked").c_str()) != 0) {
        ADD_FAILURE() << "symlink in the zone folder";
    }
    WriteFile(dir + "tzlist", "Fiji=FJT-12\nBerlin=CET-1CEST\n");
    return dir;
}

void LayOutInstalledSettings()
{
    InstallZoneFolder();
    WriteFile("/etc/sysconfig/clock", "ZONE=Timezone/Berlin\nUTC=true\nARC=false\n");
    const char *info = "/etc/zuvoinfo.conf";
    // The existing text has to end in a newline, or its last line would run into the timezone key.
    // A key that is already there is not replaced; both lines stand.
    std::string text = Exists(info) ? ReadFile(info) : "";
    text += "timezone=\"Berlin\"\n"
            "usb_disk_warning_percent=\"1\"\nsdcard_warning_percent=\"2\"\nesata_disk_warning_percent=\"3\"\n"
            "usb_partition_warning_percent=\"10\"\nsdcard_partition_warning_percent=\"20\"\n"
            "esata_partition_warning_percent=\"30\"\n";
    WriteFile(info, text);
    WriteFile("/usr/zuvo/etc.defaults/smb.conf", "[global]\n\tsecurity=user\n\tworkgroup=WORKGROUP\n");
    WriteFile("/usr/zuvo/etc/zuvosms.conf", "[zuvosms]\n\tsms_enable=\"no\"\n\tserver=\"clickatell\"\n");
    MakeDirs("/usr/zuvo/etc/zuvovpnclient/openvpn");
}

void LayOutMigrationAppliance(uint64_t volumeBytes)
{
    if (volumeBytes == 0) {
        LayOutShareModel();
    } else {
        LayOutShareModelOnVolumes(ModelSmbConf(), volumeBytes);
    }
    LayOutInstalledSettings();
    // Writes the file back whole with text at the end, so lines laid out earlier are kept.
    auto add = [](const std::string &path, const std::string &text) {
        WriteFile(path, (Exists(path) ? ReadFile(path) : std::string()) + text);
    };
    add("/etc.defaults/zuvoinfo.conf", "maxlanport=\"2\"\n");
    add("/etc/sysconfig/network", "HOSTNAME=\"nas-7\"\n");
    add("/var/lib/dpkg/status", "Package: x\n");
    MakeDirs("/usr/zuvo/etc/private", 0700);
    WriteFile("/usr/zuvo/etc/private/smbpasswd",
              "root:0:XXXX:YYYY:[U          ]:LCT-00000000:\nalice:1025:XXXX:YYYY:[U          ]:LCT-00000000:\n", 0600);
    WriteFile("/usr/zuvo/etc/zuvovpnclient/openvpn/ovpn_home.conf", "remote=vpn.example\n");
}

std::vector<std::string> MigrationLogFromBuild3700(const std::string &event)
{
    const std::vector<std::string> network = {"update config for version: 3738",
                                              "[MigrateCheckInfoMaxLanPort] Success !"};
    const std::vector<std::string> space = {
        "[MigrateSetConfigureToNo] Success to set 'configured' of /etc/zuvoinfo.conf to no",
        "[MigrateCheckDomainConf] Skip removing domain config (is_support: 0, is_enabled: 0)"};
    // The zone named here is the one LayOutInstalledSettings configures, so the two have to change
    // together.
    const std::vector<std::string> everyRun = {"UpdateUnlinkManUtil, err: 0", "UpdateUnlinkOldPHPConf, err: 0",
                                               "UpdateCrondConf", "update zoneinfo: Berlin"};
    auto builds = [](std::initializer_list<int> list) {
        std::vector<std::string> lines;
        for (int b : list) {
            lines.push_back("update config for version: " + std::to_string(b));
        }
        return lines;
    };
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto &p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    };
    // Build 3763 is listed twice because two lines for it are expected, one after the other.
    const std::vector<std::string> after3736 =
        builds({3736, 3744, 3763, 3763, 3767, 3768, 3790, 3792, 3798, 3816, 3827});
    if (event == "before_network_start") {
        return network;
    }
    if (event == "before_space_assemble") {
        return space;
    }
    if (event == "before_service_start") {
        return join({everyRun, builds({3716}), after3736});
    }
    // The LAN port line falls between the two space lines. The first network line is not taken
    // from its list because builds() already gives the same text for 3738. That makes 4 + 2 + 11 +
    // 3 = 20 lines.
    if (event == "all") {
        // Build 3738 stands between 3716 and 3736 in the first table; the event "all" runs it too.
        return join({everyRun, builds({3716, 3738}), after3736, {space[0], network[1], space[1]}});
    }
    // An unknown event name gives an empty list, not a failure.
    return {};
}

// Sorts by byte value and keeps duplicates. The last line gets a newline even when text had none:
// lines b and a without a final newline come back as a and b, each with one.
std::string SortedLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string &l : lines) {
        out += l + "\n";
    }
    return out;
}

} // namespace zuvo::test
