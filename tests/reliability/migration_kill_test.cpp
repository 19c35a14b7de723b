// The configuration migration of each start-up event, run by the real program from the settings of an old
// release, in which every step that converts something finds a thing to convert: killed at each system call
// that changes a file and then run again in the same appliance, killed once more during that rerun and run a
// third time, with each such call failed once, and with the changes of files failing from some point on (a
// volume turning read-only) before a run that is not cut short. Afterwards every file is as one uninterrupted
// run leaves it: its content, mode and owner, the converted logs with them. The uninterrupted run is checked
// to have reached each step meant to convert something: the step's file changed against the old settings.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <net/if.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/kill_sweep.h"
#include "tests/support/migration_steps_fixture.h"
#include "tests/support/net_fixture.h"
#include "tests/support/ring_log_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"

using namespace zuvo::test;

namespace {

using Tree = std::map<std::string, std::string>;

// Every folder the steps write in; the snapshot taken before the first run holds them all. The volumes hold
// the shares, whose folders a backup step marks.
const char *const kStateDirs[] = {"/etc", "/usr/zuvo", "/usr/local", "/tmp", "/var", "/volume1", "/volume2"};
// The host's, bound read-only into the appliance: neither compared nor restored.
constexpr char kHostOnly[] = "/etc/alternatives";
constexpr char kSnapshot[] = "/.sandbox/before-migration";
constexpr char kCrontab[] = "/etc/crontab";
// Salted digests of the DDNS step's own record: another salt at every run.
constexpr char kDdnsRecord[] = "/etc/.ddns.conf.passwd_encrypted";

// The calls that change a file: writes, renames, links and removals.
const std::vector<std::string> kCalls = {"write", "rename", "renameat2", "link", "linkat", "unlink", "unlinkat"};
// The calls through which the rewrites of files land or files go: a volume that turns read-only fails them.
const std::vector<std::string> kCommits = {"rename", "renameat2", "link", "linkat", "unlink", "unlinkat"};

void Shell(const std::string &line)
{
    RunResult r = RunProgram({"/bin/sh", "-c", line});
    ASSERT_EQ(r.exitCode, 0) << line << ": " << r.err;
}

// The shares of the model appliance, with a [Global] of quoted values and a continued protocol limit.
std::string OldSmbConf()
{
    std::string model = ModelSmbConf();
    const size_t shares = model.find("[printers]");
    return "[Global]\n"
           "\tworkgroup = \"HOME NET\"\n"
           "\tadmin users = \"@domain admins\"\n"
           "\tmax protocol = \\\n"
           "\t\tSMB2\n"
           "\tserver string = \"a\" \"b\"\n"
           "\tsecurity=user\n" +
           model.substr(shares);
}

// An old ring log of one record, with the event texts it names.
std::string OldRing()
{
    WriteFile("/usr/zuvo/zuvosdk/texts/enu/events", "[11100000]\n11100002=System started.\n");
    RingRecord r;
    r.time = 1614834367;
    r.text2 = "SYSTEM";
    r.eventId = 0x11100002;
    const std::string bytes = RingRecordBytes(r);
    std::string ring = RingFile(16, static_cast<uint32_t>(16 + bytes.size()), 16);
    RingPlace(ring, 16, bytes);
    return ring;
}

// An appliance of build 2000 on which every converting step of the event finds something to convert.
void LayOutOldSettings(const std::string &event)
{
    LayOutShareModelOnVolumes(OldSmbConf(), 64ull << 20);
    LayOutInstalledSettings();
    auto add = [](const std::string &path, const std::string &text) {
        WriteFile(path, (Exists(path) ? ReadFile(path) : std::string()) + text);
    };
    // The wireless card decides two steps of different events: the guest network is made where there is one,
    // its settings removed where there is none.
    const bool wireless = event == "before_service_start";
    WriteFile("/etc.defaults/VERSION", "buildnumber=\"2000\"\nsmallfixnumber=\"0\"\n");
    add("/etc.defaults/zuvoinfo.conf",
        std::string("support_pci_wifi=\"") + (wireless ? "yes" : "no") + "\"\nmaxlanport=\"2\"\n");
    add("/etc/zuvoinfo.conf", "hostname=\"nas-7\"\nrun_ntpdate=\"yes\"\ndomain_dns=\"192.168.1.1\"\n"
                              "dns_mode=\"auto\"\neventpass=\"mail secret\"\nrunsnmpd=\"yes\"\n"
                              "sata_deep_sleep_en=\"1\"\ncifs_recycle_bin_enabled=\"yes\"\nconfigured=\"yes\"\n"
                              "ldapbinded=\"yes\"\n");
    WriteFile("/etc/sysconfig/network", "NETWORKING=yes\nHOSTNAME=\"nas-7\"\n");
    WriteFile("/etc/resolv.conf", "nameserver\t10.0.0.1\n");
    WriteFile("/etc/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\n");
    WriteFile("/etc/ntp.conf", "driftfile /var/lib/ntp/drift\nserver 1.pool.ntp.org\nserver 2.pool.ntp.org prefer\n");
    std::string crontab = "#minute\thour\tmday\tmonth\twday\twho\tcommand\n"
                          "0\t3\t*\t*\t*\troot\t/usr/bin/vacuumdb -a\n"
                          "5\t4\t*\t*\t*\troot\t/bin/rm -f /var/log/*.html\n"
                          "0\t23\t*\t*\t5\troot\t/sbin/poweroff\n"
                          "30\t1\t*\t*\t0,6\troot\t/sbin/poweroff\n"
                          "15\t2\t*\t*\t1\troot\t/usr/zuvo/bin/zuvolocalbkp -a \"daily\"\n"
                          "0\t4-22/6\t*\t*\t*\troot\t/usr/zuvo/bin/zuvolocalbkp -a \"photos\"\n"
                          "45\t3\t*\t*\t3\troot\t/usr/zuvo/bin/zuvonetbkp -a \"offsite\"\n"
                          "20\t1\t*\t*\t4\troot\t/usr/zuvo/bin/zuvonetbkps3 --s3add \"cloud\"\n"
                          "50\t0\t*\t*\t*\troot\t/usr/zuvo/bin/zuvolunbkp --eq \"lun1\"\n"
                          "5\t4\t*\t*\t2\troot\t/usr/zuvo/bin/autoupdate.php\n"
                          "0\t1\t*\t*\t*\troot\t/usr/sbin/ntpdate pool.ntp.org\n";
    for (const char *disk : {"sda", "sdb", "sdc", "sdd", "sde"}) {
        crontab += std::string("0\t3\t*\t*\t*\troot\t/usr/zuvo/bin/smartctl -t short /dev/") + disk + "\n";
    }
    WriteFile(kCrontab, crontab, 0644);
    WriteFile("/usr/zuvo/etc/smarttasks.info", "sda\tquick\t7f\t3:30\nsdb\textend\t41\t22:05\nsdc,sdd\tquick\t2\t0:00\n"
                                               "\nsde\tquick\t7f\t3:30\nsdb\tquick\t7f\t3:30\n");
    WriteFile("/etc/zuvolocalbkp.conf", "[daily]\n\tbkp_shares=\"photo,music\"\n[photos]\n\tbkp_shares=\"photo\"\n"
                                        "[manual]\n\tbkp_shares=\"music\"\n");
    WriteFile("/etc/zuvonetbkp.conf", "[offsite]\n\tbkp_server=\"nas2\"\n\tbkp_shares=\"music\"\n");
    WriteFile("/etc/zuvonetbkps3.conf", "[cloud]\n\tbucket=\"b1\"\n\tbkp_shares=\"photo\"\n");
    WriteFile("/usr/zuvo/etc/lunbkp/lunbkptask.conf", "[lun1]\n\tdest_type=1\n\tfull_path=music/lun\n"
                                                      "\tbkp_server=nas2\n");
    WriteFile("/etc/ddns.conf", "[Quintara]\n\tusername=u1\n\tpasswd=ddns secret\n"
                                "[ddnsnest.com]\n\tprovider=ddnsnest.com\n\tpasswd=other\n");
    WriteFile("/usr/zuvo/etc/zuvosms.conf", "[Orange]\n\tserver=\"Orange\"\n[zuvosms]\n\tsms_enable=\"no\"\n"
                                            "\tserver=\"clickatell\"\n\tpasswd=\"" +
                                                OlderStoredForm("sms secret") + "\"\n");
    MakeDirs("/usr/zuvo/etc/private", 0700);
    WriteFile("/usr/zuvo/etc/private/smbpasswd",
              "root:0:XXXX:YYYY:[U          ]:LCT-00000000:\n"
              "# a note\n"
              "\n"
              "guest:1000:NO PASSWORD:NO PASSWORD:[UX         ]:LCT-00000000:\n"
              "no colon at all\n"
              "alice:1025:XXXX:YYYY:[U          ]:LCT-00000000:\n"
              "bob:abc:XXXX:YYYY:[U          ]:LCT-00000000:\n",
              0600);
    WriteFile("/usr/zuvo/etc.defaults/smb.conf", "[global]\n\tsecurity=user\n\tmax protocol=SMB2\n");
    AddStandinInterface({"eth0", IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MULTICAST, "00:11:32:aa:bb:01",
                         "192.168.1.5", "255.255.255.0", ""});
    WriteFile("/usr/zuvo/etc/smbinfo.conf", "[global]\n    log level=1\n    register nic=eth0,eth9\n");
    WriteFile("/usr/zuvo/etc/manutil.conf", "old\n");
    WriteFile("/usr/zuvo/etc/php.ini", "old\n");
    WriteFile("/usr/zuvo/apache/conf/server-ca.crt", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    WriteFile("/usr/zuvo/etc/sites-enabled/a.alt_port.conf", "RewriteEngine on\n");
    MakeDirs("/usr/zuvo/etc/sites-available");
    WriteFile("/usr/zuvo/etc/snmpd.conf", "syscontact admin\n");
    WriteFile("/usr/local/etc/rc.d/pkg.sh", "#!/bin/sh\n", 0755);
    WriteFile("/usr/local/etc/rc.d/gone.sh", "#!/bin/sh\n", 0755);
    MakeDirs("/var/packages/pkg");
    for (const char *name : {"aliases", "dovecot.conf", "main.cf", "master.cf"}) {
        WriteFile(std::string("/usr/zuvo/raviveru/etc/") + name, std::string("old ") + name + "\n");
    }
    MakeDirs("/usr/zuvo/etc/packages/PostQuay");
    WriteFile("/etc/sysconfig/network-scripts/ifcfg-lbr0", "DEVICE=lbr0\nBOOTPROTO=static\nIPADDR=10.1.1.1\n"
                                                           "NETMASK=255.255.255.0\n");
    WriteFile("/usr/zuvo/etc/pci-wireless.info", "wlan0\n");
    WriteFile("/etc/nfs/zuvo_nfs_conf", "nfs_enable=yes\n");
    MakeDirs("/usr/zuvo/etc/zuvovpnclient/openvpn");
    WriteFile("/usr/zuvo/etc/zuvovpnclient/openvpn/ovpn_home.conf", "remote=vpn.example\n");
    WriteFile("/etc.defaults/profile", "PATH=/bin:/usr/bin\n");
    WriteFile("/etc/profile", "PATH=/bin\n");
    // Empty: the appliance's own programs read it too.
    WriteFile("/etc/ld.so.preload", "");
    WriteFile("/var/services/homes/admin/.profile", "PATH=/opt/bin\n");
    WriteFile("/var/lib/dpkg/status", "Package: x\n");
    WriteFile("/var/log/zuvosys.log", OldRing());
}

// The steps each event runs that convert something, each with the file whose change shows that the step was
// reached, and a text of that file that the step adds or takes away (empty: any change), where several steps
// share the file.
struct Reach {
    const char *event;
    const char *step;
    const char *path;
    const char *text;
};
const Reach kReaches[] = {
    {"before_network_start", "UpdateHostnameConf", "/etc/hostname", ""},
    {"before_network_start", "MigrateCheckInfoMaxLanPort", "/etc/zuvoinfo.conf", "maxlanport="},
    {"before_network_start", "MigrateRemoveWirelessConf", "/usr/zuvo/etc/pci-wireless.info", ""},
    {"before_network_start", "MigrateTruncateDpkgStatus", "/var/lib/dpkg/status", ""},
    {"before_space_assemble", "MigrateSetConfigureToNo", "/etc/zuvoinfo.conf", "configured=\"yes\""},
    {"before_service_start", "UpdateUnlinkManUtil", "/usr/zuvo/etc/manutil.conf", ""},
    {"before_service_start", "UpdateUnlinkOldPHPConf", "/usr/zuvo/etc/php.ini", ""},
    {"before_service_start", "UpdateCrondConf", kCrontab, "vacuumdb"},
    {"before_service_start", "UpdateZoneInfo", "/etc/localtime", ""},
    {"before_service_start", "UpdateServerCACertPath", "/usr/zuvo/etc/ssl/ssl.intercrt/server-ca.crt", ""},
    {"before_service_start", "UpdateBkpConf", "/etc/zuvonetbkps3.conf", "bkp_shares"},
    {"before_service_start", "UpdateApacheAltPortConf", "/usr/zuvo/etc/sites-enabled/a.alt_port.conf", ""},
    {"before_service_start", "UpdateEventPassCrypted", "/etc/zuvoinfo.conf", "eventpass="},
    {"before_service_start", "UpdateSmbPasswdDropSystemUsers", "/usr/zuvo/etc/private/smbpasswd", "root:"},
    {"before_service_start", "UpdateRemovePackageRcScripts", "/usr/local/etc/rc.d/pkg.sh", ""},
    {"before_service_start", "UpdateReEncryptEventPass", "/etc/zuvoinfo.conf", "eventpasscrypted="},
    {"before_service_start", "UpdateReEncryptSmsPasswd", "/usr/zuvo/etc/zuvosms.conf", ""},
    {"before_service_start", "UpdateNtpToNtpd", "/etc/zuvoinfo.conf", "run_ntpdate="},
    {"before_service_start", "UpdateSnmpCommunity", "/usr/zuvo/etc/snmpd.conf", "rocommunity"},
    {"before_service_start", "UpdateRecycleBinConf", "/etc/zuvoinfo.conf", "cifs_recycle_bin_enabled"},
    {"before_service_start", "UpdateBackupOldMailConf", "/usr/zuvo/etc/packages/PostQuay/OldConf/main.cf", ""},
    {"before_service_start", "UpdateNtpdToNtpClientServer", "/etc/zuvoinfo.conf", "run_ntp_server="},
    {"before_service_start", "UpdateDomainDns", "/etc/zuvoinfo.conf", "domain_dns="},
    {"before_service_start", "UpdateDDNSHeartbeat", "/etc/ddns.conf", "enable_heartbeat"},
    {"before_service_start", "UpdateNtpConf", "/etc/ntp.conf", ""},
    {"before_service_start", "UpdateSmartTestSchedule", "/usr/zuvo/etc/smarttasks.info", ""},
    {"before_service_start", "UpdateGuestNetConf", "/etc/sysconfig/network-scripts/ifcfg-gbr", ""},
    {"before_service_start", "UpdateNsswitchConf", "/etc/nsswitch.conf", ""},
    {"before_service_start", "UpdatePoweroffSchedule", kCrontab, "/sbin/poweroff"},
    {"before_service_start", "UpdateTftpServiceConf", "/usr/zuvo/etc/services.d/zuvo_tftpsys.sc", ""},
    {"before_service_start", "UpdateSmbMaxProtocol", "/usr/zuvo/etc/smb.conf", "max protocol"},
    {"before_service_start", "UpdateBackupTaskSchedule", kCrontab, "zuvolocalbkp"},
    {"before_service_start", "UpdateConvertOldLogs", "/var/log/zuvosys.log", ""},
    {"before_service_start", "UpdateAutoUpdateSchedule", kCrontab, "autoupdate.php"},
    {"before_service_start", "UpdateDDNSConfDNSPod", "/etc/ddns.conf", "[ddnsnest.cn]"},
    {"before_service_start", "UpdateSmsProviderOrange", "/usr/zuvo/etc/zuvosms.conf", "[Orange]"},
    {"before_service_start", "UpdateDiskWarningPercent", "/etc/zuvoinfo.conf", "usb_disk_warning_percent=\"1\""},
    {"before_service_start", "UpdateOpenVpnClientConf", "/usr/zuvo/etc/zuvovpnclient/openvpn/ovpn_home.conf", ""},
    {"before_service_start", "UpdateNfsV4Conf", "/etc/nfs/zuvo_nfs_conf", ""},
    {"before_service_start", "UpdateDDNSPasswdEncrypt", kDdnsRecord, ""},
    {"before_service_start", "UpdateLunBkpTaskConf", "/usr/zuvo/etc/lunbkp/lunbkptask.conf", "dest_type=1"},
    {"before_service_start", "UpdateProfileConf", "/etc/ld.so.preload", ""},
    {"before_service_start", "MigrateRemoveSataDeepSleep", "/etc/zuvoinfo.conf", "sata_deep_sleep_en"},
    {"before_service_start", "MigrateCheckRegisterNic", "/usr/zuvo/etc/smbinfo.conf", "eth9"},
};

// Every path under root with what it is: its mode, owner and group, then its content ("dir" for a folder,
// "-> target" for a link).
void Collect(const std::string &root, Tree &tree)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        if (path == kHostOnly) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            continue;
        }
        std::ostringstream head;
        head << std::oct << (st.st_mode & 07777) << std::dec << " " << st.st_uid << ":" << st.st_gid << " ";
        if (S_ISLNK(st.st_mode)) {
            tree[path] = head.str() + "-> " + fs::read_symlink(it->path(), ec).string();
        } else if (S_ISDIR(st.st_mode)) {
            tree[path] = head.str() + "dir";
        } else {
            tree[path] = head.str() + ReadFile(path);
        }
    }
}

