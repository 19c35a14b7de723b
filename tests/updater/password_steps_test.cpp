#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <vector>

#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/config_update.h"

using namespace zuvo::test;

namespace {

constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr char kSms[] = "/usr/zuvo/etc/zuvosms.conf";
constexpr char kDdns[] = "/etc/ddns.conf";
// The step's own record of the DDNS sections it converted.
constexpr char kDdnsRecord[] = "/etc/.ddns.conf.passwd_encrypted";

// Passwords of several lengths (the cipher's output groups differently in Base64) and with bytes above 0x7F.
const std::vector<std::string> kPasswords = {"x",  "abcde", std::string(100, 'k') + "!", "p\xC3\xA4ss w\xE2\x82\xACrd",
                                             "ab", "abc"};

bool SyslogHolds(const std::string &secret)
{
    for (const std::string &t : SyslogTexts()) {
        if (t.find(secret) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

// The plain mail password goes to the older stored form and from there to the current encryption, and reads
// back as the original at the end; neither form nor the password itself reaches the log.
TEST(PasswordSteps, EventPasswordTravelsThroughBothStoredForms)
{
    for (const std::string &password : kPasswords) {
        SCOPED_TRACE(password);
        WriteFile(kInfo, "hostname=\"box\"\neventpass=\"" + password + "\"\neventmail1=\"a@b.c\"\n");
        ASSERT_EQ(UpdateEventPassCrypted(), 0);
        EXPECT_EQ(KeyValue(kInfo, "eventpass"), std::nullopt);
        auto older = KeyValue(kInfo, "eventpasscrypted");
        ASSERT_TRUE(older.has_value());
        EXPECT_EQ(FromOlderStoredForm(*older), password);

        ASSERT_EQ(UpdateReEncryptEventPass(), 0);
        auto current = KeyValue(kInfo, "eventpasscrypted");
        ASSERT_TRUE(current.has_value());
        EXPECT_EQ(FromCurrentStoredForm(*current), password);
        // The older form encodes the password's terminating NUL where it shares a Base64 group with the last
        // bytes, so there the two forms differ and the value must have been rewritten.
        EXPECT_EQ(*current, CurrentStoredForm(password));
        if (password.size() % 3 != 0) {
            EXPECT_NE(*current, *older);
        }
        EXPECT_EQ(KeyValue(kInfo, "hostname"), "box");
        EXPECT_EQ(KeyValue(kInfo, "eventmail1"), "a@b.c");
        EXPECT_FALSE(SyslogHolds(password));
        EXPECT_FALSE(SyslogHolds(*older));
    }
}

TEST(PasswordSteps, EventPasswordStepsWithoutTheirKeyChangeNothing)
{
    const std::string info = "hostname=\"box\"\n";
    WriteFile(kInfo, info);
    EXPECT_EQ(UpdateEventPassCrypted(), 0);
    EXPECT_EQ(UpdateReEncryptEventPass(), 0);
    EXPECT_EQ(ReadFile(kInfo), info);
}

// A value that cannot be converted fails the step and stays as it was: an old form that is not Base64, and a
// plain password too long for the older form's encoder (it would be stored cut short).
TEST(PasswordSteps, UnconvertibleEventPasswordFailsAndStays)
{
    WriteFile(kInfo, "eventpasscrypted=\"not*base64!\"\n");
    EXPECT_EQ(UpdateReEncryptEventPass(), -1);
    EXPECT_TRUE(Logged("ZUVOEncodingBase64Decode failed"));
    EXPECT_EQ(KeyValue(kInfo, "eventpasscrypted"), "not*base64!");

    const std::string longPassword(3000, 'q');
    WriteFile(kInfo, "eventpass=\"" + longPassword + "\"\n");
    EXPECT_EQ(UpdateEventPassCrypted(), -1);
    EXPECT_EQ(KeyValue(kInfo, "eventpass"), longPassword);
    EXPECT_EQ(KeyValue(kInfo, "eventpasscrypted"), std::nullopt);
}

TEST(PasswordSteps, EventPasswordThatCannotBeWrittenFailsTheStep)
{
    // The steps write through a temporary file beside the old one, so a read-only folder makes them fail.
    WriteFile(kInfo, "eventpass=\"plain\"\n");
    BindReadOnly("/etc");
    EXPECT_EQ(UpdateEventPassCrypted(), -1);
    EXPECT_TRUE(Logged("ZUVLCFileSetKeyValue failed"));
    EXPECT_EQ(KeyValue(kInfo, "eventpass"), "plain");
}

// A converted password that cannot be written fails the step and leaves the old form in place.
TEST(PasswordSteps, ReEncryptedPasswordThatCannotBeWrittenStaysInTheOldForm)
{
    const std::string older = OlderStoredForm("mail-secret");
    WriteFile(kInfo, "eventpasscrypted=\"" + older + "\"\n");
    WriteFile(kSms, "[zuvosms]\n\tpasswd=\"" + older + "\"\n");
    BindReadOnly("/etc");
    BindReadOnly("/usr/zuvo/etc");
    EXPECT_EQ(UpdateReEncryptEventPass(), -1);
    EXPECT_EQ(UpdateReEncryptSmsPasswd(), -1);
    EXPECT_TRUE(Logged("ZUVLCFileSetKeyValue failed"));
    EXPECT_EQ(KeyValue(kInfo, "eventpasscrypted"), older);
    EXPECT_EQ(SectionValue(kSms, "zuvosms", "passwd"), older);
    EXPECT_FALSE(SyslogHolds("mail-secret"));
    EXPECT_FALSE(SyslogHolds(older));
}

TEST(PasswordSteps, SmsPasswordMovesToTheCurrentEncryption)
{
    for (const std::string &password : kPasswords) {
        SCOPED_TRACE(password);
        const std::string older = OlderStoredForm(password);
        WriteFile(kSms, "[Orange]\n\tserver=\"x\"\n[zuvosms]\n\tserver=\"clickatell\"\n\tuser=\"me\"\n\tpasswd=\"" +
                            older + "\"\n");
        ASSERT_EQ(UpdateReEncryptSmsPasswd(), 0);
        auto current = SectionValue(kSms, "zuvosms", "passwd");
        ASSERT_TRUE(current.has_value());
        EXPECT_EQ(*current, CurrentStoredForm(password));
        if (password.size() % 3 != 0) {
            EXPECT_NE(*current, older);
        }
        EXPECT_EQ(SectionValue(kSms, "zuvosms", "user"), "me");
        EXPECT_EQ(SectionValue(kSms, "Orange", "server"), "x");
        EXPECT_FALSE(SyslogHolds(password));
    }
}

TEST(PasswordSteps, SmsPasswordStepWithoutItsValueSucceedsUnchanged)
{
    struct Case {
        const char *name;
        const char *content; // nullptr: no file
    } cases[] = {
        {"no file", nullptr},
        {"no section", "[other]\n\tpasswd=\"abc\"\n"},
        {"no key", "[zuvosms]\n\tuser=\"me\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(kSms);
        if (c.content != nullptr) {
            WriteFile(kSms, c.content);
        }
        EXPECT_EQ(UpdateReEncryptSmsPasswd(), 0);
        if (c.content != nullptr) {
            EXPECT_EQ(ReadFile(kSms), c.content);
        } else {
            EXPECT_FALSE(Exists(kSms));
        }
    }
    WriteFile(kSms, "[zuvosms]\n\tpasswd=\"%%%\"\n");
    EXPECT_EQ(UpdateReEncryptSmsPasswd(), -1);
    EXPECT_EQ(SectionValue(kSms, "zuvosms", "passwd"), "%%%");
}

// Every provider's password is encrypted once, also under a long section name and when a name repeats; a
// password whose encrypted form would not fit its field stays, and so does a section without one.
TEST(PasswordSteps, DdnsPasswordsAreEncryptedOncePerSection)
{
    const std::string tooLong(200, 'z');
    const std::string longName = "provider.example.org"; // longer than 15 characters
    WriteFile(kDdns, "[A]\n\tusername=u1\n\tpasswd=first\n"
                     "[B]\n\tpasswd=" +
                         tooLong +
                         "\n"
                         "[" +
                         longName +
                         "]\n\tpasswd=third\n"
                         "[C]\n\tusername=u3\n"
                         "[A]\n\tpasswd=second-a\n");
    EXPECT_EQ(UpdateDDNSPasswdEncrypt(), 0);
    EXPECT_EQ(FromCurrentStoredForm(SectionValue(kDdns, "A", "passwd").value_or("")), "first");
    EXPECT_EQ(SectionValue(kDdns, "A", "username"), "u1");
    EXPECT_EQ(SectionValue(kDdns, "B", "passwd"), tooLong);
    EXPECT_EQ(FromCurrentStoredForm(SectionValue(kDdns, longName, "passwd").value_or("")), "third");
    EXPECT_EQ(SectionValue(kDdns, "C", "passwd"), std::nullopt);
    EXPECT_FALSE(SyslogHolds("first"));
    EXPECT_FALSE(SyslogHolds("third"));

    RemoveTree(kDdns);
    EXPECT_EQ(UpdateDDNSPasswdEncrypt(), 0);
    EXPECT_FALSE(Exists(kDdns));
}

// A retried update runs the conversions again over values that are already in the current form: each must
// find nothing to do, or the password would be deciphered with the wrong cipher (or encrypted twice) and lost.
TEST(PasswordSteps, ASecondRunKeepsEveryPassword)
{
    for (const std::string &password : kPasswords) {
        SCOPED_TRACE(password);
        WriteFile(kInfo, "eventpasscrypted=\"" + OlderStoredForm(password) + "\"\n");
        WriteFile(kSms, "[zuvosms]\n\tpasswd=\"" + OlderStoredForm(password) + "\"\n");
        WriteFile(kDdns, "[A]\n\tpasswd=" + password + "\n");
        RemoveTree(kDdnsRecord);
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            ASSERT_EQ(UpdateReEncryptEventPass(), 0);
            ASSERT_EQ(UpdateReEncryptSmsPasswd(), 0);
            ASSERT_EQ(UpdateDDNSPasswdEncrypt(), 0);
            EXPECT_EQ(FromCurrentStoredForm(KeyValue(kInfo, "eventpasscrypted").value_or("")), password);
            EXPECT_EQ(FromCurrentStoredForm(SectionValue(kSms, "zuvosms", "passwd").value_or("")), password);
            EXPECT_EQ(FromCurrentStoredForm(SectionValue(kDdns, "A", "passwd").value_or("")), password);
        }
    }
}

namespace {

// Short plain passwords that happen to read as the current encryption of some text: they decipher to printable
// text whose encryption is the password again. Nothing in such a value tells it from an encrypted one.
std::vector<std::string> PlainPasswordsThatReadAsEncrypted(size_t count)
{
    std::vector<std::string> found;
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t n = letters.size();
    for (size_t i = 0; found.size() < count && i < n * n * n * n; i += 7919) {
        const std::string word = {letters[i % n], letters[i / n % n], letters[i / n / n % n], letters[i / n / n / n]};
        const std::optional<std::string> plain = FromCurrentStoredForm(word);
        if (plain && !plain->empty() && CurrentStoredForm(*plain) == word &&
            std::all_of(plain->begin(), plain->end(), [](char c) { return c >= 0x20 && c != 0x7f; })) {
            found.push_back(word);
        }
    }
    return found;
}

} // namespace

// The conversion from an older release encrypts every plain password, also one that reads as encrypted by
// chance; a rerun of the same conversion encrypts none a second time, and still converts a section that the
// first run could not.
TEST(PasswordSteps, DdnsShortPasswordsThatReadAsEncryptedAreConvertedOnce)
{
    const std::vector<std::string> words = PlainPasswordsThatReadAsEncrypted(3);
    ASSERT_EQ(words.size(), 3u);
    const std::string tooLong(200, 'z');
    WriteFile(kDdns, "[A]\n\tpasswd=" + words[0] + "\n[B]\n\tpasswd=" + words[1] + "\n[C]\n\tpasswd=" + tooLong +
                         "\n[D]\n\tpasswd=" + words[2] + "\n");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(UpdateDDNSPasswdEncrypt(), 0);
        EXPECT_EQ(FromCurrentStoredForm(SectionValue(kDdns, "A", "passwd").value_or("")), words[0]);
        EXPECT_EQ(FromCurrentStoredForm(SectionValue(kDdns, "B", "passwd").value_or("")), words[1]);
        EXPECT_EQ(SectionValue(kDdns, "C", "passwd"), tooLong);
        EXPECT_EQ(FromCurrentStoredForm(SectionValue(kDdns, "D", "passwd").value_or("")), words[2]);
    }
    // The record names the converted sections, each with a one-way digest and no form of its password, and is
    // root's alone; the DDNS settings say nothing of it.
    std::vector<std::string> noted;
    std::istringstream lines(ReadFile(kDdnsRecord));
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        noted.push_back(line.substr(0, tab));
        EXPECT_EQ(line.compare(tab + 1, 3, "$6$"), 0) << line;
    }
    EXPECT_EQ(noted, (std::vector<std::string>{"A", "B", "D"}));
    struct stat st {};
    ASSERT_EQ(stat(kDdnsRecord, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(kDdns).find("encrypted"), std::string::npos);
    for (const std::string &w : words) {
        EXPECT_FALSE(SyslogHolds(w)) << w;
    }
}

// A run whose writes fail leaves the plain password, and the next run converts it.
TEST(PasswordSteps, DdnsSectionIsConvertedByTheRunAfterAFailedWrite)
{
    const std::string word = PlainPasswordsThatReadAsEncrypted(1).at(0);
    const std::string plain = "[A]\n\tpasswd=" + word + "\n";
    WriteFile(kDdns, plain);
    EXPECT_EQ(RunWithFileSizeLimit(plain.size(), [] { return UpdateDDNSPasswdEncrypt(); }), 0);
    EXPECT_EQ(ReadFile(kDdns), plain);
    EXPECT_FALSE(Exists(kDdnsRecord) && ReadFile(kDdnsRecord).find('A') != std::string::npos);
    ASSERT_EQ(UpdateDDNSPasswdEncrypt(), 0);
    EXPECT_EQ(FromCurrentStoredForm(SectionValue(kDdns, "A", "passwd").value_or("")), word);
}

// A run cut short between its two writes (the settings and the record) must leave the next run able to tell
// what was written: each file is in turn held in place by a mount over it, so that its replacement fails (a
// rename onto a mount point does) while the other one's goes through. Afterwards every password reads as its
// plain text encrypted once.
TEST(PasswordSteps, DdnsRerunAfterEitherWriteFailedEncryptsEachPasswordOnce)
{
    const std::string word = PlainPasswordsThatReadAsEncrypted(1).at(0);
    for (const char *pinned : {kDdnsRecord, kDdns}) {
        SCOPED_TRACE(pinned);
        RemoveTree(kDdnsRecord);
        WriteFile(kDdns, "[A]\n\tpasswd=" + word + "\n[B]\n\tpasswd=letmein\n");
        if (!Exists(pinned)) {
            WriteFile(pinned, "");
        }
        ASSERT_EQ(mount(pinned, pinned, nullptr, MS_BIND, nullptr), 0);
        ClearSyslog();
        EXPECT_EQ(UpdateDDNSPasswdEncrypt(), 0);
        ASSERT_EQ(umount2(pinned, 0), 0);
        if (pinned == std::string(kDdns)) {
            // The step still succeeds, so a password left plain is told by the log alone, by section, never by
            // value.
            EXPECT_TRUE(SyslogContains("Failed to write the password of the section [A] in /etc/ddns.conf"));
            EXPECT_FALSE(SyslogHolds(word));
            EXPECT_FALSE(SyslogHolds("letmein"));
        }
        ASSERT_EQ(UpdateDDNSPasswdEncrypt(), 0);
        ASSERT_EQ(UpdateDDNSPasswdEncrypt(), 0);
        EXPECT_EQ(FromCurrentStoredForm(SectionValue(kDdns, "A", "passwd").value_or("")), word);
        EXPECT_EQ(FromCurrentStoredForm(SectionValue(kDdns, "B", "passwd").value_or("")), "letmein");
    }
}

// A run in which the DDNS service's move to its China section failed encrypts the password in its old
// section; the rerun moves the settings, the encrypted password with them, before this step runs again: the
// password the step wrote is known by its value wherever it now stands, and not encrypted a second time.
TEST(PasswordSteps, DdnsPasswordMovedToAnotherSectionIsNotEncryptedAgain)
{
    WriteFile(kDdns, "[ddnsnest.com]\n\tprovider=ddnsnest.com\n\tpasswd=other\n");
    ASSERT_EQ(UpdateDDNSPasswdEncrypt(), 0);
    const std::string encrypted = SectionValue(kDdns, "ddnsnest.com", "passwd").value_or("");
    ASSERT_EQ(FromCurrentStoredForm(encrypted), "other");
    ASSERT_EQ(UpdateDDNSConfDNSPod(), 0);
    ASSERT_EQ(SectionValue(kDdns, "ddnsnest.cn", "passwd"), encrypted);
    ASSERT_EQ(UpdateDDNSPasswdEncrypt(), 0);
    EXPECT_EQ(SectionValue(kDdns, "ddnsnest.cn", "passwd"), encrypted);
}
