#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

#include "tests/support/lock_holder.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_set.h"

using namespace zuvo::test;

namespace {

// A share record whose strings the test owns, so that a case changes any field before the store.
struct Rec {
    std::string name, comment, path, invalid, write, read;
    ZUVOSHARE s{};

    static Rec Of(const char *szName)
    {
        ZUVOSHARE *p = nullptr;
        EXPECT_EQ(ZUVOShareGet(szName, &p), 0) << szName;
        Rec r;
        if (p != nullptr && p->szName != nullptr) {
            r.name = p->szName;
            r.comment = p->szComment;
            r.path = p->szPath;
            r.invalid = p->szInvalidUsers;
            r.write = p->szWriteList;
            r.read = p->szReadList;
            r.s = *p;
        }
        ZUVOShareFree(p);
        return r;
    }
    static Rec New(const std::string &name, const std::string &path)
    {
        Rec r;
        r.name = name;
        r.path = path;
        r.s.fType = ZUVO_SHARE_TYPE_READ_WRITE;
        r.s.fBrowseable = 1;
        return r;
    }
    ZUVOSHARE *Get()
    {
        s.szName = name.data();
        s.szComment = comment.data();
        s.szPath = path.data();
        s.szInvalidUsers = invalid.data();
        s.szWriteList = write.data();
        s.szReadList = read.data();
        return &s;
    }
};

// The share as stored, read again from smb.conf: the cache is dropped first, so what smb.conf says decides.
struct Stored {
    bool found = false;
    std::string path;
    uint32_t flags = 0;
};
Stored FromSmbConf(const char *szName)
{
    ::unlink(ZUVO_SHAREDB_PATH);
    Stored st;
    ZUVOSHARE *p = nullptr;
    if (ZUVOShareGet(szName, &p) == 0) {
        st = {true, p->szPath, p->flags};
    }
    ZUVOShareFree(p);
    return st;
}

// The section of the share in smb.conf, from its header to the next one.
std::string SectionOf(const std::string &name)
{
    const std::string conf = ReadFile("/usr/zuvo/etc/smb.conf");
    const size_t at = conf.find("[" + name + "]\n");
    if (at == std::string::npos) {
        return "";
    }
    return conf.substr(at, conf.find("\n[", at + 1) - at);
}

// smb.conf shuts everyone out of a blocked share, and the cache keeps the bit.
bool Blocked(const char *szName)
{
    ZUVOSHARE *p = nullptr;
    const bool cached = ZUVOShareGet(szName, &p) == 0 && (p->flags & ZUVO_SHARE_BLOCKED) != 0;
    ZUVOShareFree(p);
    const bool dumped = SectionOf(szName).find("\tinvalid users=nobody,@users,nobody\n") != std::string::npos;
    EXPECT_EQ(cached, dumped) << "cache and smb.conf disagree on " << szName;
    return cached && dumped;
}

const char kPluginLog[] = "/tmp/share_set.log";

void InstallPluginRecorder()
{
    WriteFile("/usr/libexec/share_set/rec",
              "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
              "echo \"$1 $ORIGIN_SHARE_NAME:$ORIGIN_SHARE_PATH:$ORIGIN_SHARE_STATUS "
              "$SHARE_NAME:$SHARE_PATH:$SHARE_STATUS $RESULT\" >> /tmp/share_set.log\n",
              0755);
}

// What was logged, for the message of a failed store.
std::string Logs()
{
    std::string all;
    for (const std::string &line : SyslogTexts()) {
        all += line + "\n";
    }
    return all;
}

int Set(const char *szOld, Rec &r)
{
    return ZUVOShareSet(szOld, r.Get(), nullptr);
}

} // namespace

