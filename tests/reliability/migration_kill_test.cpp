// The configuration migration of each start-up event, run by the real program from the settings of an old
// release, in which every step that converts something finds a thing to convert: killed at each system call
// that changes a file and then run again in the same appliance, killed once more during that rerun and run a
// third time, with each such call failed once, and with the changes of files failing from some point on (a
// volume turning read-only) before a run that is not cut short. Afterwards every file is as one uninterrupted
// run leaves it: its content, mode and owner, the converted logs with them. The uninterrupted run is checked
// to have reached each step meant to convert something: the step's file changed against the old settings.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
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
#include "zuvosched/sched_store.h"
#include "zuvosched/sched_task.h"
#include "zuvosched/zuvoschedgetter.h"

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

// The shares of the model appliance, with a [Global] of quoted values and a continued protocol limit; or those
// of a member of an Active Directory domain, where the domain is left.
std::string OldSmbConf(bool member)
{
    std::string model = ModelSmbConf();
    const std::string shares = model.substr(model.find("[printers]"));
    if (member) {
        return "[global]\n\tsecurity=ads\n\trealm=CORP.EXAMPLE\n\tworkgroup=CORP\n" + shares;
    }
    return "[Global]\n"
           "\tworkgroup = \"HOME NET\"\n"
           "\tadmin users = \"@domain admins\"\n"
           "\tmax protocol = \\\n"
           "\t\tSMB2\n"
           "\tserver string = \"a\" \"b\"\n"
           "\tsecurity=user\n" +
           shares;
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
    // A model without domain support leaves the domain it was joined to before the spaces are assembled.
    const bool member = event == "before_space_assemble";
    LayOutShareModelOnVolumes(OldSmbConf(member), 64ull << 20);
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
    if (member) {
        add("/etc/zuvoinfo.conf", "domainjoined=\"yes\"\nenableduserhome=\"yes\"\n");
    }
    WriteFile("/etc/sysconfig/network", "NETWORKING=yes\nHOSTNAME=\"nas-7\"\n");
    WriteFile("/etc/resolv.conf", "nameserver\t10.0.0.1\n");
    WriteFile("/etc/nsswitch.conf", member ? "passwd: files winbind\nshadow: files winbind\ngroup: files winbind\n"
                                           : "passwd: files\nshadow: files\ngroup: files\n");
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
    // The IPsec libraries under "/usr/local" (the program's own new place, "/usr/sbin", is the host's).
    for (const char *name : {"a.so", "b.so"}) {
        WriteFile(std::string("/usr/local/lib/ipsec/") + name, std::string("lib ") + name + "\n", 0755);
    }
    // A backup destination in the share photo that keeps a copy of a folder of music.
    MakeDirs("/volume2/photo/NAS1/music/2012");
    WriteBackupDestination("/volume2/photo", "NAS1", {"/volume1/music/2012"});
    // A backup task of a release that had scheduled tasks already, with its old command.
    std::unique_ptr<ZUVO_SCHED_TASK, decltype(&ZUVOSchedTaskFree)> task(ZUVOSchedTaskAlloc(), ZUVOSchedTaskFree);
    std::strcpy(task->szCmd, "/usr/zuvo/bin/zuvolocalbkp --old manual");
    ASSERT_EQ(ZUVOSchedTaskSave(task.get()), 0);
    long id = 0;
    ASSERT_EQ(ZUVOSchedTaskIDGet(&id, task.get()), 0);
    WriteFile("/etc/zuvolocalbkp.conf",
              ReadFile("/etc/zuvolocalbkp.conf") + "\tschedule_id=\"" + std::to_string(id) + "\"\n");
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
    {"before_space_assemble", "MigrateCheckDomainConf", "/etc/zuvoinfo.conf", "domainjoined=\"yes\""},
    {"before_space_assemble", "MigrateCheckDomainConf", "/etc/zuvoinfo.conf", "enableduserhome=\"yes\""},
    {"before_space_assemble", "MigrateCheckDomainConf", "/etc/nsswitch.conf", "winbind"},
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
    // The store keeps commands in Base64: this is the old one, "/usr/zuvo/bin/zuvolocalbkp --old manual".
    {"before_service_start", "UpdateBackupSchedCommand", "/usr/zuvo/etc/scheduled_tasks",
     "L3Vzci96dXZvL2Jpbi96dXZvbG9jYWxia3AgLS1vbGQgbWFudWFs"},
    {"before_service_start", "UpdateConvertOldLogs", "/var/log/zuvosys.log", ""},
    {"before_service_start", "UpdateAutoUpdateSchedule", kCrontab, "autoupdate.php"},
    {"before_service_start", "UpdateDDNSConfDNSPod", "/etc/ddns.conf", "[ddnsnest.cn]"},
    {"before_service_start", "UpdateSmsProviderOrange", "/usr/zuvo/etc/zuvosms.conf", "[Orange]"},
    {"before_service_start", "UpdateFolderBkpMetadata", "/volume2/photo/NAS1/music/2012/.MetaUpdate", ""},
    {"before_service_start", "UpdateDiskWarningPercent", "/etc/zuvoinfo.conf", "usb_disk_warning_percent=\"1\""},
    {"before_service_start", "UpdateIpsecPath", "/usr/zuvo/ipsec/lib/b.so", ""},
    {"before_service_start", "UpdateOpenVpnClientConf", "/usr/zuvo/etc/zuvovpnclient/openvpn/ovpn_home.conf", ""},
    {"before_service_start", "UpdateNfsV4Conf", "/etc/nfs/zuvo_nfs_conf", ""},
    {"before_service_start", "UpdateDDNSPasswdEncrypt", kDdnsRecord, ""},
    {"before_service_start", "UpdateLunBkpTaskConf", "/usr/zuvo/etc/lunbkp/lunbkptask.conf", "dest_type=1"},
    {"before_service_start", "UpdateProfileConf", "/etc/ld.so.preload", ""},
    {"before_service_start", "MigrateRemoveSataDeepSleep", "/etc/zuvoinfo.conf", "sata_deep_sleep_en"},
    {"before_service_start", "MigrateCheckRegisterNic", "/usr/zuvo/etc/smbinfo.conf", "eth9"},
};

