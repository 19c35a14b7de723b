// Fuzz targets: each feeds one input to a parser of data that comes from an update or from the disks, and
// must neither crash nor read or write out of bounds whatever the input. The same functions run under
// libFuzzer (fuzz_main.cpp) and, in every build, replay the committed corpora as ordinary test cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zuvo::fuzz {

using Target = int (*)(const uint8_t *data, size_t size);

struct NamedTarget {
    const char *name; // also the folder of its corpus, fuzz/corpus/<name>
    Target run;
};

int VersionFile(const uint8_t *data, size_t size);
int ChecksumList(const uint8_t *data, size_t size);
int ProcMtd(const uint8_t *data, size_t size);
int FisDirectory(const uint8_t *data, size_t size);
int KeyValueFile(const uint8_t *data, size_t size);
int LineFile(const uint8_t *data, size_t size);
int SectionFile(const uint8_t *data, size_t size);
int ListDbImage(const uint8_t *data, size_t size);
int Base64Text(const uint8_t *data, size_t size);
int CryptText(const uint8_t *data, size_t size);
int RaidSuperblock(const uint8_t *data, size_t size);
int PartitionTable(const uint8_t *data, size_t size);
int EventTexts(const uint8_t *data, size_t size);
int TaskStore(const uint8_t *data, size_t size);
int SpaceMap(const uint8_t *data, size_t size);
int SpaceBlock(const uint8_t *data, size_t size);
int SpaceBuildFile(const uint8_t *data, size_t size);
int LayerStatusFile(const uint8_t *data, size_t size);
int MkfsProgressFile(const uint8_t *data, size_t size);
int GroupFile(const uint8_t *data, size_t size);
int WbinfoOutput(const uint8_t *data, size_t size);
int ShareSection(const uint8_t *data, size_t size);
int SpaceMetaFile(const uint8_t *data, size_t size);
int UsbTable(const uint8_t *data, size_t size);
int UsbDeviceList(const uint8_t *data, size_t size);
int UsbIdMap(const uint8_t *data, size_t size);
int ShareCacheBuild(const uint8_t *data, size_t size);
int ShareMap(const uint8_t *data, size_t size);
int PoolMetaStore(const uint8_t *data, size_t size);
int PowerSchedConf(const uint8_t *data, size_t size);
int DomainToolOutput(const uint8_t *data, size_t size);
int DomainFiles(const uint8_t *data, size_t size);
int NetDev(const uint8_t *data, size_t size);
int ProcNetPorts(const uint8_t *data, size_t size);
int NmblookupOutput(const uint8_t *data, size_t size);
int FirewallRuleFile(const uint8_t *data, size_t size);
int VhostFile(const uint8_t *data, size_t size);
int FtpChrootList(const uint8_t *data, size_t size);
int PppoeSecrets(const uint8_t *data, size_t size);
int OldLogRing(const uint8_t *data, size_t size);
int ExportsFile(const uint8_t *data, size_t size);
int ExtMountTable(const uint8_t *data, size_t size);
int EaStreamFile(const uint8_t *data, size_t size);
int ServiceConfFile(const uint8_t *data, size_t size);
int ServicePortText(const uint8_t *data, size_t size);
int AdoubleFile(const uint8_t *data, size_t size);
int DomainListFile(const uint8_t *data, size_t size);
int ShareKeyFile(const uint8_t *data, size_t size);
int ShareJournalEntry(const uint8_t *data, size_t size);
int CrontabFile(const uint8_t *data, size_t size);
int SmbConfLineEdit(const uint8_t *data, size_t size);
int MigrationMark(const uint8_t *data, size_t size);

inline constexpr NamedTarget kTargets[] = {
    {"version_file", VersionFile},   {"checksum_list", ChecksumList},     {"proc_mtd", ProcMtd},
    {"fis_directory", FisDirectory}, {"key_value_file", KeyValueFile},    {"line_file", LineFile},
    {"section_file", SectionFile},   {"list_db_image", ListDbImage},      {"base64_text", Base64Text},
    {"crypt_text", CryptText},       {"raid_superblock", RaidSuperblock}, {"partition_table", PartitionTable},
    {"event_texts", EventTexts},     {"task_store", TaskStore},       {"space_map", SpaceMap},
    {"space_block", SpaceBlock},     {"space_build_file", SpaceBuildFile},
    {"layer_status_file", LayerStatusFile}, {"mkfs_progress_file", MkfsProgressFile},
    {"group_file", GroupFile},       {"wbinfo_output", WbinfoOutput},     {"share_section", ShareSection},
    {"space_meta_file", SpaceMetaFile},
    {"usb_table", UsbTable},         {"usb_device_list", UsbDeviceList},  {"usb_id_map", UsbIdMap},
    {"share_cache_build", ShareCacheBuild}, {"share_map", ShareMap},
    {"pool_meta_store", PoolMetaStore},
    {"power_sched_conf", PowerSchedConf},
    {"net_dev", NetDev}, {"proc_net_ports", ProcNetPorts}, {"nmblookup_output", NmblookupOutput},
    {"firewall_rule_file", FirewallRuleFile}, {"vhost_file", VhostFile}, {"ftp_chroot_list", FtpChrootList},
    {"pppoe_secrets", PppoeSecrets},
    {"old_log_ring", OldLogRing},     {"exports_file", ExportsFile},
    {"domain_tool_output", DomainToolOutput}, {"domain_files", DomainFiles},
    {"ext_mount_table", ExtMountTable},
    {"ea_stream_file", EaStreamFile},
    {"service_conf_file", ServiceConfFile}, {"service_port_text", ServicePortText},
    {"adouble_file", AdoubleFile},
    {"domain_list_file", DomainListFile},
    {"share_key_file", ShareKeyFile},
    {"share_journal_entry", ShareJournalEntry},
    {"crontab_file", CrontabFile},
    {"smb_conf_line_edit", SmbConfLineEdit},
    {"migration_mark", MigrationMark},
};

// The folder that the targets write their inputs into, created on first use.
inline constexpr char kWorkDir[] = "/tmp/fuzz";

// Writes the input as the file path (parent folders created); aborts when that fails, since a target that
// cannot lay out its input tests nothing.
void WriteInput(const std::string &path, const uint8_t *data, size_t size);
// The input as a NUL-terminated text (cut at its first NUL, as a C reader of the file would see it).
std::string Text(const uint8_t *data, size_t size);
// Puts a program at path (a folder of the sandbox appliance) that prints the file outputPath and exits 0.
void PlaceTool(const std::string &path, const std::string &outputPath);

} // namespace zuvo::fuzz