// The settings files of key lines, read by key: a rerun after a failed step may write a key that the failed
// run did not get to in another place.
const char *const kKeyFiles[] = {"/etc/zuvoinfo.conf"};

// The backup settings, whose keys a backup task's conversion adds to its section: a rerun after a failed step
// may put one before another that the step before it renamed, and their readers look keys up by name.
const char *const kBackupConfs[] = {"/etc/zuvolocalbkp.conf", "/etc/zuvonetbkp.conf", "/etc/zuvonetbkps3.conf",
                                    "/usr/zuvo/etc/lunbkp/lunbkptask.conf"};

// A [section] file with the lines of each section in sorted order.
std::string SortedWithinSections(const std::string &text)
{
    std::string out;
    std::vector<std::string> body;
    auto flush = [&] {
        std::sort(body.begin(), body.end());
        for (const std::string &line : body) {
            out += line + "\n";
        }
        body.clear();
    };
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') {
            flush();
            out += line + "\n";
        } else {
            body.push_back(line);
        }
    }
    flush();
    return out;
}

// The scheduled tasks, and the files that name a task by its id: the crontab's lines that run one and the
// backup settings of each task. A rerun after a failed step makes the same tasks in another order, so that
// they get other ids (a failed conversion gives back the ids of the tasks it took away, and the next step
// takes them); crond, the backups and the web interface only go from an id to its task. So each id is
// written as the task it names in the store: a task made twice stands twice, one lost or an id that names
// no task (a crontab line left behind) still shows.
constexpr char kTaskStore[] = "/usr/zuvo/etc/scheduled_tasks";
constexpr char kTaskCache[] = "/tmp/scheduled_tasks";