// What a run reports as success although a failure kept it from converting, since the failure is only logged
// there, so that a run that met one exits 0 with the state otherwise than an uninterrupted run: each with the file
// it writes and a text of the lines where it shows (empty: any line, or the file itself), and why.
struct Quiet {
    const char *step;
    const char *path;
    const char *text;
};
const Quiet kQuiet[] = {
    // The progress shown while the updater runs, in "/tmp": its callers never look at a failed write.
    {"the updater's progress", "/tmp/update.progress", ""},
    // Removes the wireless settings of a model without a wireless card and looks at no result.
    {"MigrateRemoveWirelessConf", "/etc/sysconfig/network-scripts/ifcfg-wlan0", ""},
    {"MigrateRemoveWirelessConf", "/etc/sysconfig/network-scripts/ifcfg-lbr0", ""},
    {"MigrateRemoveWirelessConf", "/etc/sysconfig/network-scripts/ifcfg-br0", ""},
    {"MigrateRemoveWirelessConf", "/etc/sysconfig/network-scripts/ifcfg-eth0", "BRIDGE"},
    {"MigrateRemoveWirelessConf", "/usr/zuvo/etc/pci-wireless.info", ""},
    // The backup settings: each section is written back without its result being looked at, and the conversion
    // of the crontab lines into tasks reports a failure only when memory runs out; a task not made leaves its
    // crontab line, and the tasks made after it take other ids, which every line and setting naming one shows.
    {"UpdateBkpConf", "/etc/zuvolocalbkp.conf", ""},
    {"UpdateBkpConf", "/etc/zuvonetbkp.conf", ""},
    {"UpdateBkpConf", "/etc/zuvonetbkps3.conf", ""},
    {"UpdateBackupTaskSchedule", kCrontab, ""},
    {"UpdateBackupTaskSchedule", "/usr/zuvo/etc/scheduled_tasks", ""},
    {"UpdateBackupTaskSchedule", "/tmp/scheduled_tasks", ""},
    {"UpdateBackupTaskSchedule", "/usr/zuvo/etc/lunbkp/lunbkptask.conf", ""},
    // The old DNS key goes without its removal's result being looked at.
    {"UpdateDomainDns", "/etc/zuvoinfo.conf", "domain_dns="},
    // Never fails: the heartbeat switch of the maker's own DDNS section.
    {"UpdateDDNSHeartbeat", "/etc/ddns.conf", "enable_heartbeat"},
    // Derives the guest network and logs every failure.
    {"UpdateGuestNetConf", "/etc/sysconfig/network-scripts/ifcfg-gbr", ""},
    {"UpdateGuestNetConf", "/etc/dhcpd/dhcpd-gbr-gbr.info", ""},
    {"UpdateGuestNetConf", "/etc/dhcpd/dhcpd-gbr-gbr.conf", ""},
    // Never fails: a password it could not encrypt stays as it was, and its record tells the next run.
    {"UpdateDDNSPasswdEncrypt", "/etc/ddns.conf", "passwd="},
    {"UpdateDDNSPasswdEncrypt", kDdnsRecord, ""},
    // A start script whose removal fails stays, unlooked at; the next run removes it.
    {"UpdateRemovePackageRcScripts", "/usr/local/etc/rc.d/pkg.sh", ""},
    // The old global switch goes once every share has its recycle bin, without the removal's result being
    // looked at; a rerun converts again, which changes nothing.
    {"UpdateRecycleBinConf", "/etc/zuvoinfo.conf", "cifs_recycle_bin_enabled"},
    // Never fails: each line of the NTP setup it could not drop or put in is logged.
    {"UpdateNtpConf", "/etc/ntp.conf", ""},
    // Once every schedule is a task and the old lines are gone, the file and its mark go unlooked at.
    {"UpdateSmartTestSchedule", "/usr/zuvo/etc/smarttasks.info", ""},
    {"UpdateSmartTestSchedule", "/usr/zuvo/etc/.smarttasks.info.converted", ""},
    // The replaced lines are removed and appended without a look at the result; the record of the lines being
    // replaced goes so too.
    {"UpdatePoweroffSchedule", "/etc/.crontab.poweroff_converting", ""},
    // Derives the guest network's server switch too.
    {"UpdateGuestNetConf", "/etc/dhcpd/.dhcpd-gbr-gbr.switched_off", ""},
    // A log whose conversion fails is logged and stays for the next run, and so does its mark.
    {"UpdateConvertOldLogs", "/var/log/zuvosys.log", ""},
    {"UpdateConvertOldLogs", "/var/log/zuvolog/zuvosys.log", ""},
    {"UpdateConvertOldLogs", "/var/log/.zuvosys.log.converted", ""},
    // Never fail: each logs what it could not move, rewrite or remove.
    {"UpdateDDNSConfDNSPod", "/etc/ddns.conf", "ddnsnest"},
    {"UpdateOpenVpnClientConf", "/usr/zuvo/etc/zuvovpnclient/openvpn/ovpn_home.conf", ""},
    {"UpdateNfsV4Conf", "/etc/nfs/zuvo_nfs_conf", ""},
    {"MigrateRemoveSataDeepSleep", "/etc/zuvoinfo.conf", "sata_deep_sleep_en"},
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

// The copies the domain leave takes of the files it changes, for its own roll-back: every leave takes them anew,
// of what it finds, and a leave that ends well reads them no more. A rerun after a leave cut short in the
// middle of the name-service switch copies the switch as that run left it.
const char *const kLeaveCopies[] = {"/etc/nsswitch.conf.bak", "/usr/zuvo/etc/smb.conf.bak",
                                    "/usr/zuvo/etc/private/workgroup.bak"};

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

// Every path of the folders the steps write in, as Collect gives it.
Tree Collected()
{
    Tree t;
    for (const char *dir : kStateDirs) {
        Collect(dir, t);
    }
    return t;
}

// Files of the system whose names end as a temporary's does: the DNS servers given and the list being installed.
const char *const kOwnNames[] = {"/etc/resolv.conf.static", "/etc/resolv.conf.update"};

// What a run cut short leaves beside a file it was changing, which no reader takes for the file: the
// temporary of a rewrite ("<file>.XXXXXX", beside a file or a mark that may be gone again) and the lock file of
// a file's line edits ("<file>.lock", taken and removed by the next edit of the file).
std::set<std::string> Leftovers(const Tree &raw, const Tree &want)
{
    static const std::regex beside("^.*\\.([A-Za-z0-9]{6}|lock)$");
    std::set<std::string> out;
    for (const auto &[path, entry] : raw) {
        if (want.count(path) == 0 && std::regex_match(path, beside) &&
            std::find(std::begin(kOwnNames), std::end(kOwnNames), path) == std::end(kOwnNames)) {
            out.insert(path);
        }
    }
    return out;
}

// What the sweep compares. Loosely: the crontab as a multiset of lines (a rerun may write a converted line in
// another place, and crond reads no order into them); the scheduled tasks by their content, and each id in the
// crontab and the backup settings as the task it names; the DDNS step's record by the sections it names alone
// (its digests are salted anew at every run), a note of the DDNS service's old section taken for one of its
// new section; the settings file of key lines as a multiset of lines and the backup settings by the keys of
// each section, in any order; the domain leave's roll-back copies by mode and owner alone; of "/var/log" only
// the old logs, the converted ones and their marks (the rest tells of the killed run too); the caches of the
// account and share databases in "/tmp", made again from their files with a new hash seed. The leftovers of
// the runs cut short (leftOut) are left out: every other temporary or lock file is compared. Everything else
// byte for byte, with mode and owner.
Tree Result(const std::set<std::string> &leftOut = {})
{
    Tree t = Collected();
    static const std::regex logs(
        "^/var/log(/zuvolog(/.*)?|/\\.?zuvo(sys|conn|backup|copy|netbkp|sur)\\.log(\\.converted)?)?$");
    for (auto it = t.begin(); it != t.end();) {
        bool left = leftOut.count(it->first) != 0;
        bool capture = (it->first.rfind("/var/log/", 0) == 0 && !std::regex_match(it->first, logs)) ||
                       it->first.rfind("/tmp/.db.", 0) == 0;
        it = left || capture ? t.erase(it) : std::next(it);
    }
    for (const char *path : kLeaveCopies) {
        if (t.count(path)) {
            t[path] = SplitEntry(t[path]).first + "a copy";
        }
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

// Differences of the state a run left from the uninterrupted run's that no quiet step explains: per file, the
// lines that one has and the other lacks.
std::string Unexplained(const Tree &want, const Tree &got)
{
    auto quiet = [](const std::string &path, const std::string *line) {
        for (const Quiet &q : kQuiet) {
            if (path == q.path && (*q.text == '\0' || (line != nullptr && line->find(q.text) != std::string::npos))) {
                return true;
            }
        }
        return false;
    };
    auto lines = [](const Tree &t, const std::string &path) {
        std::multiset<std::string> out;
        auto it = t.find(path);
        if (it != t.end()) {
            auto [head, text] = SplitEntry(it->second);
            out.insert("\1" + head);
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);) {
                out.insert(line);
            }
        }
        return out;
    };
    std::set<std::string> paths;
    for (const Tree *t : {&want, &got}) {
        for (const auto &[path, entry] : *t) {
            paths.insert(path);
        }
    }
    std::string out;
    for (const std::string &path : paths) {
        auto w = want.find(path);
        auto g = got.find(path);
        if (w != want.end() && g != got.end() && w->second == g->second) {
            continue;
        }
        if (w == want.end() || g == got.end()) {
            if (!quiet(path, nullptr)) {
                out += std::string(w == want.end() ? "  extra   " : "  missing ") + path + "\n";
            }
            continue;
        }
        const std::multiset<std::string> a = lines(want, path);
        const std::multiset<std::string> b = lines(got, path);
        std::vector<std::string> differing;
        std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(differing));
        for (const std::string &line : differing) {
            if (!quiet(path, &line)) {
                out += "  differs " + path + ": " + line + "\n";
            }
        }
    }
    return out;
}

