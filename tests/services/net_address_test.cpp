/*
 * Pins down how IPv4 texts are split into numbers, judged as host addresses or netmasks, turned
 * into a prefix length and told apart from IPv6. The splitter is lenient and reads octal, hex,
 * signs and blanks; the host check accepts fewer spellings, and the mask check rewrites what it
 * accepts. The error code is state outside the calls, so the loops set it to 0 first and then read
 * what the call left.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>

#include "zuvocore/err.h"
#include "zuvoservices/net.h"

namespace {

TEST(NetAddress, PartsOfDottedTexts)
{
    struct Case {
        const char *text;
        int parts;
        int a[4];
        int code;
    } cases[] = {
        {"192.168.1.10", 4, {192, 168, 1, 10}, 0},
        {"010.1.1.1", 4, {8, 1, 1, 1}, 0},
        {"0x0a.0xff.0.1", 4, {10, 255, 0, 1}, 0},
        {" 1.-2.+3.4", 4, {1, -2, 3, 4}, 0},
        {"1.2.3.", 3, {1, 2, 3, 0}, 0},
        {"1..2.3", 0, {1, 0, 0, 0}, ZUVO_ERR_NET_ADDR},
        {"1.2.3", 2, {1, 2, 3, 0}, ZUVO_ERR_NET_ADDR},
        {"1.2.3.4x", 3, {1, 2, 3, 4}, ZUVO_ERR_NET_ADDR},
        {"1.2.3.4.5", 3, {1, 2, 3, 4}, ZUVO_ERR_NET_ADDR},
        {"a.b.c.d", 0, {0, 0, 0, 0}, ZUVO_ERR_NET_ADDR},
        {"", 0, {0, 0, 0, 0}, ZUVO_ERR_NET_ADDR},
    };
    for (const Case &c : cases) {
        ZUVLCErrSet(0);
        int a[4] = {};
        EXPECT_EQ(ZUVLNetSepIP(c.text, a), c.parts) << c.text;
        EXPECT_EQ(ZUVLCErrGet(), c.code) << c.text;
        for (int i = 0; i < c.parts; i++) {
            EXPECT_EQ(a[i], c.a[i]) << c.text << " part " << i;
        }
    }
    // Only the first 31 characters are looked at.
    int a[4] = {};
    // "1.2.3." uses 6 of the 31 characters and zeros fill the other 25, so the closing 4 is not
    // reached and the part reads 0.
    EXPECT_EQ(ZUVLNetSepIP("1.2.3.0000000000000000000000000000000000004", a), 4);
    EXPECT_EQ(a[3], 0);
}

TEST(NetAddress, HostAddresses)
{
    struct Case {
        const char *text;
        // The first number must lie in 1 to 223 and not be 127; later ones may be 0 or 255.
        int valid;
    } cases[] = {
        {"192.168.1.10", 1}, {"1.0.0.0", 1},   {"223.255.255.255", 1}, {"010.1.1.1", 1}, {"127.0.0.1", 0},
        {"0.1.2.3", 0},      {"224.0.0.1", 0}, {"1.2.3.256", 0},       {"1.2.3", 0},     {"1.-1.2.3", 0},
        {"host", 0},         {"4294967306.0.0.1", 0}, {"10.4294967296.0.1", 0},
    };
    // 4294967306 is 2^32 + 10 and 4294967296 is 2^32. Cut to 32 bits they would read as 10 and 0,
    // both in range, so those rows fail if a number is narrowed before its range is checked.
    for (const Case &c : cases) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLNetIsIPAddr(c.text), c.valid) << c.text;
        if (!c.valid) {
            EXPECT_NE(ZUVLCErrGet(), 0) << c.text;
        }
    }
    // The reading of a part skips blanks and takes a sign or "0x": only digits and dots pass, and no more of
    // them than the reading looks at.
    for (const char *text : {"1. 2.3.4", "1.2.3.\t4", " 1.2.3.4", "+1.2.3.4", "1.+2.3.4", "0x0a.0.0.1", "1.2.3.4 ",
                             "1.2.3.00000000000000000000000004"}) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLNetIsIPAddr(text), 0) << text;
        EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_NET_ADDR) << text;
    }
    // Six characters and 25 digits fill the limit exactly; the longer last text of the loop above
    // is refused.
    EXPECT_EQ(ZUVLNetIsIPAddr("1.2.3.0000000000000000000000004"), 1) << "31 characters";
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLNetIsIPAddr("1.2.3."), 0) << "three parts, read without a code";
    EXPECT_EQ(ZUVLCErrGet(), 0);
    EXPECT_EQ(ZUVLNetIsIPAddr(nullptr), 0);
}

TEST(NetAddress, NetmasksAndTheirPrefix)
{
    struct Case {
        const char *text;
        int valid;
        // The buffer after the call: an accepted mask is rewritten in plain decimal, a refused one
        // stays as it was. The argument must therefore be writable, hence the copy into buf.
        const char *after;
    } cases[] = {
        {"255.255.255.0", 1, "255.255.255.0"},
        {"0xff.255.255.0", 1, "255.255.255.0"},
        {"0377.0.0.0", 1, "255.0.0.0"},
        {"255.255.255.255", 1, "255.255.255.255"},
        {"128.0.0.0", 1, "128.0.0.0"},
        {"255.0.255.0", 0, "255.0.255.0"},
        {"0.0.0.0", 0, "0.0.0.0"},
        {"255.255.255.256", 0, "255.255.255.256"},
        {"255.255.-1.0", 0, "255.255.-1.0"},
        {"255.255.255", 0, "255.255.255"},
        {"4294967551.255.255.0", 0, "4294967551.255.255.0"},
    };
    for (const Case &c : cases) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", c.text);
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLNetIsIPMask(buf), c.valid) << c.text;
        EXPECT_STREQ(buf, c.after) << c.text;
        EXPECT_EQ(ZUVLCErrGet(), c.valid ? 0 : ZUVO_ERR_NET_ADDR) << c.text;
    }
    struct Prefix {
        int a[4];
        int prefix;
        int code;
    } prefixes[] = {
        {{255, 255, 255, 0}, 24, 0},
        {{255, 255, 255, 255}, 32, 0},
        {{128, 0, 0, 0}, 1, 0},
        {{255, 255, 254, 0}, 23, 0},
        {{0, 0, 0, 0}, 0, 0},
        {{255, 0, 255, 0}, 0, ZUVO_ERR_NET_ADDR},
        {{0, 0, 0, 1}, 0, ZUVO_ERR_NET_ADDR},
        {{256, 0, 0, 0}, 0, ZUVO_ERR_NET_ADDR},
        {{255, -1, 0, 0}, 0, ZUVO_ERR_NET_ADDR},
    };
    for (const Prefix &p : prefixes) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLNetCalMask(p.a), p.prefix) << p.a[0] << "." << p.a[1] << "." << p.a[2] << "." << p.a[3];
        EXPECT_EQ(ZUVLCErrGet(), p.code) << p.a[0] << "." << p.a[1] << "." << p.a[2] << "." << p.a[3];
    }
}

TEST(NetAddress, FamilyOfAText)
{
    EXPECT_EQ(ZUVLNetIPFamilyGet("192.168.1.1"), AF_INET);
    EXPECT_EQ(ZUVLNetIPFamilyGet("fe80::1"), AF_INET6);
    EXPECT_EQ(ZUVLNetIPFamilyGet("::ffff:10.0.0.1"), AF_INET6);
    EXPECT_EQ(ZUVLNetIPFamilyGet("nas.example"), 0);
    // Stricter than the host check, which takes this same text as 8.1.1.1.
    EXPECT_EQ(ZUVLNetIPFamilyGet("010.1.1.1"), 0);
    EXPECT_EQ(ZUVLNetIPFamilyGet(""), 0);
    EXPECT_EQ(ZUVLNetIPFamilyGet(nullptr), 0);
}

} // namespace