// A store's sections, [id] with its lines but the "id=" line, by id; each text of lines in sorted order.
std::map<std::string, std::string> TasksById(const std::string &text, std::string &outside)
{
    std::map<std::string, std::vector<std::string>> lines;
    std::vector<std::string> *current = nullptr;
    std::string id;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            id = line.substr(1, line.size() - 2);
            current = &lines[id];
            if (!current->empty()) {
                // A second section of the id.
                current->push_back("\1again");
            }
        } else if (current == nullptr) {
            outside += line + "\n";
        } else if (line != "id=" + id) {
            current->push_back(line);
        }
    }
    std::map<std::string, std::string> tasks;
    for (auto &[key, body] : lines) {
        std::sort(body.begin(), body.end());
        for (const std::string &line : body) {
            tasks[key] += line + "\n";
        }
    }
    return tasks;
}

// The entry's mode and owner ("644 0:0 "), and its content.
std::pair<std::string, std::string> SplitEntry(const std::string &entry)
{
    const size_t end = entry.find(' ', entry.find(' ') + 1) + 1;
    return {entry.substr(0, end), entry.substr(end)};
}

// The store as its tasks, each under the name of its content, in their order; the names of the store's ids.
std::string TasksByContent(const std::string &entry, std::map<std::string, std::string> *names)
{
    auto [head, text] = SplitEntry(entry);
    std::string out = head;
    std::map<std::string, std::string> tasks = TasksById(text, out);
    std::vector<std::string> contents;
    for (const auto &[id, content] : tasks) {
        contents.push_back(content);
    }
    std::sort(contents.begin(), contents.end());
    auto nameOf = [&](const std::string &content) {
        return "task " + std::to_string(std::lower_bound(contents.begin(), contents.end(), content) - contents.begin());
    };
    for (const std::string &content : contents) {
        out += "[" + nameOf(content) + "]\n" + content;
    }
    if (names != nullptr) {
        for (const auto &[id, content] : tasks) {
            (*names)[id] = nameOf(content);
        }
    }
    return out;
}