// Runs the event once uninterrupted, then for each point of the calls that change files (a sample of them in
// `make test`) the cut given, then a run to the end; each point must end as the uninterrupted run did. A run
// that met a failure and left the state otherwise than the uninterrupted run must not exit 0, but where a quiet
// step explains the difference.
void MigrationKill::Sweep(Cut cut)
{
    SweepRun whole = RunToEnd(Migration());
    ASSERT_FALSE(whole.timedOut);
    ASSERT_EQ(whole.exitCode, 0) << SweepErrors();
    const Tree want = Result();
    ASSERT_TRUE(Leftovers(Collected(), {}).empty()) << "the uninterrupted run leaves a temporary or a lock file";
    Restore();
    SweepRun counted;
    std::map<std::string, int> counts = CountCalls(Migration(), kCalls, false, &counted);
    ASSERT_EQ(counted.exitCode, whole.exitCode) << SweepErrors();
    ASSERT_TRUE(Result() == want) << "a traced run differs:\n" << TreeDifferences(want, Result(), 600);

    std::vector<std::string> failed;
    int points = 0;
    // The runs of one point, and what is wrong with them.
    std::set<std::string> leftOut;
    std::string wrong;
    // A run cut short: what it leaves beside the files it changed is left out of the comparisons after it, but
    // for a killed or once failed run no more than the one rewrite and the one line edit it was in; judged, a
    // run that exits 0 leaves the uninterrupted run's state.
    auto cutShort = [&](const SweepRun &r, bool judged) {
        if (r.timedOut) {
            wrong += " a run hangs;";
        }
        int temporaries = 0;
        int locks = 0;
        // The log conversion writes its mark while the text log's rewrite stands, for the mark names that
        // log's inode: a run cut short in the mark's rewrite leaves both.
        int marks = 0;
        std::string own;
        for (const std::string &path : Leftovers(Collected(), want)) {
            if (leftOut.insert(path).second) {
                const bool lock = path.size() > 5 && path.compare(path.size() - 5, 5, ".lock") == 0;
                const bool mark = path.starts_with("/var/log/.") && path.find(".converted.") != std::string::npos;
                ++(lock ? locks : mark ? marks : temporaries);
                own += " " + path;
            }
        }
        if (cut != Cut::kReadOnly && (temporaries > 1 || locks > 1 || marks > 1)) {
            wrong += " a run cut short leaves more than its one rewrite and line edit:" + own + ";";
        }
        // The sanitizer's own probe of memory writes into a pipe; a failure injected there ends the run inside the
        // sanitizer, not in the program, and tells nothing of how the program reports a failure.
        const bool sanitizerProbe =
            ReadFile("/.sandbox/sweep.err").find("CHECK failed: sanitizer_") != std::string::npos;
        if (judged && r.exitCode == 0 && !sanitizerProbe) {
            const std::string unexplained = Unexplained(want, Result(leftOut));
            if (!unexplained.empty()) {
                wrong += " the run that failed exits 0 and leaves:\n" + unexplained;
            }
        }
    };
    auto check = [&](const std::string &point, const SweepRun &last) {
        ++points;
        if (last.timedOut) {
            wrong += " the last run hangs;";
        } else if (last.exitCode != whole.exitCode) {
            wrong += " the last run exits " + std::to_string(last.exitCode) + ";";
        }
        const Tree got = Result(leftOut);
        if (got != want) {
            wrong += " the last run leaves another result:\n" + TreeDifferences(want, got, 600);
        }
        for (const std::string &p : StrayProcesses()) {
            wrong += " process " + p + " still runs;";
        }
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
            leftOut.clear();
            wrong.clear();
            if (cut == Cut::kKilled) {
                cutShort(RunKilledAt(Migration(), call, n, false), false);
                check(point + " killed", RunToEnd(Migration()));
            } else if (cut == Cut::kKilledTwice) {
                // The rerun killed in turn, at the same call half as far in, then a third run.
                const int m = std::max(1, n / 2);
                cutShort(RunKilledAt(Migration(), call, n, false), false);
                cutShort(RunKilledAt(Migration(), call, m, false), false);
                check(point + " killed, the rerun killed at #" + std::to_string(m), RunToEnd(Migration()));
            } else if (cut == Cut::kFailedOnce) {
                // As a full or failing disk fails it.
                cutShort(RunFailedAt(Migration(), call, n, call == "write" ? "ENOSPC" : "EIO", false), true);
                check(point + " failed once", RunToEnd(Migration()));
            } else {
                cutShort(RunFailedFrom(Migration(), kCommits, n, "EROFS", false), true);
                check(point + " and every later change failed", RunToEnd(Migration()));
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
