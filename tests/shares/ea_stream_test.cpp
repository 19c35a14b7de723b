/*
 * Checks the ZUVOEAS calls, which store named attributes in an AppleDouble file, against real
 * files under /tmp/eas. A StreamFile owns the descriptor. ZUVOEASOpen parses the file behind it
 * and takes a lock, and ZUVOEASClose ends that handle while the descriptor stays open for the next
 * one. Most tests write through WriteAttrs or a handle of their own, close it, then read back
 * through ValueOf or compare raw bytes with the big-endian helpers. Failures are told apart by
 * errno or by the code in ZUVLCErrGet, so those are read right after the call under test.
 */
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvoshares/ea.h"

using namespace zuvo::test;

namespace {

uint32_t Be32(const std::string &b, size_t at)
{
    // Plain char may be signed, so without the casts a byte such as 0x95 would sign-extend and set
    // all the higher bits. The index is not checked: at + 3 must lie inside the string.
    return (uint32_t{static_cast<unsigned char>(b[at])} << 24) | (uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
           (uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) | static_cast<unsigned char>(b[at + 3]);
}
unsigned Be16(const std::string &b, size_t at)
{
    return (unsigned{static_cast<unsigned char>(b[at])} << 8) | static_cast<unsigned char>(b[at + 1]);
}
void PutBe32(std::string *b, size_t at, uint32_t v)
{
    // The highest byte goes first: 0x00051607 is stored as 00 05 16 07. Bytes are overwritten in
    // place and the string never grows, so at + 3 must already exist.
    for (int i = 0; i < 4; ++i) {
        (*b)[at + i] = static_cast<char>(v >> (24 - 8 * i));
    }
}

// Opens the file for one scope and closes it at the end. The default flags create a missing file
// but do not truncate an existing one; tests that lay out the bytes beforehand pass O_RDWR alone.
struct StreamFile {
    std::string path;
    int fd = -1;
    explicit StreamFile(std::string p, int flags = O_RDWR | O_CREAT) : path(std::move(p))
    {
        fd = open(path.c_str(), flags, 0644);
    }
    ~StreamFile()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Writes attributes into the stream file at path, each with flags 0, and closes the handle.
void WriteAttrs(int fd, const std::vector<std::pair<std::string, std::string>> &attrs)
{
    // A failed ASSERT returns from this helper only; the calling test goes on and fails at its own
    // checks.
    ZUVOEASTREAM *s = ZUVOEASOpen(fd, ZUVO_EAS_LOCK_WRITE);
    ASSERT_NE(s, nullptr);
    for (const auto &[name, value] : attrs) {
        ASSERT_EQ(ZUVOEASWrite(s, name.c_str(), value.data(), static_cast<int>(value.size()), 0, 0),
                  static_cast<int>(value.size()))
            << name;
    }
    ZUVOEASClose(s);
}

// The value of one attribute as the stream reads it.
std::string ValueOf(int fd, const char *name)
{
    // Failures come back as marker texts in angle brackets, so a comparison shows which step went
    // wrong instead of an empty value.
    ZUVOEASTREAM *s = ZUVOEASOpen(fd, ZUVO_EAS_LOCK_READ);
    if (s == nullptr)
        return "<no stream>";
    int i = ZUVOEASSearch(s, name);
    std::string value;
    if (i >= 0) {
        value.resize(s->pEntries[i].length);
        // The entry's offset counts from the start of the file. pread leaves the descriptor's own
        // position alone.
        if (pread(fd, value.data(), value.size(), s->pEntries[i].offset) != static_cast<ssize_t>(value.size()))
            value = "<short>";
    } else {
        value = "<absent>";
    }
    ZUVOEASClose(s);
    return value;
}

class EaStream : public ::testing::Test {
protected:
    // Opening with O_CREAT makes the file but not its folder.
    void SetUp() override { MakeDirs("/tmp/eas"); }
};

TEST_F(EaStream, FirstAttributeOfAnEmptyFile)
{
    StreamFile f("/tmp/eas/one");
    WriteAttrs(f.fd, {{"user.test", "hello"}});
    std::string b = ReadFile(f.path);
    // 26 header bytes and two 12-byte descriptors reach 50, where the Finder information
    // descriptor points. The attribute table starts at 120, its one entry takes 24 bytes, and the
    // value runs from 144 to 149. The first descriptor's length is therefore 149 - 50 = 99.
    ASSERT_EQ(b.size(), 149u);
    EXPECT_EQ(Be32(b, 0), 0x00051607u);
    EXPECT_EQ(Be32(b, 4), 0x00020000u);
    EXPECT_EQ(b.substr(8, 16), "Mac OS X        ");
    EXPECT_EQ(Be16(b, 24), 2u);
    EXPECT_EQ(Be32(b, 26), 9u);
    EXPECT_EQ(Be32(b, 30), 50u);
    EXPECT_EQ(Be32(b, 34), 99u);
    EXPECT_EQ(Be32(b, 38), 2u);
    // The empty fork is placed at the end of the file, so a later fork can be appended there and
    // only its length filled in.
    EXPECT_EQ(Be32(b, 42), 149u);
    EXPECT_EQ(Be32(b, 46), 0u);
    EXPECT_EQ(b.substr(84, 4), "ATTR");
    EXPECT_EQ(Be32(b, 92), 149u);
    EXPECT_EQ(Be32(b, 96), 144u);
    EXPECT_EQ(Be32(b, 100), 5u);
    EXPECT_EQ(Be16(b, 118), 1u);
    // The entry: offset, length, flags, name length 10, the name with its NUL, zero padding to 24 bytes.
    EXPECT_EQ(Be32(b, 120), 144u);
    EXPECT_EQ(Be32(b, 124), 5u);
    EXPECT_EQ(Be16(b, 128), 0u);
    EXPECT_EQ(static_cast<unsigned char>(b[130]), 10u);
    // Nine name bytes, the NUL and three bytes of padding make 13, ending at 144 where the value
    // begins. The explicit length is needed because a plain C string would stop at the first NUL.
    EXPECT_EQ(b.substr(131, 13), std::string("user.test\0\0\0\0", 13));
    EXPECT_EQ(b.substr(144), "hello");
    EXPECT_EQ(ZUVOEASAttrCount(f.fd), 1);
}

TEST_F(EaStream, ExistingAttributeFlags)
{
    StreamFile f("/tmp/eas/flags");
    WriteAttrs(f.fd, {{"user.test", "hello"}, {"user.b", "bb"}});
    std::string before = ReadFile(f.path);
    ZUVOEASTREAM *s = ZUVOEASOpen(f.fd, ZUVO_EAS_LOCK_WRITE);
    ASSERT_NE(s, nullptr);
    errno = 0;
    EXPECT_EQ(ZUVOEASWrite(s, "user.test", "xyz", 3, 0, 0), -1);
    EXPECT_EQ(errno, EEXIST);
    errno = 0;
    // An empty write returns 0 here even though the attribute exists, so only errno tells the
    // caller about it.
    EXPECT_EQ(ZUVOEASWrite(s, "user.test", "", 0, 0, 0), 0);
    EXPECT_EQ(errno, EEXIST);
    errno = 0;
    EXPECT_EQ(ZUVOEASWrite(s, "user.none", "x", 1, 0, ZUVO_EAS_WRITE_EXISTING), -1);
    EXPECT_EQ(errno, ENOENT);
    // None of the refused writes may have changed a single byte, although the handle was open for
    // writing.
    EXPECT_EQ(ReadFile(f.path), before);

    // Changing a value moves it last in the table; it keeps its length or grows, never shrinks.
    EXPECT_EQ(ZUVOEASWrite(s, "user.test", "XYZ", 3, 0, ZUVO_EAS_WRITE_REPLACE), 3);
    ZUVOEASClose(s);
    // Three bytes written at position 0 over "hello" leave its last two, "lo", in place.
    EXPECT_EQ(ValueOf(f.fd, "user.test"), "XYZlo");
    EXPECT_EQ(ValueOf(f.fd, "user.b"), "bb");
    s = ZUVOEASOpen(f.fd, ZUVO_EAS_LOCK_WRITE);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->pEntries[1].szName, "user.test");
    // Writing 3 bytes at position 4 of the 5-byte "XYZlo" keeps "XYZl" and ends at 7, so the value
    // grows to "XYZl123".
    EXPECT_EQ(ZUVOEASWrite(s, "user.test", "123", 3, 4, ZUVO_EAS_WRITE_REPLACE | ZUVO_EAS_WRITE_EXISTING), 3);
    ZUVOEASClose(s);
    EXPECT_EQ(ValueOf(f.fd, "user.test"), "XYZl123");
    EXPECT_EQ(ValueOf(f.fd, "user.b"), "bb");
    // A gap before a new value's position is zero-filled.
    s = ZUVOEASOpen(f.fd, ZUVO_EAS_LOCK_WRITE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ZUVOEASWrite(s, "user.gap", "g", 1, 2, 0), 1);
    ZUVOEASClose(s);
    EXPECT_EQ(ValueOf(f.fd, "user.gap"), std::string("\0\0g", 3));
    EXPECT_EQ(ValueOf(f.fd, "user.test"), "XYZl123");
    EXPECT_EQ(ZUVOEASAttrCount(f.fd), 3);
}

TEST_F(EaStream, ResourceForkMovesIntact)
{
    StreamFile f("/tmp/eas/fork");
    WriteAttrs(f.fd, {{"user.a", "aaaa"}});
    // Append a 1 MB resource fork behind the values, as a Mac client would have it.
    std::string b = ReadFile(f.path);
    // A pattern, not one repeated byte, makes a block that was shifted or copied in the wrong
    // order show up in the comparison.
    std::string fork = PatternBytes(1 << 20, 7);
    uint32_t start = static_cast<uint32_t>(b.size());
    // Only the length at 46 needs patching: the offset at 42 already names the old end of the
    // file, where the fork is appended.
    PutBe32(&b, 46, static_cast<uint32_t>(fork.size()));
    WriteFile(f.path, b + fork);

    WriteAttrs(f.fd, {{"user.second", "0123456789"}});
    std::string after = ReadFile(f.path);
    // Entry of 12 + 1 NUL name bytes: (12 + 14) & ~3 = 24 bytes, plus the 10-byte value.
    uint32_t newStart = start + 24 + 10;
    ASSERT_EQ(Be32(after, 42), newStart);
    ASSERT_EQ(Be32(after, 46), fork.size());
    ASSERT_EQ(after.size(), newStart + fork.size());
    EXPECT_TRUE(after.compare(newStart, fork.size(), fork) == 0);
    EXPECT_EQ(ValueOf(f.fd, "user.a"), "aaaa");
    EXPECT_EQ(ValueOf(f.fd, "user.second"), "0123456789");

    // Growing the first value moves the fork again.
    ZUVOEASTREAM *s = ZUVOEASOpen(f.fd, ZUVO_EAS_LOCK_WRITE);
    ASSERT_NE(s, nullptr);
    // Six bytes at position 2 turn the 4-byte value into 8 bytes, so everything behind it moves by
    // 4, the other value included.
    ASSERT_EQ(ZUVOEASWrite(s, "user.a", "bbbbbb", 6, 2, ZUVO_EAS_WRITE_REPLACE), 6);
    ZUVOEASClose(s);
    after = ReadFile(f.path);
    EXPECT_EQ(Be32(after, 42), newStart + 4);
    EXPECT_TRUE(after.compare(newStart + 4, fork.size(), fork) == 0);
    EXPECT_EQ(ValueOf(f.fd, "user.a"), "aabbbbbb");
    EXPECT_EQ(ValueOf(f.fd, "user.second"), "0123456789");
}

TEST_F(EaStream, RemovalThroughUpdateEntry)
{
    StreamFile f("/tmp/eas/remove");
    WriteAttrs(f.fd, {{"user.a", "AAA"}, {"user.bb", "BB"}, {"user.c", "C"}});
    ZUVOEASTREAM *s = ZUVOEASOpen(f.fd, ZUVO_EAS_LOCK_WRITE);
    ASSERT_NE(s, nullptr);
    char buf[16] = {};
    // Dropping the first entry leaves "BB" and "C", 3 bytes to hand back, so a 2-byte buffer is
    // refused. The retry with index 0 still finds the same entry, so the refusal must leave the
    // table as it was.
    EXPECT_EQ(ZUVOEASUpdateEntry(s, 0, buf, 2, 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0100);
    ASSERT_EQ(ZUVOEASUpdateEntry(s, 0, buf, sizeof buf, 1), 0);
    EXPECT_EQ(std::string(buf, 3), "BBC");
    // The call above changed the table in memory and returned the remaining values; storing both
    // is the caller's part. The header goes first because the plain write() that follows has no
    // seek and relies on the position being at the start of the values.
    ASSERT_EQ(ZUVOEASWriteHeader(s), 0);
    ASSERT_EQ(write(f.fd, buf, 3), 3);
    ZUVOEASClose(s);
    EXPECT_EQ(ZUVOEASAttrCount(f.fd), 2);
    EXPECT_EQ(ValueOf(f.fd, "user.bb"), "BB");
    EXPECT_EQ(ValueOf(f.fd, "user.c"), "C");
    EXPECT_EQ(ValueOf(f.fd, "user.a"), "<absent>");
}

TEST_F(EaStream, FinderInfoOnlyFile)
{
    // An AppleDouble file with a 32-byte Finder information and an empty fork: no attribute header yet.
    std::string b(82, '\0');
    PutBe32(&b, 0, 0x00051607);
    PutBe32(&b, 4, 0x00020000);
    b.replace(8, 16, "Mac OS X        ");
    b[25] = 2;
    PutBe32(&b, 26, 9);
    PutBe32(&b, 30, 50);
    // A length of 32 from offset 50 ends at 82, exactly where the fork starts, so there is no room
    // for an attribute table until one is inserted.
    PutBe32(&b, 34, 32);
    PutBe32(&b, 38, 2);
    PutBe32(&b, 42, 82);
    // A nonzero byte inside the Finder information, checked again at 58 after the write, shows
    // that inserting the table keeps it.
    b[50 + 8] = 0x40;
    WriteFile("/tmp/eas/fi32", b + "FORK");
    PutBe32(&b, 46, 4);
    WriteFile("/tmp/eas/fi32", b + "FORK");
    StreamFile f("/tmp/eas/fi32", O_RDWR);
    EXPECT_EQ(ZUVOEASAttrCount(f.fd), 0);
    ZUVOEASTREAM *s = ZUVOEASOpen(f.fd, ZUVO_EAS_LOCK_WRITE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pEntries[0].szName, nullptr);
    ASSERT_EQ(ZUVOEASWrite(s, "user.x", "v", 1, 0, 0), 1);
    ZUVOEASClose(s);
    std::string after = ReadFile(f.path);
    EXPECT_EQ(after.substr(84, 4), "ATTR");
    EXPECT_EQ(static_cast<unsigned char>(after[58]), 0x40u);
    // The fork's place is read from its descriptor because the new table and value push it back
    // from 82.
    EXPECT_EQ(after.substr(Be32(after, 42)), "FORK");
    EXPECT_EQ(ValueOf(f.fd, "user.x"), "v");
}

TEST_F(EaStream, LocksAreExclusiveAcrossProcesses)
{
    StreamFile f("/tmp/eas/lock");
    ZUVOEASTREAM *s = ZUVOEASOpen(f.fd, ZUVO_EAS_LOCK_READ);
    ASSERT_NE(s, nullptr);
    auto childOpens = [&](int lockType) {
        pid_t pid = fork();
        if (pid == 0) {
            // The child opens the path itself, so it does not share the parent's open file
            // description, through which some kinds of lock are shared too.
            int fd = open(f.path.c_str(), O_RDWR);
            ZUVOEASTREAM *c = ZUVOEASOpen(fd, lockType);
            // _exit keeps the child from running the parent's test teardown and exit handlers.
            // Status 4 stands for the error 0x0400, 9 for any other failure.
            _exit(c != nullptr ? 0 : ZUVLCErrGet() == 0x0400 ? 4 : 9);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(childOpens(ZUVO_EAS_LOCK_READ), 0);
    EXPECT_EQ(childOpens(ZUVO_EAS_LOCK_WRITE), 4);
    // The lock is raised on the open handle; from then on even readers are turned away.
    ASSERT_EQ(ZUVOEASLockSet(s, ZUVO_EAS_LOCK_WRITE), 0);
    EXPECT_EQ(childOpens(ZUVO_EAS_LOCK_READ), 4);
    ZUVOEASClose(s);
    // f.fd is still open here, so it is closing the handle that gives up the lock.
    EXPECT_EQ(childOpens(ZUVO_EAS_LOCK_WRITE), 0);

    // A handle without the write lock may not write.
    s = ZUVOEASOpen(f.fd, ZUVO_EAS_LOCK_READ);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ZUVOEASWrite(s, "user.a", "a", 1, 0, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0300);
    ZUVOEASClose(s);
}

TEST_F(EaStream, CopyBetweenStreams)
{
    StreamFile src("/tmp/eas/src");
    StreamFile dst("/tmp/eas/dst");
    WriteAttrs(src.fd, {{"user.a", "1"}, {"user.b", "22"}, {"user.c", "333"}});
    WriteAttrs(dst.fd, {{"user.b", "kept"}});
    // The name both streams hold is skipped and reported as -2. The copy does not stop there:
    // user.c, which comes after it, still arrives.
    EXPECT_EQ(ZUVOEASWriteToFd(src.fd, dst.fd), -2);
    EXPECT_EQ(ValueOf(dst.fd, "user.a"), "1");
    EXPECT_EQ(ValueOf(dst.fd, "user.b"), "kept");
    EXPECT_EQ(ValueOf(dst.fd, "user.c"), "333");
    StreamFile fresh("/tmp/eas/fresh");
    EXPECT_EQ(ZUVOEASWriteToFd(src.fd, fresh.fd), 0);
    EXPECT_EQ(ZUVOEASAttrCount(fresh.fd), 3);
    EXPECT_EQ(ZUVOEASWriteToFd(-1, fresh.fd), -1);
}

TEST_F(EaStream, MalformedFilesFailCleanly)
{
    StreamFile good("/tmp/eas/good");
    WriteAttrs(good.fd, {{"user.a", "aaaa"}, {"user.b", "bb"}});
    const std::string base = ReadFile(good.path);
    // Each case damages one field of a good file with two attributes: its table ends at 160 and
    // its values at 166. Four bytes are patched at once, so the 16-bit counts at 24 and 118 sit in
    // the upper half, and the zeros behind them fall on bytes that are zero already. The name
    // length is a single byte, since a wider write would also hit the name.
    struct Case {
        const char *what;
        size_t at;
        uint32_t value;
        bool byte;
    } cases[] = {
        {"more attributes than the table holds", 118, 0x00090000, false},
        {"data length past the file", 100, 0x7fffffff, false},
        {"data start inside the table", 96, 121, false},
        {"value offset out of order", 120, 200, false},
        {"value length past the data", 124, 0x10000000, false},
        {"name length zero", 130, 0, true},
        {"no Finder-information descriptor", 26, 3, false},
        {"Finder information elsewhere", 30, 60, false},
        {"attribute header without its magic", 84, 0x41414141, false},
        {"resource fork past the file", 46, 0x100000, false},
        {"three descriptors", 24, 0x00030000, false},
    };
    for (const Case &c : cases) {
        std::string b = base;
        if (c.byte) {
            b[c.at] = static_cast<char>(c.value);
        } else {
            PutBe32(&b, c.at, c.value);
        }
        WriteFile("/tmp/eas/bad", b);
        StreamFile f("/tmp/eas/bad", O_RDWR);
        // Clears the code left by the previous case, so that 0x0A00 can only come from this round.
        ZUVLCErrSet(0);
        ZUVOEASTREAM *s = ZUVOEASOpen(f.fd, ZUVO_EAS_LOCK_WRITE);
        EXPECT_EQ(s, nullptr) << c.what;
        EXPECT_EQ(ZUVLCErrGet(), 0x0A00) << c.what;
        ZUVOEASClose(s);
        EXPECT_EQ(ReadFile("/tmp/eas/bad"), b) << c.what;
        // The lock was released with the failed open.
        ZUVOEASTREAM *again = ZUVOEASOpen(good.fd, ZUVO_EAS_LOCK_WRITE);
        EXPECT_NE(again, nullptr);
        ZUVOEASClose(again);
    }
    // A file shorter than the header.
    WriteFile("/tmp/eas/short", base.substr(0, 60));
    StreamFile f("/tmp/eas/short", O_RDWR);
    EXPECT_EQ(ZUVOEASOpen(f.fd, ZUVO_EAS_LOCK_READ), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0A00);
    // -1 means the file could not be read as a stream; a valid file without attributes gives 0.
    EXPECT_EQ(ZUVOEASAttrCount(f.fd), -1);

    // Names whose length with the NUL does not fit the entry's length byte are refused.
    StreamFile n("/tmp/eas/names");
    ZUVOEASTREAM *s = ZUVOEASOpen(n.fd, ZUVO_EAS_LOCK_WRITE);
    ASSERT_NE(s, nullptr);
    // 254 characters and the NUL make 255, the largest value one byte holds; one character more
    // would need 256.
    std::string name254(254, 'n');
    EXPECT_EQ(ZUVOEASWrite(s, name254.c_str(), "v", 1, 0, 0), 1);
    EXPECT_EQ(ZUVOEASWrite(s, (name254 + "n").c_str(), "v", 1, 0, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    ZUVOEASClose(s);
    EXPECT_EQ(ValueOf(n.fd, name254.c_str()), "v");
}

TEST_F(EaStream, ArgumentsAndSearch)
{
    EXPECT_EQ(ZUVOEASOpen(-1, 0), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOEASClose(nullptr), -1);
    StreamFile f("/tmp/eas/args");
    WriteAttrs(f.fd, {{"user.a", "a"}});
    ZUVOEASTREAM *s = ZUVOEASOpen(f.fd, ZUVO_EAS_LOCK_WRITE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ZUVOEASSearch(s, "user.a"), 0);
    // Names are compared with case, and a miss sets an error code besides returning -1.
    EXPECT_EQ(ZUVOEASSearch(s, "user.A"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2000);
    // A null value with a nonzero length is refused as a bad argument.
    EXPECT_EQ(ZUVOEASWrite(s, "user.b", nullptr, 3, 0, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOEASGetFinderInfoIndex(s), 0);
    // The only attribute has index 0, so 1 is already one past the end.
    EXPECT_EQ(ZUVOEASUpdateEntry(s, 1, nullptr, 0, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    ZUVOEASClose(s);
}

} // namespace