// text with each id that the pattern's first group matches written as the task it names.
std::string NameIds(const std::string &text, const std::regex &pattern, const std::map<std::string, std::string> &names)
{
    std::string out;
    size_t from = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        const std::ssub_match &id = (*it)[1];
        const size_t at = static_cast<size_t>(id.first - text.begin());
        auto name = names.find(id.str());
        out += text.substr(from, at - from) + (name != names.end() ? name->second : "no task " + id.str());
        from = at + id.str().size();
    }
    return out + text.substr(from);
}

// What the sweep compares. Loosely: the crontab as a multiset of lines (a rerun may write a converted line in
// another place, and crond reads no order into them); the scheduled tasks by their content, and each id in the
// crontab and the backup settings as the task it names; the DDNS step's record by the sections it names alone
// (its digests are salted anew at every run), a note of the DDNS service's old section taken for one of its
// new section; the settings file of key lines as a multiset of lines and the
// backup settings by the keys of each section, in any order;
// of "/var/log" only the old logs, the converted ones and their
// marks (the rest tells of the killed run too); the caches of the account and share databases in "/tmp", made
// again from their files with a new hash seed; and a temporary file of a rewrite that the kill cut short,
// which no reader ever takes for the file, is left out. Everything else byte for byte, with mode and owner.
Tree Result(const Tree &want = {})
{
    Tree t;
    for (const char *dir : kStateDirs) {
        Collect(dir, t);
    }
    static const std::regex temporary("^.*\\.[A-Za-z0-9]{6}$");
    static const std::regex logs(
        "^/var/log(/zuvolog(/.*)?|/\\.?zuvo(sys|conn|backup|copy|netbkp|sur)\\.log(\\.converted)?)?$");
    for (auto it = t.begin(); it != t.end();) {
        bool left = std::regex_match(it->first, temporary) && want.count(it->first) == 0;
        bool capture = (it->first.rfind("/var/log/", 0) == 0 && !std::regex_match(it->first, logs)) ||
                       it->first.rfind("/tmp/.db.", 0) == 0;
        it = left || capture ? t.erase(it) : std::next(it);
    }
    if (t.count(kTaskStore)) {
        std::map<std::string, std::string> names;
        t[kTaskStore] = TasksByContent(t[kTaskStore], &names);
        static const std::regex run("--run id=([0-9]+)");
        static const std::regex schedule("schedule_id=\"?([0-9]+)");
        if (t.count(kCrontab)) {
            t[kCrontab] = NameIds(t[kCrontab], run, names);
        }
        for (const char *path : kBackupConfs) {
            if (t.count(path)) {
                t[path] = NameIds(t[path], schedule, names);
            }
        }
    }
    if (t.count(kTaskCache)) {
        t[kTaskCache] = TasksByContent(t[kTaskCache], nullptr);
    }
    if (t.count(kCrontab)) {
        t[kCrontab] = SortedLines(t[kCrontab]);
    }
    for (const char *path : kKeyFiles) {
        if (t.count(path)) {
            t[path] = SortedLines(t[path]);
        }
    }
    for (const char *path : kBackupConfs) {
        if (t.count(path)) {
            t[path] = SortedWithinSections(t[path]);
        }
    }
    if (t.count(kDdnsRecord)) {
        // A run whose move of the DDNS service to its China section failed, or whose removal of the old section
        // after the copy failed, notes the password in the old section ("ddnsnest.com"); the rerun moves it and
        // knows it by that note. The note of a section that no longer stands is harmless: a password is only
        // taken as written when it is the very encrypted value noted, which no password typed in later is, so
        // the note keeps no password from being encrypted. It stands for the China section's note then.
        auto [head, text] = SplitEntry(t[kDdnsRecord]);
        std::set<std::string> names;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            names.insert(line.substr(0, line.rfind('\t')));
        }
        const bool oldSectionGone =
            t.count("/etc/ddns.conf") != 0 && t["/etc/ddns.conf"].find("[ddnsnest.com]") == std::string::npos;
        if (oldSectionGone && names.erase("ddnsnest.com") != 0) {
            names.insert("ddnsnest.cn");
        }
        t[kDdnsRecord] = head;
        for (const std::string &name : names) {
            t[kDdnsRecord] += name + "\n";
        }
    }
    return t;
}

