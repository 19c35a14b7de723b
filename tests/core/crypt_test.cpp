/*
 * Tests the string cipher and the stored password text, which is the cipher's output in Base64.
 * Crypt runs the cipher on raw bytes, while Encrypt and Decrypt go through the complete text form.
 * The cipher is its own inverse and gives a zero byte only for a zero byte, so C strings keep
 * their length in it; the older stored form depends on that. Further tests pin the stored text,
 * the key setting, the buffer sizes, the error codes and what may appear in the log.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/sandbox.h"
#include "zuvocore/base64.h"
#include "zuvocore/crypt.h"
#include "zuvocore/err.h"

namespace {

using zuvo::test::SyslogTexts;

std::string Crypt(const std::string &in)
{
    // One byte longer than the input and filled with 0x55, so the zero checked at the end must
    // come from the call. cb goes in as the room and comes back as the number of bytes enciphered.
    std::string out(in.size() + 1, '\x55');
    int cb = static_cast<int>(out.size());
    EXPECT_EQ(ZUVOBufCrypt(in.data(), static_cast<int>(in.size()), out.data(), &cb), 0);
    EXPECT_EQ(cb, static_cast<int>(in.size()));
    EXPECT_EQ(out.back(), '\0') << "the rest of the output is zero-filled";
    out.resize(in.size());
    return out;
}

std::string Encrypt(const std::string &plain)
{
    // The longest password used is 255 bytes, whose text takes 340 characters and a NUL, so 512 is
    // enough.
    char buf[512];
    EXPECT_EQ(ZUVLCryptSzEncrypt(plain.c_str(), buf, sizeof buf), buf);
    return buf;
}

std::string Decrypt(const std::string &text)
{
    char buf[512];
    EXPECT_EQ(ZUVLCryptSzDecrypt(text.c_str(), buf, sizeof buf), buf);
    return buf;
}

bool LogMentions(const std::string &secret)
{
    for (const auto &t : SyslogTexts()) {
        if (t.find(secret) != std::string::npos)
            return true;
    }
    return false;
}

// Every byte value at every position of a text longer than one run of the first counter.
std::string AllBytesAtManyPositions()
{
    // 7 is odd, so each run of 256 positions passes through all byte values. Adding i / 256 shifts
    // every run by one: position 0 holds 0 and position 256 holds 1.
    std::string s;
    for (int i = 0; i < 256 * 3 + 17; ++i)
        s.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
    return s;
}

TEST(StringCipher, ApplyingItTwiceGivesTheInputBack)
{
    const std::string in = AllBytesAtManyPositions();
    const std::string once = Crypt(in);
    EXPECT_NE(once, in);
    EXPECT_EQ(Crypt(once), in);
}

TEST(StringCipher, ZeroStaysZeroAndNoOtherByteBecomesZero)
{
    const std::string in = AllBytesAtManyPositions();
    const std::string out = Crypt(in);
    for (size_t i = 0; i < in.size(); ++i) {
        // Compares only whether both bytes are zero, so it catches a lost zero as well as a new
        // one that would end a C string early.
        ASSERT_EQ(in[i] == '\0', out[i] == '\0') << "position " << i;
    }
}

TEST(StringCipher, TheSameByteEnciphersDifferentlyByPosition)
{
    // Positions 0-255, and 256 onward where the second counter has moved on.
    for (char byte : {'a', '\x01', '\xff'}) {
        const std::string out = Crypt(std::string(600, byte));
        int differing = 0;
        for (size_t i = 1; i < out.size(); ++i)
            differing += out[i] != out[0];
        // Some of the 599 compared bytes may equal the first one by chance, so the limit leaves
        // room for a few.
        EXPECT_GT(differing, 550) << int(static_cast<unsigned char>(byte));
        // A key stream that repeated after 256 bytes would make these two pieces equal.
        EXPECT_NE(out.substr(0, 256), out.substr(256, 256));
    }
}

TEST(StringCipher, RoundTripsEveryPasswordLengthUpTo255WithHighBytes)
{
    for (int n = 0; n <= 255; ++n) {
        // The formula yields 0x81 to 0xFF, so each byte has its high bit set and none is a NUL
        // that would end the password early.
        std::string plain;
        for (int i = 0; i < n; ++i)
            plain.push_back(static_cast<char>(0x80 + (i * 13 + n) % 0x7F + 1));
        const std::string text = Encrypt(plain);
        ASSERT_EQ(text.size(), static_cast<size_t>((n + 2) / 3 * 4)) << n;
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        ASSERT_EQ(Decrypt(text), plain) << n;
        // An empty text is found in any string, and one or two bytes are too few to tell, so the
        // comparison starts at one full group.
        if (n >= 3) {
            EXPECT_EQ(text.find(ZUVOEncodingBase64EncodeBuf(plain.data(), n)), std::string::npos)
                << "the stored form is the plain password in Base64";
        }
    }
}

// The older stored form: the string cipher's output encoded up to its NUL, read back by decoding and applying
// the string cipher to the decoded text. A zero inside the cipher text would cut the password short.
TEST(StringCipher, OlderStoredFormGivesEveryPasswordBackWhole)
{
    for (int n = 1; n <= 200; ++n) {
        std::string plain;
        for (int i = 0; i < n; ++i)
            plain.push_back(static_cast<char>(1 + (i * 29 + n * 3) % 255));
        char cipher[4095];
        ASSERT_EQ(ZUVOStrCrypt(plain.c_str(), cipher, sizeof cipher), 0);
        ASSERT_EQ(std::strlen(cipher), plain.size()) << n;
        // n + 1 hands over the NUL as well. With n = 4 it is the second byte of the last group and
        // is encoded; with n = 3 it would begin a group, so the text ends before it.
        const std::string text = ZUVOEncodingBase64EncodeStr(cipher, n + 1);
        // Larger than the decoded bytes and filled with zeros, so c_str() ends after the password
        // even when no NUL was encoded.
        std::string decoded(text.size(), '\0');
        int cb = static_cast<int>(decoded.size());
        ASSERT_EQ(ZUVOEncodingBase64Decode(text.data(), static_cast<unsigned>(text.size()), decoded.data(), &cb), 1);
        char back[4096];
        ASSERT_EQ(ZUVOStrCrypt(decoded.c_str(), back, sizeof back), 0);
        ASSERT_EQ(std::string(back), plain) << n;
        // The current form is the same cipher; only the last group differs where the older one took the NUL in.
        const std::string current = Encrypt(plain);
        EXPECT_EQ(current.size(), text.size());
        EXPECT_EQ(current.substr(0, current.size() - 4), text.substr(0, text.size() - 4));
        EXPECT_EQ(Decrypt(text), plain);
    }
}

// The stored form must not change between releases: configuration files keep it across updates.
TEST(StringCipher, StoredFormStaysTheSameWithoutAKeySetting)
{
    EXPECT_EQ(Encrypt("secret"), Encrypt("secret"));
    // Six bytes fill two groups exactly, hence 8 characters without padding. The text is a fixed
    // value because comparing two fresh results would not notice a changed cipher.
    EXPECT_EQ(Encrypt("secret"), "MExTw0Pp");
    EXPECT_EQ(Decrypt("MExTw0Pp"), "secret");
}

TEST(StringCipher, KeySettingOfTheApplianceReplacesTheShippedPhrase)
{
    zuvo::test::WriteFile("/etc.defaults/zuvoinfo.conf", "supportraid=\"yes\"\nstrcryptkey=\"other-phrase\"\n");
    const std::string text = Encrypt("secret");
    EXPECT_NE(text, "MExTw0Pp");
    // Both directions use the setting, so a text can be read back only under the phrase it was
    // written with.
    EXPECT_EQ(Decrypt(text), "secret");
    EXPECT_EQ(ZUVLCErrGet(), 0);
}

TEST(StringCipher, SizesAreCheckedBeforeAnythingIsWritten)
{
    char buf[16];
    // Five bytes become 8 characters, and the NUL makes 9.
    EXPECT_EQ(ZUVLCryptSzEncrypt("12345", buf, 8), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0100);
    ASSERT_EQ(ZUVLCryptSzEncrypt("12345", buf, 9), buf);
    EXPECT_EQ(std::strlen(buf), 8u);

    const std::string text = buf;
    char plain[16];
    // Room is judged by the length of the text and not by its padding: 8 characters can hold up to
    // 6 bytes, and the NUL makes 7. A buffer of 6 is refused although "12345" and its NUL would
    // fit.
    EXPECT_EQ(ZUVLCryptSzDecrypt(text.c_str(), plain, 6), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0100);
    ASSERT_EQ(ZUVLCryptSzDecrypt(text.c_str(), plain, 7), plain);
    EXPECT_STREQ(plain, "12345");
}

TEST(StringCipher, TextThatIsNotBase64FailsWithBadFormat)
{
    char plain[32];
    // In turn these have a character outside the alphabet, a line break, a last group that is not
    // filled up, and padding before the last group.
    for (const char *text : {"jd7I-Yv+", "jd7I\nYv+", "jd7ImY", "YQ==YQ=="}) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLCryptSzDecrypt(text, plain, sizeof plain), nullptr) << text;
        EXPECT_EQ(ZUVLCErrGet(), 0x4000) << text;
    }
}

TEST(StringCipher, NullArgumentsAreRejected)
{
    char buf[16];
    int cb = sizeof buf;
    EXPECT_EQ(ZUVLCryptSzEncrypt(nullptr, buf, sizeof buf), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCryptSzEncrypt("a", nullptr, 16), nullptr);
    EXPECT_EQ(ZUVLCryptSzDecrypt(nullptr, buf, sizeof buf), nullptr);
    EXPECT_EQ(ZUVLCryptSzDecrypt("YQ==", nullptr, 16), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOBufCrypt(nullptr, 1, buf, &cb), -1);
    EXPECT_EQ(ZUVOBufCrypt("a", 1, buf, nullptr), -1);
    EXPECT_EQ(ZUVOStrCrypt(nullptr, buf, sizeof buf), -1);
    auto texts = SyslogTexts();
    // Checks the function name and the reason separately, so what the log line puts between them
    // is left open.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string &t) {
                               return t.find(" ZUVOBufCrypt(") != std::string::npos &&
                                      t.find("): wrong parameters") != std::string::npos;
                           }),
              texts.end());
}

TEST(StringCipher, StrCryptNeedsRoomForTheTerminatingZero)
{
    char out[8];
    // Filled with x, so the terminator found after the successful call must have been written by
    // it.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(ZUVOStrCrypt("abcde", out, 5), -1);
    auto texts = SyslogTexts();
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string &t) {
                               return t.find(" ZUVOStrCrypt(") != std::string::npos &&
                                      t.find("): iLen is not enough!!") != std::string::npos;
                           }),
              texts.end());

    ASSERT_EQ(ZUVOStrCrypt("abcde", out, 6), 0);
    EXPECT_EQ(out[5], '\0');
    EXPECT_EQ(std::strlen(out), 5u) << "a NUL-free text stays NUL-free";
    char back[8];
    ASSERT_EQ(ZUVOStrCrypt(out, back, sizeof back), 0);
    EXPECT_STREQ(back, "abcde");

    // Three bytes of room for five: the call fails and the count stays as it was passed.
    int cb = 3;
    EXPECT_EQ(ZUVOBufCrypt("abcde", 5, out, &cb), -1);
    EXPECT_EQ(cb, 3);
}

TEST(StringCipher, NoPasswordReachesTheLog)
{
    // Earlier lines are dropped, so the searches below see only what these three calls logged. All
    // three fail for lack of room, since failing calls are the ones that log: the first needs 17
    // bytes and the second 11.
    zuvo::test::ClearSyslog();
    char buf[8];
    char plain[8];
    ZUVLCryptSzEncrypt("Pa55word-x", buf, sizeof buf); // too small
    ZUVOStrCrypt("Pa55word-x", buf, sizeof buf);       // too small
    ZUVLCryptSzDecrypt("UGE1NXdvcmQteA==", plain, sizeof plain);
    EXPECT_FALSE(LogMentions("Pa55word"));
    EXPECT_FALSE(LogMentions("UGE1NXdvcmQteA"));
}

} // namespace
