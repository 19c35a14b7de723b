/*
 * Exercises the rewriting of two Samba settings files: the membership keys in smb.conf and the
 * advanced options in smbinfo.conf. The tests write a small file, call the service and read the
 * result back through Section, which turns one section into a sorted map, so that a whole section
 * is compared at once. Raw text is compared where a map cannot tell, as for comments, leftover
 * sections or a file that must stay untouched. Refused calls are followed by a check that nothing
 * was written.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <net/if.h>

#include "tests/support/domain_fixture.h"
#include "tests/support/net_fixture.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/domain.h"

using namespace zuvo::test;

namespace {

using Keys = std::map<std::string, std::string>;

constexpr char kSmbConf[] = "/usr/zuvo/etc/smb.conf";
constexpr char kSmbInfo[] = "/usr/zuvo/etc/smbinfo.conf";

// Reads one section into a map. A missing file, a missing section and an empty one all give an
// empty map, so a test that must tell them apart checks the file itself.
Keys Section(const char *file, const char *section = "global")
{
    Keys keys;
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
    ZUVLSZLIST *list = ZUVLCSzListAlloc(1024);
    // The hash and the list go in by address, and the frees below use whatever pointers the calls
    // left there. Keys and values are copied into strings before that, so the map outlives both.
    if (ZUVLCFileGetSection(file, section, &hash) > 0 && ZUVLCSzHashEnumKey(hash, &list) > 0) {
        for (int i = 0; i < list->nItem; ++i) {
            const char *key = ZUVLCSzListGet(list, i);
            keys[key] = ZUVLCSzHashGetValue(hash, key);
        }
    }
    ZUVLCSzListFree(list);
    ZUVLCSzHashFree(hash);
    return keys;
}

// Writes the keys in map order, not in the order a test lists them. The extra text follows the
// [global] keys, so it has to open its own section if its lines are not meant to be global.
void WriteGlobal(const Keys &keys, const std::string &extra = "")
{
    // The commented key lets a test see whether a rewrite keeps comment lines, which Section does
    // not show.
    std::string text = "[global]\n#\tmax protocol=SMB2\n";
    for (const auto &[k, v] : keys) {
        text += "\t" + k + "=" + v + "\n";
    }
    WriteFile(kSmbConf, text + extra);
}

// The record starts zeroed and each copy stops one byte short of its array, so a name that is too
// long is cut but still terminated. The domain is only pointed to, not copied: the caller's string
// must outlive the record, as the literals used here do.
ZUVO_WIN_JOIN_INFO Request(int mode, const char *domain, const char *netbios = "", const char *fqdn = "",
                           const char *dc = "")
{
    ZUVO_WIN_JOIN_INFO info{};
    info.iMode = mode;
    info.szDomain = const_cast<char *>(domain);
    std::strncpy(info.szNetBIOS, netbios, sizeof info.szNetBIOS - 1);
    std::strncpy(info.szFQDN, fqdn, sizeof info.szFQDN - 1);
    std::strncpy(info.szDCServer, dc, sizeof info.szDCServer - 1);
    return info;
}

// The server string and netbios name are in no case's list of changes, so they show that keys
// outside the membership survive. The two client keys are present from the start, so that their
// removal can be seen.
const Keys kMember = {{"security", "domain"},         {"workgroup", "OLD"},
                      {"realm", "OLD.EXAMPLE"},       {"password server", "dc0"},
                      {"client NTLMv2 auth", "no"},   {"client ldap sasl wrapping", "sign"},
                      {"server string", "appliance"}, {"netbios name", "NAS1"}};

TEST(SmbConfMembership, JoinAndLeaveRewriteTheMembershipKeys)
{
    // Mode 1 is an ADS join, 2 an NT4 join and 0 a leave. What a leave does depends on the old
    // security value: from ads it sets the realm to *, from domain it keeps OLD.EXAMPLE, and from
    // user it keeps the client NTLMv2 auth key too. The workgroup is the NetBIOS name if one is
    // given, as with HOMEWG, otherwise the domain, as with HOME.
    struct Case {
        const char *name;
        std::string security; // of the server before the call
        ZUVO_WIN_JOIN_INFO info;
        int fAds, fSigning;
        Keys changed; // keys that differ from kMember after the call; "" means removed
    } cases[] = {
        {"ADS join with signing",
         "domain",
         Request(1, "CORP", "CORP", "CORP.EXAMPLE", "dc1,dc2"),
         1,
         1,
         {{"security", "ads"},
          {"realm", "CORP.EXAMPLE"},
          {"workgroup", "CORP"},
          {"password server", "dc1,dc2"},
          {"client NTLMv2 auth", ""}}},
        {"NT4 join takes the domain as workgroup",
         "user",
         Request(2, "CORP"),
         0,
         0,
         {{"security", "domain"},
          {"realm", "*"},
          {"workgroup", "CORP"},
          {"password server", ""},
          {"client ldap sasl wrapping", ""}}},
        {"leave from domain keeps the realm",
         "domain",
         Request(0, "HOME"),
         0,
         0,
         {{"security", "user"},
          {"workgroup", "HOME"},
          {"password server", ""},
          {"client NTLMv2 auth", ""},
          {"client ldap sasl wrapping", ""}}},
        {"leave from ads clears the realm",
         "ads",
         Request(0, "HOME", "HOMEWG"),
         0,
         0,
         {{"security", "user"},
          {"realm", "*"},
          {"workgroup", "HOMEWG"},
          {"password server", ""},
          {"client NTLMv2 auth", ""},
          {"client ldap sasl wrapping", ""}}},
        {"leave of a stand-alone server",
         "user",
         Request(0, "HOME"),
         0,
         0,
         {{"security", "user"}, {"workgroup", "HOME"}, {"password server", ""}, {"client ldap sasl wrapping", ""}}},
    };
    for (const Case &c : cases) {
        Keys before = kMember;
        before["security"] = c.security;
        WriteGlobal(before, "[share]\n\tpath=/volume1/share\n");
        ASSERT_EQ(ErrWINISmbConfModify1(&c.info, c.fAds, c.fSigning), 0) << c.name;
        // The expected map is the starting one with the listed changes applied. For the NT4 join,
        // security goes from user to domain, password server is erased, and client NTLMv2 auth
        // stays at no because it is not listed.
        Keys want = before;
        for (const auto &[k, v] : c.changed) {
            if (v.empty()) {
                want.erase(k);
            } else {
                want[k] = v;
            }
        }
        EXPECT_EQ(Section(kSmbConf), want) << c.name;
        const std::string text = ReadFile(kSmbConf);
        // The first and the last match being equal allows one copy or none; the next check rules
        // out none.
        EXPECT_EQ(text.find("max protocol"), text.rfind("max protocol")) << c.name << ": the comment is there once";
        EXPECT_NE(text.find("#\tmax protocol=SMB2\n"), std::string::npos) << c.name;
        EXPECT_EQ(Section(kSmbConf, "share"), (Keys{{"path", "/volume1/share"}})) << c.name;
    }
    EXPECT_TRUE(SyslogContains("ErrWINISmbConfModify1(") && SyslogContains(") set hash workgroup to HOMEWG"));
}

// For an ADS join the domain is not used as the workgroup when the NetBIOS name is empty: the name
// comes from the private workgroup file. Without that file the call must fail before it writes,
// since a half-made change would leave smb.conf between two memberships. The same request succeeds
// once the file is there.
TEST(SmbConfMembership, AnAdsJoinWithoutNetbiosNameReadsTheWorkgroupFile)
{
    WriteGlobal(kMember);
    ZUVO_WIN_JOIN_INFO info = Request(1, "CORP.EXAMPLE", "", "CORP.EXAMPLE");
    ::unlink("/usr/zuvo/etc/private/workgroup");
    const std::string before = ReadFile(kSmbConf);
    EXPECT_EQ(ErrWINISmbConfModify1(&info, 1, 0), -1);
    EXPECT_EQ(ReadFile(kSmbConf), before) << "nothing written";

    WriteFile("/usr/zuvo/etc/private/workgroup", "Workgroup: CORPNB\n");
    ASSERT_EQ(ErrWINISmbConfModify1(&info, 1, 0), 0);
    EXPECT_EQ(Section(kSmbConf)["workgroup"], "CORPNB");
    EXPECT_EQ(Section(kSmbConf)["security"], "ads");
}

// A missing smb.conf reads as not ADS, not as an error. The rewrite is stricter: it needs an
// existing membership, and it fails without creating the file.
TEST(SmbConfMembership, ReadersOfTheMembership)
{
    WriteGlobal({{"security", "ads"}, {"workgroup", "CORP"}, {"realm", "CORP.EXAMPLE"}});
    EXPECT_EQ(ZUVOWinIsADSSecurity(), 1);
    WriteGlobal({{"security", "ADS"}, {"workgroup", "CORP"}});
    EXPECT_EQ(ZUVOWinIsADSSecurity(), 0) << "exact value";
    ::unlink(kSmbConf);
    EXPECT_EQ(ZUVOWinIsADSSecurity(), 0);

    // No membership to start from: nothing is written.
    ZUVO_WIN_JOIN_INFO info = Request(0, "HOME");
    EXPECT_EQ(ErrWINISmbConfModify1(&info, 0, 0), -1);
    EXPECT_FALSE(Exists(kSmbConf));
    EXPECT_EQ(ErrWINISmbConfModify1(nullptr, 0, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

// Only the first character of a key marks it as a comment, so a#b stays. Of four keys two are
// dropped, which is the return value, and two remain; an empty hash gives 0.
TEST(SmbConfMembership, TrimDropsOnlyCommentedKeys)
{
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(512);
    EXPECT_EQ(ZUVOWinTrimMarkElements(hash), 0);
    for (const char *key : {"#security", ";realm", "workgroup", "a#b"}) {
        ZUVLCSzHashSetValue(&hash, key, "x");
    }
    EXPECT_EQ(ZUVOWinTrimMarkElements(hash), 2);
    EXPECT_EQ(hash->nItems, 2);
    EXPECT_NE(ZUVLCSzHashGetValue(hash, "a#b"), nullptr);
    ZUVLCSzHashFree(hash);
}

TEST(SmbAdvancedOptions, ReadsTheRecord)
{
    WriteFile(kSmbInfo, "[global]\n"
                        "    follow symlinks=yes\n    wide links=Yes\n    msdfs root=yes\n    log level=3\n"
                        "    enable veto files=yes\n    veto files=/.DS_Store/\n    server signing=no\n"
                        "    vfs objects=dirsort\n    enable nt4 enum=yes\n    reset on zero vc=yes\n"
                        "    advanced_domain_option=yes\n    winbind expand groups=7\n"
                        "    register nic=eth0,bond0\n");
    ZUVO_WIN_ADV_CONF conf;
    // Fills the record with a nonzero pattern, so a field the call fails to set cannot pass for a
    // zero or an empty string.
    std::memset(&conf, 0x55, sizeof conf);
    ASSERT_EQ(ZUVOWinGetAdvConf(&conf), 0);
    EXPECT_EQ(conf.blFollowSymlinks, 1);
    EXPECT_EQ(conf.blWideLinks, 0) << "only exactly yes";
    EXPECT_EQ(conf.blMsdfsRoot, 1);
    EXPECT_EQ(conf.iLogLevel, 3);
    EXPECT_EQ(conf.blEnableVetoFiles, 1);
    EXPECT_STREQ(conf.szVetoFiles, "/.DS_Store/");
    EXPECT_EQ(conf.blServerSigning, 0);
    EXPECT_EQ(conf.blDirSort, 1);
    EXPECT_EQ(conf.blEnableNt4Enum, 1);
    EXPECT_EQ(conf.blResetOnZeroVc, 1);
    EXPECT_EQ(conf.blAdvancedDomainOption, 1);
    EXPECT_EQ(conf.iWinbindExpandGroups, 7);
    EXPECT_STREQ(conf.szRegisterNic, "eth0,bond0");

    // The first element is spelled out as a pair to fix the type of the others. A value out of
    // range falls back to 1 and is not moved to the nearest limit: 150 gives 1, not 99.
    for (const auto &[value, expect] : {std::pair{"150", 1}, {"0", 1}, {"-3", 1}, {"99", 99}, {"1", 1}}) {
        WriteFile(kSmbInfo, std::string("[global]\n    winbind expand groups=") + value + "\n");
        ASSERT_EQ(ZUVOWinGetAdvConf(&conf), 0);
        EXPECT_EQ(conf.iWinbindExpandGroups, expect) << value;
    }
    WriteFile(kSmbInfo, "[global]\n    log level=2\n");
    ASSERT_EQ(ZUVOWinGetAdvConf(&conf), 0);
    EXPECT_EQ(conf.iWinbindExpandGroups, 1) << "absent";
    ::unlink(kSmbInfo);
    // The pattern goes in again because the record still holds values from the last read. An
    // absent key gave 1 above, but an absent file gives 0: the default applies only when there is
    // a file to read.
    std::memset(&conf, 0x55, sizeof conf);
    ASSERT_EQ(ZUVOWinGetAdvConf(&conf), 0);
    EXPECT_EQ(conf.iWinbindExpandGroups, 0) << "a missing file gives the zeroed record";
    EXPECT_EQ(conf.iLogLevel, 0);
    EXPECT_STREQ(conf.szRegisterNic, "");
    EXPECT_EQ(ZUVOWinGetAdvConf(nullptr), -1);
}

// Selector 1 writes the share options only. The record's domain fields are zero here, yet the file
// keeps its nt4 enum, nic and group values, so they must come from the old file. Unknown keys such
// as own key are carried over, while comments and other sections are not.
TEST(SmbAdvancedOptions, ShareOptionsLeaveTheDomainOptions)
{
    const std::string domainPart = "    enable nt4 enum=yes\n    register nic=eth9\n    winbind expand groups=5\n";
    WriteFile(kSmbInfo, "[global]\n    # an old comment\n    ;commented key=gone\n    own key=kept\n" + domainPart +
                            "[other]\n    x=y\n");
    ZUVO_WIN_ADV_CONF conf{};
    conf.blWideLinks = 1;
    conf.blDirSort = 0;
    conf.iLogLevel = 4;
    std::strcpy(conf.szVetoFiles, "/*.tmp/");
    ASSERT_EQ(ZUVOWinSetAdvConf(&conf, 1), 0);
    // One field can write more than one key: wide links also sets allow insecure widelinks. With
    // dirsort off, vfs objects is written with an empty value and not left out.
    EXPECT_EQ(Section(kSmbInfo), (Keys{{"own key", "kept"},
                                       {"enable nt4 enum", "yes"},
                                       {"register nic", "eth9"},
                                       {"winbind expand groups", "5"},
                                       {"follow symlinks", "no"},
                                       {"wide links", "yes"},
                                       {"allow insecure widelinks", "yes"},
                                       {"msdfs root", "no"},
                                       {"vfs objects", ""},
                                       {"enable veto files", "no"},
                                       {"reset on zero vc", "no"},
                                       {"log level", "4"},
                                       {"veto files", "/*.tmp/"}}));
    const std::string text = ReadFile(kSmbInfo);
    EXPECT_EQ(text.find("comment"), std::string::npos) << "no comment lines or commented keys carried over";
    EXPECT_EQ(text.find("[other]"), std::string::npos) << "a single [global] section";
    EXPECT_NE(text.find("\n    log level=4\n"), std::string::npos);
    EXPECT_FALSE(Exists(std::string(kSmbInfo) + ".tmp"));

    // The selector takes 1 for share options, 2 for domain options and 3 for both; other values
    // are refused before the file is touched.
    for (int which : {0, 4, -1}) {
        EXPECT_EQ(ZUVOWinSetAdvConf(&conf, which), -1) << which;
    }
    EXPECT_EQ(ReadFile(kSmbInfo), text);
    ::unlink(kSmbInfo);
    EXPECT_EQ(ZUVOWinSetAdvConf(&conf, 1), -1) << "a missing file is not created";
    EXPECT_FALSE(Exists(kSmbInfo));
}

// The options file is replaced through a temporary file of its own, keeping the old file's mode; a value
// with a line break is refused and the file stays.
TEST(SmbAdvancedOptions, TheRewriteKeepsTheModeAndRefusesLineBreaks)
{
    WriteFile(kSmbInfo, "[global]\n    own key=kept\n", 0600);
    ZUVO_WIN_ADV_CONF conf{};
    conf.iLogLevel = 1;
    ASSERT_EQ(ZUVOWinSetAdvConf(&conf, 1), 0);
    struct stat st {};
    ASSERT_EQ(stat(kSmbInfo, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string text = ReadFile(kSmbInfo);
    // Written as it stands, this value would end its line and open a section named evil, so the
    // call has to refuse it.
    std::strcpy(conf.szVetoFiles, "/*.tmp/\n[evil]");
    EXPECT_EQ(ZUVOWinSetAdvConf(&conf, 1), -1);
    EXPECT_EQ(ReadFile(kSmbInfo), text);
    for (const std::string &name : ListDir("/usr/zuvo/etc")) {
        // A search from position 0 backwards can match only at the start of the name. The options
        // file itself has no dot after conf and does not match, so only temporary files would.
        EXPECT_EQ(name.rfind("smbinfo.conf.", 0), std::string::npos) << name << " left behind";
    }
}

TEST(SmbAdvancedOptions, DomainOptionsRegisterOnlyExistingInterfaces)
{
    constexpr int kUp = IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MULTICAST;
    AddStandinInterface({"eth0", kUp, "00:11:32:aa:bb:01", "192.168.1.5", "255.255.255.0", ""});
    AddStandinInterface({"bond0", kUp | IFF_MASTER, "00:11:32:aa:bb:02", "10.0.0.2", "255.0.0.0", ""});
    const std::string sharePart = "    log level=2\n    veto files=/x/\n";
    struct Case {
        const char *nics;
        const char *written;
    } cases[] = {
        {"eth0,eth9,,bond0", "eth0,bond0"},
        {"", ""},
        {"eth9", ""},
        {"bond0,eth0", "bond0,eth0"},
    };
    // Unknown and empty names are dropped and the rest keep their order: "eth0,eth9,,bond0"
    // becomes "eth0,bond0". The key is written even when no name is left. The filtering must not
    // reach the caller's record, which keeps its full list.
    for (const Case &c : cases) {
        WriteFile(kSmbInfo, "[global]\n" + sharePart);
        ZUVO_WIN_ADV_CONF conf{};
        conf.blServerSigning = 1;
        conf.iWinbindExpandGroups = 12;
        std::strcpy(conf.szRegisterNic, c.nics);
        ASSERT_EQ(ZUVOWinSetAdvConf(&conf, 2), 0) << c.nics;
        EXPECT_STREQ(conf.szRegisterNic, c.nics) << "the record is not changed";
        EXPECT_EQ(Section(kSmbInfo), (Keys{{"log level", "2"},
                                           {"veto files", "/x/"},
                                           {"enable nt4 enum", "no"},
                                           {"server signing", "yes"},
                                           {"advanced_domain_option", "no"},
                                           {"register nic", c.written},
                                           {"winbind expand groups", "12"}}))
            << c.nics;
    }
    ZUVO_WIN_ADV_CONF conf{};
    std::strcpy(conf.szRegisterNic, "eth0");
    // Selector 3 writes both groups in one call; follow symlinks stands for the share options and
    // register nic for the domain options.
    ASSERT_EQ(ZUVOWinSetAdvConf(&conf, 3), 0);
    EXPECT_EQ(Section(kSmbInfo).count("follow symlinks"), 1u);
    EXPECT_EQ(Section(kSmbInfo)["register nic"], "eth0");

    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    for (const char *name : {"eth9", "eth0", "lo", "bond0"}) {
        ZUVLCSzListPush(&list, name);
    }
    // The list is filtered in place, so the names that stay move up to positions 0 and 1 in their
    // old order.
    EXPECT_EQ(ZUVOWinCheckNic(list), 2);
    EXPECT_STREQ(ZUVLCSzListGet(list, 0), "eth0");
    EXPECT_STREQ(ZUVLCSzListGet(list, 1), "bond0");
    ZUVLCSzListFree(list);
    EXPECT_EQ(ZUVOWinCheckNic(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

} // namespace