// The ways a run is cut short or fails at a point of one call: killed; killed, and its rerun killed too;
// failed once; failed from there on, with every later change of a file.
enum class Cut { kKilled, kKilledTwice, kFailedOnce, kReadOnly };

class MigrationKill : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        LayOutOldSettings(GetParam());
        for (const char *dir : kStateDirs) {
            MakeDirs(dir);
        }
        for (const char *dir : kStateDirs) {
            Shell(std::string("mkdir -p ") + kSnapshot + dir + " && cp -a " + dir + "/. " + kSnapshot + dir + "/");
        }
        Shell(std::string("rm -rf ") + kSnapshot + kHostOnly);
    }

    static void Restore()
    {
        for (const char *dir : kStateDirs) {
            Shell(std::string("find ") + dir + " -mindepth 1 -maxdepth 1 ! -path " + kHostOnly +
                  " -exec rm -rf {} + && cp -a " + kSnapshot + dir + "/. " + dir + "/");
        }
    }

    static std::vector<std::string> Migration()
    {
        return {BuiltProgram("updater/updater"), "-c", GetParam(), "-p", "/etc.defaults/VERSION"};
    }

    void Sweep(Cut cut);
};

// What differs from the uninterrupted run after a point's last run, "" when nothing.
std::string Wrong(const Tree &want, int wantExit, const std::vector<SweepRun> &cut, const SweepRun &last)
{
    std::string wrong;
    for (const SweepRun &r : cut) {
        if (r.timedOut) {
            wrong += " a run hangs;";
        }
    }
    if (last.timedOut) {
        wrong += " the last run hangs;";
    } else if (last.exitCode != wantExit) {
        wrong += " the last run exits " + std::to_string(last.exitCode) + ";";
    }
    const Tree got = Result(want);
    if (got != want) {
        wrong += " the last run leaves another result:\n" + TreeDifferences(want, got, 600);
    }
    for (const std::string &p : StrayProcesses()) {
        wrong += " process " + p + " still runs;";
    }
    return wrong;
}

