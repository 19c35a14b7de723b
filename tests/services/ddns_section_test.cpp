#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvoservices/ddns.h"

using namespace zuvo::test;

namespace {

constexpr const char *kFile = "/etc/ddns.conf";

std::vector<std::string> Names(const ZUVO_DDNS_SECTION *p)
{
    std::vector<std::string> names;
    for (; p != nullptr; p = p->pNext) {
        names.emplace_back(p->szName);
    }
    return names;
}

TEST(DDNSEnumSection, ListsSectionsLastFirstWithNamesCutTo15)
{
    WriteFile(kFile, "[A]\n\tpasswd=x\n[B]\n\tuser=u\n[ProviderNameOf20Chr]\n\tpasswd=y\n[C]\n");
    ZUVO_DDNS_SECTION *head = nullptr;
    EXPECT_EQ(ZUVODDNSEnumSection(kFile, &head), 4);
    EXPECT_EQ(Names(head), (std::vector<std::string>{"C", "ProviderNameOf2", "B", "A"}));
    EXPECT_EQ(ZUVODDNSSectionListFree(head), nullptr);
    EXPECT_EQ(ZUVODDNSSectionListFree(nullptr), nullptr);
}

TEST(DDNSEnumSection, NoSectionsOrBadInputLeaveTheHeadAlone)
{
    ZUVO_DDNS_SECTION mine = {"mine", nullptr};
    ZUVO_DDNS_SECTION *head = &mine;
    WriteFile(kFile, "");
    EXPECT_EQ(ZUVODDNSEnumSection(kFile, &head), 0);
    EXPECT_EQ(head, &mine);
    WriteFile(kFile, "key=value only\n");
    EXPECT_EQ(ZUVODDNSEnumSection(kFile, &head), 0);
    EXPECT_EQ(head, &mine);
    EXPECT_EQ(ZUVODDNSEnumSection("/etc/no-such.conf", &head), -1);
    EXPECT_TRUE(SyslogContains("Failed to enum /etc/ddns.conf, ret=-1"));
    EXPECT_EQ(head, &mine);
    EXPECT_EQ(ZUVODDNSEnumSection(nullptr, &head), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVODDNSEnumSection(kFile, nullptr), -1);
}

// A node that cannot be allocated halfway: what was made is released (the leak checker watches), the head is
// the caller's.
TEST(DDNSEnumSection, FailedNodeAllocationFreesTheNodesMadeSoFar)
{
    WriteFile(kFile, "[A]\n[B]\n[C]\n");
    WriteFile("/.standin/alloc_fault/ddns_section", "3\n");
    // A head of the caller's own, so that "left as it was" differs from "set to an empty list".
    ZUVO_DDNS_SECTION mine = {"mine", nullptr};
    ZUVO_DDNS_SECTION *head = &mine;
    EXPECT_EQ(ZUVODDNSEnumSection(kFile, &head), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0200);
    EXPECT_EQ(head, &mine);
    EXPECT_TRUE(SyslogContains("cannot allocate space for C"));
    // The plan names the third call of the process: the next walk is whole.
    EXPECT_EQ(ZUVODDNSEnumSection(kFile, &head), 3);
    EXPECT_EQ(Names(head), (std::vector<std::string>{"C", "B", "A"}));
    ZUVODDNSSectionListFree(head);
}

} // namespace