TEST(ShareSet, FlagOnlyChangeRewritesSmbConfRunsThePlugInsAndMovesNothing)
{
    LayOutShareModelOnVolumes();
    InstallPluginRecorder();
    WriteFile("/volume1/music/song", "la");
    Rec r = Rec::Of("music");
    r.s.flags |= ZUVO_SHARE_RECYCLE;
    ASSERT_EQ(Set("music", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
    EXPECT_EQ(ListDir("/volume1"), (std::vector<std::string>{"@vault@", "Docs", "homes", "music"}));
    Stored st = FromSmbConf("music");
    EXPECT_TRUE(st.found);
    EXPECT_EQ(st.path, "/volume1/music");
    EXPECT_TRUE(st.flags & ZUVO_SHARE_RECYCLE);
    EXPECT_EQ(ReadFile(kPluginLog), "--pre music:/volume1/music:normal music:/volume1/music:normal 0\n"
                                    "--post music:/volume1/music:normal music:/volume1/music:normal 0\n");
}

TEST(ShareSet, CreateMakesTheFolderAndOpensItUpWhenTheKernelAsks)
{
    LayOutShareModelOnVolumes();
    WriteFile("/.standin/share_perm_answer", "0");
    Rec r = Rec::New("Media", "/volume1/media");
    ASSERT_EQ(Set(nullptr, r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    struct stat st{};
    ASSERT_EQ(::stat("/volume1/media", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_TRUE(FromSmbConf("media").found);
    // A second share of that name, in any case, is refused.
    Rec again = Rec::New("MEDIA", "/volume1/media2");
    EXPECT_EQ(Set(nullptr, again), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_EXISTS);
}

TEST(ShareSet, RefusesWhatSmbConfOrAMoveCannotHoldButNeverAnUnchangedOldValue)
{
    // "rooted" sits on the volume root itself, which a new share may not; it still takes a flag change.
    LayOutShareModelOnVolumes(ModelSmbConf() + "[rooted]\n\tpath=/volume1\n\tguest ok=yes\n\twriteable=yes\n");
    InstallPluginRecorder();
    struct Case {
        const char *what;
        const char *old; // NULL: create
        const char *name;
        const char *path;
        const char *comment;
        int code;
    } cases[] = {
        {"a reserved section name", nullptr, "Global", "/volume1/g", "", ZUVO_ERR_SHARE_NAME},
        {"a rename to a reserved section name", "music", "PRINTERS", "/volume1/music", "", ZUVO_ERR_SHARE_NAME},
        {"a path that climbs out", nullptr, "up", "/volume1/../etc", "", ZUVLC_ERR_BAD_PARAMETER},
        {"a path with a trailing slash", nullptr, "slash", "/volume1/s/", "", ZUVLC_ERR_BAD_PARAMETER},
        {"a path with an empty component", nullptr, "dbl", "/volume1//d", "", ZUVLC_ERR_BAD_PARAMETER},
        {"an internal volume root", nullptr, "root", "/volume1", "", ZUVLC_ERR_BAD_PARAMETER},
        {"a path on no volume", nullptr, "etc", "/etc/x", "", ZUVLC_ERR_BAD_PARAMETER},
        {"a line break in the path", nullptr, "lf", "/volume1/a\nb", "", ZUVLC_ERR_BAD_PARAMETER},
        {"a line break in a new comment", "music", "music", "/volume1/music", "x\n[global]", ZUVLC_ERR_BAD_PARAMETER},
        {"a carriage return at create", nullptr, "cr", "/volume1/cr", "x\ry", ZUVLC_ERR_BAD_PARAMETER},
        {"a move onto the volume root", "music", "music", "/volume1", "", ZUVLC_ERR_BAD_PARAMETER},
    };
    const std::string smbConf = ReadFile("/usr/zuvo/etc/smb.conf");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rec r = c.old != nullptr ? Rec::Of(c.old) : Rec::New(c.name, c.path);
        r.name = c.name;
        r.path = c.path;
        if (c.comment[0] != '\0') {
            r.comment = c.comment;
        }
        EXPECT_EQ(Set(c.old, r), -1);
        EXPECT_EQ(ZUVLCErrGet(), c.code);
        EXPECT_EQ(ReadFile("/usr/zuvo/etc/smb.conf"), smbConf);
    }
    EXPECT_FALSE(Exists(kPluginLog)) << "refused before the plug-ins run";
    Rec rooted = Rec::Of("rooted");
    rooted.s.flags |= ZUVO_SHARE_RECYCLE;
    EXPECT_EQ(Set("rooted", rooted), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_TRUE(FromSmbConf("rooted").flags & ZUVO_SHARE_RECYCLE);
}

TEST(ShareSet, RenameCarriesTheDefaultShareAndTheAnonymousFtpRoot)
{
    struct Case {
        const char *what;
        const char *newName;
        const char *defshareBefore; // NULL: absent
        const char *defshareAfter;
    } cases[] = {
        {"a rename of the default share", "Tunes", "music", "Tunes"},
        {"a case-only rename", "Music", "music", "Music"},
        {"an unset default share becomes public", "Tunes", nullptr, "public"},
        {"another default share stays", "Tunes", "photo", "photo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes();
        ::unlink(ZUVO_SHAREDB_PATH);
        WriteFile("/etc/zuvoinfo.conf", std::string("ftpanonymousroot=\"MUSIC\"\n") +
                                            (c.defshareBefore ? "defshare=\"" + std::string(c.defshareBefore) + "\"\n"
                                                              : std::string()));
        Rec r = Rec::Of("music");
        r.name = c.newName;
        ASSERT_EQ(Set("music", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
        char buf[64] = {};
        ZUVLCFileGetKeyValue("/etc/zuvoinfo.conf", "defshare", buf, sizeof buf, 0);
        EXPECT_STREQ(buf, c.defshareAfter);
        ZUVLCFileGetKeyValue("/etc/zuvoinfo.conf", "ftpanonymousroot", buf, sizeof buf, 0);
        EXPECT_STREQ(buf, c.newName);
        EXPECT_EQ(CachedShareNames().size(), 9u) << "the old key went with the rename";
        EXPECT_TRUE(FromSmbConf(c.newName).found);
        EXPECT_EQ(ReadFile("/usr/zuvo/etc/smb.conf").find("[music]"), std::string::npos);
    }
}

TEST(ShareSet, RenameOntoATakenNameFailsBeforeTheCacheIsTouchedAndThePostPhaseSeesIt)
{
    LayOutShareModelOnVolumes();
    InstallPluginRecorder();
    Rec r = Rec::Of("music");
    r.name = "Photo";
    const std::string smbConf = ReadFile("/usr/zuvo/etc/smb.conf");
    EXPECT_EQ(Set("music", r), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_EXISTS);
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/smb.conf"), smbConf);
    EXPECT_EQ(ReadFile(kPluginLog), "--pre music:/volume1/music:normal Photo:/volume1/music:normal 0\n"
                                    "--post music:/volume1/music:normal Photo:/volume1/music:normal -1\n");
}

TEST(ShareSet, MoveWithinAVolumeRenamesTheFolderAndAFailedRenameLeavesTheRecordWhereTheDataIs)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    Rec r = Rec::Of("music");
    r.path = "/volume1/tunes";
    ASSERT_EQ(Set("music", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_EQ(ReadFile("/volume1/tunes/song"), "la");
    EXPECT_FALSE(Exists("/volume1/music"));
    EXPECT_FALSE(Blocked("music"));
    Stored st = FromSmbConf("music");
    EXPECT_EQ(st.path, "/volume1/tunes");

    // The rename cannot succeed into a folder that does not exist: the share must not name a path without
    // its data.
    Rec again = Rec::Of("music");
    again.path = "/volume1/missing/tunes";
    EXPECT_EQ(Set("music", again), -1);
    EXPECT_EQ(ReadFile("/volume1/tunes/song"), "la");
    EXPECT_TRUE(Blocked("music"));
    EXPECT_EQ(FromSmbConf("music").path, "/volume1/tunes");
}

TEST(ShareSet, MoveAcrossVolumesPutsTheDataWithTheRecordAndAFailedCopyLeavesItBlockedAtTheOldPath)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    Rec r = Rec::Of("music");
    r.path = "/volume2/music";
    ASSERT_EQ(Set("music", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_EQ(ReadFile("/volume2/music/song"), "la");
    EXPECT_FALSE(Exists("/volume1/music"));
    EXPECT_TRUE(!Exists("/volume2/@tmp") || ListDir("/volume2/@tmp").empty()) << "no staged copy is left";
    EXPECT_FALSE(Blocked("music"));
    EXPECT_EQ(FromSmbConf("music").path, "/volume2/music");

    // Back onto a volume too small for the data: the copy fails.
    MountFullVolume("/volume1", {});
    WriteFile("/volume2/music/big", PatternBytes(1 << 20, 7));
    Rec back = Rec::Of("music");
    back.path = "/volume1/music";
    EXPECT_EQ(Set("music", back), -1);
    EXPECT_EQ(ReadFile("/volume2/music/song"), "la");
    EXPECT_EQ(ReadFile("/volume2/music/big"), PatternBytes(1 << 20, 7));
    EXPECT_TRUE(Blocked("music"));
    EXPECT_EQ(FromSmbConf("music").path, "/volume2/music");
}

TEST(ShareSet, AMountedEncryptedShareDoesNotMoveButItsFlagsChange)
{
    LayOutShareModelOnVolumes();
    Rec r = Rec::Of("crypt");
    r.path = "/volume1/crypt";
    EXPECT_EQ(Set("crypt", r), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(FromSmbConf("crypt").path, "/volume2/crypt");
    Rec flag = Rec::Of("crypt");
    flag.s.flags |= ZUVO_SHARE_RECYCLE;
    EXPECT_EQ(Set("crypt", flag), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    Stored st = FromSmbConf("crypt");
    EXPECT_EQ(st.path, "/volume2/crypt");
    EXPECT_EQ(st.flags & (ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_RECYCLE),
              static_cast<uint32_t>(ZUVO_SHARE_ENC_MOUNTED | ZUVO_SHARE_RECYCLE));
}

TEST(ShareSet, ATreeWithANameOf143BytesIsNotEncrypted)
{
    struct Case {
        size_t length;
        bool refused;
    } cases[] = {{143, true}, {142, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        LayOutShareModelOnVolumes();
        WriteFile("/volume2/photo/deep/" + std::string(c.length, 'n'), "x");
        Rec r = Rec::Of("photo");
        r.s.flags |= ZUVO_SHARE_ENC_MOUNTED;
        const int rc = Set("photo", r);
        if (c.refused) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(ZUVLCErrGet(), 0xC300);
            EXPECT_EQ(FromSmbConf("photo").flags & ZUVO_SHARE_ENC_MASK, 0u);
            EXPECT_TRUE(Exists("/volume2/photo/deep/" + std::string(c.length, 'n')));
        } else {
            EXPECT_NE(ZUVLCErrGet(), 0xC300);
        }
    }
}

TEST(ShareSet, WhileAnotherProcessHoldsTheSmbLockLookupsFailAndAChangeGivesUpAfterFiveSeconds)
{
    LayOutShareModelOnVolumes();
    InstallPluginRecorder();
    ASSERT_TRUE(FromSmbConf("music").found); // the cache is built before the lock is taken elsewhere
    LockHolder mover("lock_smb", LOCK_EX);
    ZUVOSHARE *p = nullptr;
    EXPECT_EQ(ZUVOShareGet("music", &p), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_LOCK_TIMEOUT);
    ZUVOShareFree(p);
    // A new share runs its pre phase (no lookup comes before it), waits for the lock, gives up and tells the
    // post phase.
    Rec r = Rec::New("fresh", "/volume1/fresh");
    EXPECT_EQ(Set(nullptr, r), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_LOCK_TIMEOUT);
    EXPECT_EQ(ReadFile(kPluginLog), "--pre :: fresh:/volume1/fresh:normal 0\n--post :: fresh:/volume1/fresh:normal -1\n");
    EXPECT_FALSE(Exists("/volume1/fresh"));
}