// Runs the event once uninterrupted, then for each point of the calls that change files (a sample of them in
// `make test`) the cut given, then a run to the end; each point must end as the uninterrupted run did.
void MigrationKill::Sweep(Cut cut)
{
    SweepRun whole = RunToEnd(Migration());
    ASSERT_FALSE(whole.timedOut);
    ASSERT_EQ(whole.exitCode, 0) << SweepErrors();
    const Tree want = Result();
    Restore();
    SweepRun counted;
    std::map<std::string, int> counts = CountCalls(Migration(), kCalls, false, &counted);
    ASSERT_EQ(counted.exitCode, whole.exitCode) << SweepErrors();
    ASSERT_TRUE(Result(want) == want) << "a traced run differs:\n" << TreeDifferences(want, Result(want), 600);

    std::vector<std::string> failed;
    int points = 0;
    auto check = [&](const std::string &point, const std::vector<SweepRun> &runs, const SweepRun &last) {
        ++points;
        const std::string wrong = Wrong(want, whole.exitCode, runs, last);
        if (!wrong.empty()) {
            if (failed.size() < 3) {
                ADD_FAILURE() << point << ":" << wrong;
            }
            failed.push_back(point);
        }
    };
    // A volume that turns read-only fails every later rewrite and removal, whichever call it is.
    const std::vector<std::string> calls = cut == Cut::kReadOnly ? std::vector<std::string>{"rename"} : kCalls;
    for (const std::string &call : calls) {
        std::printf("%s: %d calls\n", call.c_str(), counts[call]);
        // `make test` tries a few evenly spread points of the calls that most changes go through; of a cut
        // made of several runs, one point each.
        const int sample = cut != Cut::kKilled ? 1 : call == "write" ? 3 : call == "rename" || call == "unlink" ? 2 : 1;
        for (int n : SweepPoints(counts[call], sample)) {
            if (!PointWanted(call, n)) {
                continue;
            }
            const std::string point = call + " #" + std::to_string(n) + " of " + std::to_string(counts[call]);
            Restore();
            if (cut == Cut::kKilled) {
                SweepRun killed = RunKilledAt(Migration(), call, n, false);
                check(point + " killed", {killed}, RunToEnd(Migration()));
            } else if (cut == Cut::kKilledTwice) {
                // The rerun killed in turn, at the same call half as far in, then a third run.
                const int m = std::max(1, n / 2);
                SweepRun killed = RunKilledAt(Migration(), call, n, false);
                SweepRun again = RunKilledAt(Migration(), call, m, false);
                check(point + " killed, the rerun killed at #" + std::to_string(m), {killed, again},
                      RunToEnd(Migration()));
            } else if (cut == Cut::kFailedOnce) {
                // As a full or failing disk fails it.
                SweepRun once = RunFailedAt(Migration(), call, n, call == "write" ? "ENOSPC" : "EIO", false);
                check(point + " failed once", {once}, RunToEnd(Migration()));
            } else {
                SweepRun readOnly = RunFailedFrom(Migration(), kCommits, n, "EROFS", false);
                check(point + " and every later change failed", {readOnly}, RunToEnd(Migration()));
            }
        }
    }
    std::printf("%d points\n", points);
    ExpectNoFailedPoints(failed);
}

