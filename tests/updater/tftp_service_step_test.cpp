/*
 * Runs UpdateTftpServiceConf() against real paths and checks what it leaves on disk. The first
 * test reads the definition back twice, through the section parser and as raw text, then repeats
 * the step over an existing file. The others check the folder's mode and the failure path. Each
 * test first removes the services folder, so none depends on another's leftovers.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "tests/support/sandbox.h"
#include "updater/updater_lib/config_update.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::test;

namespace {

constexpr char kFile[] = "/usr/zuvo/etc/services.d/zuvo_tftpsys.sc";

TEST(TftpServiceStep, WritesTheDefinitionThatTheReaderAndFirewallScreensUse)
{
    RemoveTree("/usr/zuvo/etc/services.d");
    ASSERT_EQ(UpdateTftpServiceConf(), 0);
    ZUVO_SERVICE_CONF_SECTION *section = nullptr;
    ASSERT_EQ(ZUVOServiceConfSectionGet(kFile, "TFTP", &section), 0);
    EXPECT_STREQ(section->szTitle, "TFTP");
    EXPECT_STREQ(section->szDesc, "TFTP");
    EXPECT_STREQ(section->szTitleKeySection, "firewall");
    EXPECT_STREQ(section->szTitleKey, "firewall_service_opt_tftp");
    EXPECT_STREQ(section->szDescKeySection, "firewall");
    EXPECT_STREQ(section->szDescKey, "firewall_service_desc_tftp");
    EXPECT_EQ(section->portForward, 1);
    EXPECT_EQ(section->pSrcPorts, nullptr);
    ASSERT_NE(section->pDstPorts, nullptr);
    EXPECT_EQ(section->pDstPorts->protocol, ZUVO_SERVICE_PROTO_UDP);
    // The single entry "69/udp" must parse into one list node: protocol UDP, first port 69, no
    // successor.
    EXPECT_EQ(section->pDstPorts->firstPort, 69u);
    EXPECT_EQ(section->pDstPorts->next, nullptr);
    ZUVOServiceSectionListFree(section);
    const std::string text = ReadFile(kFile);
    for (const char *line : {"[TFTP]\n", "dst.ports=\"69/udp\"\n", "port_forward=\"yes\"\n",
                             "title_key=\"firewall:firewall_service_opt_tftp\"\n",
                             "desc_key=\"firewall:firewall_service_desc_tftp\"\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }

    // Run again over an older definition: its ports are replaced, its other keys stay.
    WriteFile(kFile, "[TFTP]\ntitle=\"old\"\ndesc=\"old\"\ndst.ports=\"6969/udp\"\nowner=\"me\"\n");
    ASSERT_EQ(UpdateTftpServiceConf(), 0);
    const std::string again = ReadFile(kFile);
    // The opening quote matters: a bare search for 69/udp would also match inside the old
    // "6969/udp".
    EXPECT_NE(again.find("dst.ports=\"69/udp\"\n"), std::string::npos) << again;
    EXPECT_NE(again.find("owner="), std::string::npos) << again;
    EXPECT_EQ(again.find("6969"), std::string::npos) << again;
}

// The folder of the service definitions is root's: nobody else may put a definition there, whatever the umask.
TEST(TftpServiceStep, MakesTheFolderWritableByRootAlone)
{
    RemoveTree("/usr/zuvo/etc/services.d");
    MakeDirs("/usr/zuvo/etc");
    // With umask 0 the kernel clears no mode bits; under 022, a folder requested as 0777 would
    // also end up 0755 and pass.
    mode_t old = umask(0);
    // EXPECT, not ASSERT, so a failure still reaches the line that restores the process-wide
    // umask.
    EXPECT_EQ(UpdateTftpServiceConf(), 0);
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat("/usr/zuvo/etc/services.d", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST(TftpServiceStep, FailsWhenTheDefinitionCannotBeWritten)
{
    RemoveTree("/usr/zuvo/etc/services.d");
    // A plain file at the folder's path makes mkdir fail even for root, whom permission bits would
    // not stop.
    WriteFile("/usr/zuvo/etc/services.d", "not a folder\n");
    EXPECT_EQ(UpdateTftpServiceConf(), -1);
    EXPECT_TRUE(SyslogContains("failed to mkdir /usr/zuvo/etc/services.d/"));
    EXPECT_TRUE(SyslogContains("set section fail! (zuvo_tftpsys.sc, "));
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/services.d"), "not a folder\n");
}

} // namespace
