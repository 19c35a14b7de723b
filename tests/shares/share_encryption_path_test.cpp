/*
 * Checks how the lower folder's path is derived from a share's path by wrapping the last component
 * in @ signs, and which inputs make the call return -1.
 */
#include <gtest/gtest.h>
#include <string>

#include "tests/support/update_fixture.h"
#include "zuvoshares/encryption.h"

using namespace zuvo::test;

TEST(ShareEncryptionPath, LowerFolderLiesBesideTheShareFolder)
{
    struct Case {
        const char *path;
        int result;
        const char *encPath;
    } cases[] = {
        {"/volume1/docs", 0, "/volume1/@docs@"},
        {"/volumeUSB1/usbshare1-1/my docs", 0, "/volumeUSB1/usbshare1-1/@my docs@"},
        {"/docs", 0, "/@docs@"},
        {"docs", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ZUVOSHARE share{};
        share.szPath = const_cast<char *>(c.path);
        // Zeroed for each case, since a path already in szEncPath would be kept instead of
        // derived.
        ZUVOSHAREENC enc{};
        enc.pShare = &share;
        EXPECT_EQ(ZUVOShareEncryptionPathGet(&enc), c.result);
        EXPECT_STREQ(enc.szEncPath, c.encPath);
    }
    // Comes from the last case: "docs" has no slash, so there is no parent folder to put "@docs@"
    // in.
    EXPECT_TRUE(Logged("[docs] path error"));
}

TEST(ShareEncryptionPath, GivenLowerFolderStaysAndARecordIsNeeded)
{
    ZUVOSHARE share{};
    share.szPath = const_cast<char *>("/volume1/docs");
    ZUVOSHAREENC enc{};
    enc.pShare = &share;
    // Differs from the derived "/volume1/@docs@", so the check below can tell a kept path from a
    // recomputed one.
    std::snprintf(enc.szEncPath, sizeof enc.szEncPath, "/volume1/@elsewhere@");
    EXPECT_EQ(ZUVOShareEncryptionPathGet(&enc), 0);
    EXPECT_STREQ(enc.szEncPath, "/volume1/@elsewhere@");
    ZUVOSHAREENC none{};
    EXPECT_EQ(ZUVOShareEncryptionPathGet(&none), -1);
    EXPECT_EQ(ZUVOShareEncryptionPathGet(nullptr), -1);
    // A lower folder that cannot be held whole is refused, not cut.
    const std::string longPath = "/volume1/" + std::string(4090, 'a');
    // 9 + 4090 = 4099 bytes even before the two @ signs; longPath must outlive the call, as the
    // share only points into it.
    share.szPath = const_cast<char *>(longPath.c_str());
    ZUVOSHAREENC tooLong{};
    tooLong.pShare = &share;
    EXPECT_EQ(ZUVOShareEncryptionPathGet(&tooLong), -1);
    EXPECT_STREQ(tooLong.szEncPath, "");
}