// The uninterrupted run reached every step that the event runs and that converts something.
TEST_P(MigrationKill, EveryConvertingStepIsReached)
{
    const Tree old = Result();
    SweepRun whole = RunToEnd(Migration());
    ASSERT_FALSE(whole.timedOut);
    ASSERT_EQ(whole.exitCode, 0) << SweepErrors() << [] {
        std::string log;
        for (const std::string &line : SyslogTexts()) {
            log += line + "\n";
        }
        return log;
    }();
    const Tree want = Result();
    for (const Reach &r : kReaches) {
        if (std::string(r.event) != GetParam()) {
            continue;
        }
        auto holds = [&](const Tree &t) {
            auto it = t.find(r.path);
            return it == t.end() ? std::string("\1absent") : it->second;
        };
        const std::string before = holds(old);
        const std::string after = holds(want);
        const bool reached =
            *r.text == '\0' ? before != after
                            : (before.find(r.text) != std::string::npos) != (after.find(r.text) != std::string::npos);
        EXPECT_TRUE(reached) << r.step << " changed nothing in " << r.path;
    }
}

TEST_P(MigrationKill, ARunKilledAtAnyPointIsFinishedByTheNext)
{
    Sweep(Cut::kKilled);
}

TEST_P(MigrationKill, ARerunKilledInTurnIsFinishedByAThirdRun)
{
    Sweep(Cut::kKilledTwice);
}

TEST_P(MigrationKill, ACallThatFailsOnceIsMadeGoodByTheNextRun)
{
    Sweep(Cut::kFailedOnce);
}

TEST_P(MigrationKill, AVolumeThatTurnsReadOnlyLosesNothing)
{
    Sweep(Cut::kReadOnly);
}

INSTANTIATE_TEST_SUITE_P(Events, MigrationKill,
                         testing::Values("before_network_start", "before_space_assemble", "before_service_start"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             std::string name;
                             for (const char *c = info.param; *c != '\0'; ++c) {
                                 if (*c != '_') {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

} // namespace
