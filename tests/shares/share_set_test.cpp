#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "platform/mount.h"
#include "platform/platform.h"
#include "shares/set/share_journal.h"
#include "tests/support/encryption_tools.h"
#include "tests/support/fileindex_fixture.h"
#include "tests/support/kill_sweep.h"
#include "tests/support/lock_holder.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoshares/copy.h"
#include "zuvoshares/encryption.h"
#include "zuvoshares/recycle.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_set.h"
#include "zuvoshares/sharedb.h"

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

const char kKeyDir[] = "/usr/zuvo/etc/.encrypt";

// Every file and folder below root with the content of the files, so that a case sees anything that moved.
void TreeInto(const std::string &root, const std::string &rel, std::vector<std::string> &out)
{
    DIR *dir = ::opendir((root + rel).c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (const struct dirent *ent = ::readdir(dir)) {
        const std::string n = ent->d_name;
        if (n != "." && n != "..") {
            names.push_back(n);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
        const std::string path = rel + "/" + n;
        struct stat st {};
        ::lstat((root + path).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            out.push_back(path + "/");
            TreeInto(root, path, out);
        } else {
            out.push_back(path + "=" + ReadFile(root + path));
        }
    }
}
std::vector<std::string> Tree(const std::string &root)
{
    std::vector<std::string> out;
    TreeInto(root, "", out);
    return out;
}

// A locked share "safe" on /volume1 with its encrypted files in the lower folder "/volume1/@safe@" and its key
// file.
std::string SafeSmbConf()
{
    return ModelSmbConf() + "[safe]\n\tpath=/volume1/safe\n\tguest ok=yes\n\twriteable=yes\n"
                            "\tbrowseable=no\n\tencryption=show\n\tlenEncKey=32\n";
}

// Names in dir that begin with prefix.
std::vector<std::string> Prefixed(const std::string &dir, const std::string &prefix)
{
    std::vector<std::string> found;
    for (const std::string &n : ListDir(dir)) {
        if (n.rfind(prefix, 0) == 0) {
            found.push_back(n);
        }
    }
    return found;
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

// The mark of a change under way lies in world-writable /tmp: a FIFO planted there would hang a change that
// opened it for writing.
TEST(ShareSet, AFifoPlantedAtTheChangeMarkDoesNotHoldTheChangeUp)
{
    LayOutShareModelOnVolumes();
    ASSERT_EQ(::mkfifo("/tmp/.db.zuvoshare.3827.undumped", 0666), 0);
    const int rc = RunInChild([] {
        ::alarm(20);
        Rec r = Rec::Of("music");
        r.s.flags |= ZUVO_SHARE_RECYCLE;
        return Set("music", r) == 0 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(FromSmbConf("music").flags & ZUVO_SHARE_RECYCLE);
}

// The share cache reaches its file only when it is closed, smb.conf at every dump: a change killed after it
// published a record in smb.conf (here the blocked move of "music") leaves the cache file older, with the time
// stamp it keeps of smb.conf in whole seconds still matching. The next change keeps what smb.conf holds.
TEST(ShareSet, AChangeAfterAKilledOneKeepsWhatTheKilledOnePublished)
{
    LayOutShareModelOnVolumes();
    ASSERT_TRUE(FromSmbConf("music").found); // the cache, built from smb.conf and closed
    std::string conf = ReadFile("/usr/zuvo/etc/smb.conf");
    const size_t at = conf.find("path=/volume1/music\n");
    ASSERT_NE(at, std::string::npos);
    conf.replace(at, std::string("path=/volume1/music").size(), "path=/volume1/tunes");
    struct stat before {};
    ASSERT_EQ(::stat("/usr/zuvo/etc/smb.conf", &before), 0);
    WriteFile("/usr/zuvo/etc/smb.conf", conf);
    const struct timespec cacheTimes[2] = {{before.st_mtim.tv_sec, 100}, {before.st_mtim.tv_sec, 100}};
    const struct timespec confTimes[2] = {{before.st_mtim.tv_sec, 200}, {before.st_mtim.tv_sec, 200}};
    ASSERT_EQ(::utimensat(AT_FDCWD, ZUVO_SHAREDB_PATH, cacheTimes, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, "/usr/zuvo/etc/smb.conf", confTimes, 0), 0);
    WriteFile("/tmp/.db.zuvoshare.3827.undumped", "");
    ASSERT_EQ(::chmod("/tmp/.db.zuvoshare.3827.undumped", 0600), 0);

    Rec r = Rec::Of("photo");
    r.s.flags |= ZUVO_SHARE_RECYCLE;
    ASSERT_EQ(Set("photo", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_EQ(SectionOf("music").find("path=/volume1/music\n"), std::string::npos) << SectionOf("music");
    EXPECT_EQ(FromSmbConf("music").path, "/volume1/tunes");
    EXPECT_TRUE(FromSmbConf("photo").flags & ZUVO_SHARE_RECYCLE);
}

// A change whose smb.conf writes all failed leaves the cache, closed, ahead of smb.conf, which the cache is
// rebuilt from after a restart: the next change makes smb.conf follow the cache first, also one that then fails
// before it stores anything.
TEST(ShareSet, SmbConfLeftBehindByAChangeFollowsTheCacheAtTheNextChangeEvenAFailedOne)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    ASSERT_TRUE(FromSmbConf("music").found);
    Rec r = Rec::Of("music");
    r.comment = "Songs";
    // The dump and its one retry.
    WriteFile("/.standin/rewrite_fault/smb.conf.write", "1\n");
    WriteFile("/.standin/rewrite_fault/smb.conf.rename", "1\n");
    ASSERT_EQ(Set("music", r), -1);
    ASSERT_TRUE(SyslogContains("smb.conf was not written: share music has its data at /volume1/music")) << Logs();
    RemoveTree("/.standin/rewrite_fault");
    ASSERT_EQ(SectionOf("music").find("Songs"), std::string::npos);

    Rec photo = Rec::Of("photo");
    photo.name = "music";
    EXPECT_EQ(Set("photo", photo), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_EXISTS);
    EXPECT_NE(SectionOf("music").find("comment=\"Songs\""), std::string::npos) << SectionOf("music");
}

TEST(ShareSet, CreateMakesTheFolderAndOpensItUpWhenTheKernelAsks)
{
    LayOutShareModelOnVolumes();
    WriteFile("/.standin/share_perm_answer", "0");
    Rec r = Rec::New("Media", "/volume1/media");
    ASSERT_EQ(Set(nullptr, r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    struct stat st {};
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
        {"a move into its own subfolder", "music", "music", "/volume1/music/sub", "", ZUVLC_ERR_BAD_PARAMETER},
        {"a path in @tmp", nullptr, "staged", "/volume1/@tmp/staged", "", ZUVLC_ERR_BAD_PARAMETER},
        {"a move into @tmp", "music", "music", "/volume2/@tmp/music", "", ZUVLC_ERR_BAD_PARAMETER},
        {"@tmp itself", nullptr, "tmp", "/volume1/@tmp", "", ZUVLC_ERR_BAD_PARAMETER},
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
        WriteFile("/etc/zuvoinfo.conf",
                  std::string("ftpanonymousroot=\"MUSIC\"\n") +
                      (c.defshareBefore ? "defshare=\"" + std::string(c.defshareBefore) + "\"\n" : std::string()));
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
    // What names the share's path follows only a folder that has moved: the NFS rule of the share.
    SetDefaultsKey("supportNFS", "yes");
    const std::string rule =
        "10.0.0.0/8(rw,sync,no_wdelay,no_root_squash,insecure_locks,sec=sys,anonuid=1025,anongid=100)";
    WriteFile("/etc/exports", "\n/volume1/music\t" + rule);
    Rec r = Rec::Of("music");
    r.path = "/volume1/tunes";
    ASSERT_EQ(Set("music", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_EQ(ReadFile("/volume1/tunes/song"), "la");
    EXPECT_FALSE(Exists("/volume1/music"));
    EXPECT_FALSE(Blocked("music"));
    Stored st = FromSmbConf("music");
    EXPECT_EQ(st.path, "/volume1/tunes");
    EXPECT_EQ(ReadFile("/etc/exports"), "\n/volume1/tunes\t" + rule);

    // The rename cannot succeed into a folder that does not exist: the share must not name a path without
    // its data.
    Rec again = Rec::Of("music");
    again.path = "/volume1/missing/tunes";
    EXPECT_EQ(Set("music", again), -1);
    EXPECT_EQ(ReadFile("/volume1/tunes/song"), "la");
    EXPECT_FALSE(Blocked("music"));
    EXPECT_EQ(FromSmbConf("music").path, "/volume1/tunes");
    EXPECT_EQ(ReadFile("/etc/exports"), "\n/volume1/tunes\t" + rule);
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
    EXPECT_FALSE(Blocked("music"));
    EXPECT_EQ(FromSmbConf("music").path, "/volume2/music");
}

TEST(ShareSet, AShareOnAVolumeThatIsGoneDoesNotMoveOffIt)
{
    LayOutShareModelOnVolumes(ModelSmbConf() + "[away]\n\tpath=/volume3/away\n\tguest ok=yes\n\twriteable=yes\n");
    Rec r = Rec::Of("away");
    r.path = "/volume1/away";
    EXPECT_EQ(Set("away", r), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0600) << "the old path's volume is not found\n" << Logs();
    EXPECT_FALSE(Exists("/volume1/away"));
    EXPECT_EQ(FromSmbConf("away").path, "/volume3/away");
}

namespace {

// A share whose decrypted view is mounted refuses every path change: no clear text reaches the new path (nor
// its staging folder), and the share stays mounted, open, where it was.
void ExpectMountedShareStays(const char *szName, std::initializer_list<const char *> paths)
{
    const std::string oldPath = Rec::Of(szName).path;
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        Rec r = Rec::Of(szName);
        r.path = path;
        EXPECT_EQ(Set(szName, r), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        EXPECT_FALSE(Exists(path)) << "no clear text at the new path";
        for (const char *tmp : {"/volume1/@tmp", "/volume2/@tmp"}) {
            EXPECT_TRUE(!Exists(tmp) || ListDir(tmp).empty());
        }
        EXPECT_TRUE(zuvo::platform::IsMountPoint(oldPath.c_str()));
        EXPECT_EQ(FromSmbConf(szName).path, oldPath);
        EXPECT_FALSE(Blocked(szName));
    }
}

} // namespace

TEST(ShareSet, AMountedEncryptedShareDoesNotMoveButItsFlagsChange)
{
    LayOutShareModelOnVolumes();
    // The decrypted view is mounted: a copy of it would be the clear text.
    WriteFile("/volume2/@crypt@/doc", "secret");
    ASSERT_EQ(::mount("/volume2/@crypt@", "/volume2/crypt", nullptr, MS_BIND, nullptr), 0);
    ExpectMountedShareStays("crypt", {"/volume1/crypt", "/volume2/crypt2"});
    EXPECT_EQ(ReadFile("/volume2/@crypt@/doc"), "secret");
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
        InstallEncryptionTools();
        const std::string name = "/deep/" + std::string(c.length, 'n');
        WriteFile("/volume2/photo" + name, "x");
        ASSERT_EQ(KeyWrap("photo", "open-sesame", ZUVO_SHARE_ENC_MODE_KEY), 0);
        Rec r = Rec::Of("photo");
        r.s.flags |= ZUVO_SHARE_ENC_MOUNTED;
        r.s.lenEncKey = 32;
        const int rc = Set("photo", r);
        if (c.refused) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(ZUVLCErrGet(), 0xC300);
            EXPECT_EQ(FromSmbConf("photo").flags & ZUVO_SHARE_ENC_MASK, 0u);
            EXPECT_FALSE(zuvo::platform::IsMountPoint("/volume2/photo"));
            EXPECT_EQ(ReadFile("/volume2/photo" + name), "x");
        } else {
            EXPECT_EQ(rc, 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
            EXPECT_EQ(FromSmbConf("photo").flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_MOUNTED));
            EXPECT_TRUE(zuvo::platform::IsMountPoint("/volume2/photo"));
            EXPECT_EQ(ReadFile("/volume2/@photo@" + name), "x") << "the tree went into the lower folder";
            ::umount2("/volume2/photo", MNT_DETACH);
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
    EXPECT_EQ(ReadFile(kPluginLog),
              "--pre :: fresh:/volume1/fresh:normal 0\n--post :: fresh:/volume1/fresh:normal -1\n");
    EXPECT_FALSE(Exists("/volume1/fresh"));
}

TEST(ShareSet, EncryptingAPlainShareMountsItsLowerFolderWithTheDataAndLeavesOnlyTheCheckValue)
{
    LayOutShareModelOnVolumes();
    InstallEncryptionTools();
    InstallPluginRecorder();
    WriteFile("/volume2/photo/pic", "px");
    WriteFile("/volume2/photo/sub/deep", "dd");
    // The caller writes the key file before the change: the mount recovers the key from it.
    ASSERT_EQ(KeyWrap("photo", "open-sesame", ZUVO_SHARE_ENC_MODE_KEY), 0);
    Rec r = Rec::Of("photo");
    r.s.flags |= ZUVO_SHARE_ENC_MOUNTED;
    r.s.lenEncKey = 32;
    ASSERT_EQ(Set("photo", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_TRUE(zuvo::platform::IsMountPoint("/volume2/photo"));
    EXPECT_EQ(Tree("/volume2/photo"), (std::vector<std::string>{"/pic=px", "/sub/", "/sub/deep=dd"}));
    EXPECT_EQ(Tree("/volume2/@photo@"), Tree("/volume2/photo")) << "the data went into the lower folder";
    EXPECT_TRUE(Prefixed("/volume2", "photo_bkp").empty()) << "the backup folder went";
    EXPECT_TRUE(!Exists("/volume2/@tmp") || ListDir("/volume2/@tmp").empty());
    EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/photo").find("open-sesame"), std::string::npos)
        << "the key file keeps only the check value";
    EXPECT_FALSE(Blocked("photo"));
    EXPECT_EQ(FromSmbConf("photo").flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_MOUNTED));
    EXPECT_EQ(ReadFile(kPluginLog), "--pre photo:/volume2/photo:normal photo:/volume2/photo:decrypt 0\n"
                                    "--post photo:/volume2/photo:normal photo:/volume2/photo:decrypt 0\n");
    ::umount2("/volume2/photo", MNT_DETACH);
}

TEST(ShareSet, PermanentDecryptionPutsTheClearDataAtTheSharePathAndTheKeyFilesGo)
{
    LayOutShareModelOnVolumes();
    InstallEncryptionTools();
    // "crypt" is mounted: its lower folder is seen through the share path.
    WriteFile("/volume2/@crypt@/doc", "secret");
    ASSERT_EQ(::mount("/volume2/@crypt@", "/volume2/crypt", nullptr, MS_BIND, nullptr), 0);
    WriteFile(std::string(kKeyDir) + "/crypt", "wrapped");
    WriteFile(std::string(kKeyDir) + "/crypt@1500000000", "backup");
    Rec r = Rec::Of("crypt");
    r.s.flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT};
    ASSERT_EQ(Set("crypt", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_FALSE(zuvo::platform::IsMountPoint("/volume2/crypt"));
    EXPECT_EQ(Tree("/volume2/crypt"), std::vector<std::string>{"/doc=secret"});
    EXPECT_FALSE(Exists("/volume2/@crypt@"));
    EXPECT_TRUE(Prefixed(kKeyDir, "crypt").empty());
    EXPECT_TRUE(!Exists("/volume2/@tmp") || ListDir("/volume2/@tmp").empty());
    EXPECT_FALSE(Blocked("crypt"));
    EXPECT_EQ(FromSmbConf("crypt").flags & (ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT), 0u);
}

// A locked share has no data at its path: only its lower folder moves, and it stays locked.
TEST(ShareSet, ALockedShareMovesOnlyItsLowerFolderAndStaysLocked)
{
    struct Case {
        const char *what;
        const char *newPath;
        const char *newLower;
        bool mountPoint; // the empty mount point stands at the share path
    } cases[] = {
        {"within the volume", "/volume1/safe2", "/volume1/@safe2@", true},
        {"within the volume without a mount point", "/volume1/safe2", "/volume1/@safe2@", false},
        {"across volumes", "/volume2/safe", "/volume2/@safe@", true},
        {"across volumes without a mount point", "/volume2/safe", "/volume2/@safe@", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes(SafeSmbConf());
        ::unlink(ZUVO_SHAREDB_PATH);
        InstallEncryptionTools();
        ASSERT_EQ(KeyWrap("safe", "k", ZUVO_SHARE_ENC_MODE_CHECK), 0);
        const std::string keyFile = ReadFile(std::string(kKeyDir) + "/safe");
        WriteFile("/volume1/@safe@/encrypted", "x");
        if (c.mountPoint) {
            MakeDirs("/volume1/safe");
        }
        Rec r = Rec::Of("safe");
        r.path = c.newPath;
        ASSERT_EQ(Set("safe", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
        EXPECT_EQ(Tree(c.newLower), std::vector<std::string>{"/encrypted=x"});
        EXPECT_FALSE(Exists("/volume1/@safe@"));
        EXPECT_FALSE(Exists("/volume1/safe"));
        EXPECT_TRUE(!Exists(c.newPath) || ListDir(c.newPath).empty()) << "nothing is decrypted there";
        EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/safe"), keyFile);
        EXPECT_TRUE(!Exists("/volume2/@tmp") || ListDir("/volume2/@tmp").empty());
        EXPECT_FALSE(Blocked("safe"));
        const Stored st = FromSmbConf("safe");
        EXPECT_EQ(st.path, c.newPath);
        EXPECT_EQ(st.flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));
        for (const char *volume : {"/volume1", "/volume2"}) {
            ::umount2(volume, MNT_DETACH);
        }
    }
}

TEST(ShareSet, AFlagOnlyChangeMovesNoDataOfAnyKindOfShare)
{
    LayOutShareModelOnVolumes(SafeSmbConf());
    InstallEncryptionTools();
    WriteFile("/volume1/@safe@/encrypted", "x");
    WriteFile("/volume1/music/song", "la");
    WriteFile("/volumeUSB1/usbshare1-1/file", "u");
    WriteFile("/volumeSATA/satashare/file", "s");
    const char *const roots[] = {"/volume1", "/volume2", "/volumeUSB1", "/volumeSATA"};
    std::vector<std::vector<std::string>> before;
    for (const char *root : roots) {
        before.push_back(Tree(root));
    }
    for (const char *name : {"music", "safe", "crypt", "homes", "usbshare1-1", "satashare"}) {
        SCOPED_TRACE(name);
        for (uint32_t bit : {uint32_t{ZUVO_SHARE_RECYCLE}, uint32_t{ZUVO_SHARE_RECYCLE_ADMIN}}) {
            Rec r = Rec::Of(name);
            r.s.flags ^= bit;
            ASSERT_EQ(Set(name, r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
            EXPECT_EQ(Rec::Of(name).s.flags & bit, r.s.flags & bit);
        }
        EXPECT_FALSE(Blocked(name));
    }
    for (size_t i = 0; i < std::size(roots); ++i) {
        EXPECT_EQ(Tree(roots[i]), before[i]) << roots[i];
    }
    EXPECT_TRUE(ToolCalls("/bin/umount").empty());
}

// The file index is switched before the lock is taken; a change that fails after that puts it back as it
// was: the database and the re-index of a share whose indexing was switched off, the daemon's notice
// answered for one that keeps it.
TEST(ShareSet, AFailedChangeLeavesTheFileIndexAsItWas)
{
    const std::string db = "/volume1/@eaDir/idx/ZUVO@.fileindexdb";
    const std::string queue = "/volume1/@eaDir/idx/ZUVO@file_index_queue";
    struct Case {
        const char *what;
        bool keepIndex;      // the new record keeps the file-index bit
        const char *newName; // "music" is taken
        const char *newPath;
        std::vector<int32_t> notices;
    } cases[] = {
        {"switched off, the name taken", false, "music", "/volume1/idx", {1, 0}},
        {"switched off, the folder rename failing after the store", false, "idx", "/volume1/missing/idx", {1, 0}},
        {"kept on, the name taken", true, "music", "/volume1/idx", {1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes(ModelSmbConf() + "[idx]\n\tpath=/volume1/idx\n\tfileindex=yes\n");
        ::unlink(ZUVO_SHAREDB_PATH);
        SetIndexSupport(true);
        InstallFileIndexShell();
        MakeDirs("/volume1/idx");
        WriteFile(db, "");
        FileIndexDaemon daemon;
        Rec r = Rec::Of("idx");
        if (!c.keepIndex) {
            r.s.flags &= ~uint32_t{ZUVO_SHARE_FILEINDEX};
        }
        r.name = c.newName;
        r.path = c.newPath;
        EXPECT_EQ(Set("idx", r), -1);
        EXPECT_TRUE(Exists(db));
        if (!c.keepIndex) {
            EXPECT_EQ(Exists(queue) ? ReadFile(queue) : "", "R:\n") << "a re-index, as at a switch on\n" << Logs();
        }
        std::vector<int32_t> ops;
        for (const FileIndexNotice &n : daemon.Notices()) {
            EXPECT_EQ(n.name, "idx");
            ops.push_back(n.op);
        }
        EXPECT_EQ(ops, c.notices);
        EXPECT_TRUE(Rec::Of("idx").s.flags & ZUVO_SHARE_FILEINDEX) << "the record still says indexed";
        EXPECT_TRUE(FromSmbConf("idx").flags & ZUVO_SHARE_FILEINDEX);
    }
}

namespace {

// Takes away the folder the copy is to be placed in while the copy runs, so that placing it fails.
void RemovePlaceOnFirstProgress(int64_t, int64_t)
{
    ::rmdir("/volume2/sub");
}

} // namespace

TEST(ShareSet, ACopyThatCannotBePlacedLeavesTheShareAsItWas)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", PatternBytes(64 << 10, 9));
    MakeDirs("/volume2/sub");
    // What names the share's path (its NFS rule) follows only data that has moved.
    SetDefaultsKey("supportNFS", "yes");
    const std::string rule = "\n/volume1/music\t10.0.0.0/8(rw,sync,no_wdelay,no_root_squash,insecure_locks,sec=sys)";
    WriteFile("/etc/exports", rule);
    Rec r = Rec::Of("music");
    r.path = "/volume2/sub/music";
    ZUVO_COPY_OPT opt{};
    opt.overwrite = 1;
    opt.progress = RemovePlaceOnFirstProgress;
    EXPECT_EQ(ZUVOShareSet("music", r.Get(), &opt), -1);
    EXPECT_FALSE(Exists("/volume2/sub"));
    EXPECT_EQ(ReadFile("/volume1/music/song"), PatternBytes(64 << 10, 9));
    EXPECT_TRUE(!Exists("/volume2/@tmp") || ListDir("/volume2/@tmp").empty()) << "no staged copy is left";
    EXPECT_FALSE(Blocked("music"));
    EXPECT_EQ(FromSmbConf("music").path, "/volume1/music");
    EXPECT_EQ(ReadFile("/etc/exports"), rule);
}

// The follow-ups of a rename come after the new record is stored: one that fails (here the copy destination,
// whose settings are held by another process) is logged, and smb.conf still follows the record.
TEST(ShareSet, ARenameWhoseCopyDestinationCannotFollowStillEndsWithSmbConfFollowingTheRecord)
{
    LayOutShareModelOnVolumes();
    SetDefaultsKey("usbcopy", "yes");
    WriteFile("/etc/zuvoinfo.conf", "usbcopyfolder=\"music\"\n");
    ASSERT_TRUE(FromSmbConf("music").found);
    zuvo::platform::SetSleepScale(20);
    LockHolder settings("lock_zuvoinfo", LOCK_EX);
    Rec r = Rec::Of("music");
    r.name = "Tunes";
    EXPECT_EQ(Set("music", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_TRUE(SyslogContains("Failed to get USBCopy destination folder"));
    EXPECT_NE(SectionOf("Tunes"), "");
    EXPECT_EQ(SectionOf("music"), "");
    EXPECT_FALSE(Blocked("Tunes"));
    EXPECT_TRUE(FromSmbConf("Tunes").found);
    EXPECT_FALSE(FromSmbConf("music").found);
}

// A decryption removes the key files before its clear copy is placed: a target that holds data or lies inside
// the share is refused while nothing has changed, and a copy that cannot be placed afterwards stays where it
// was staged, with the record naming it.
TEST(ShareSet, ADecryptionNeverLosesItsClearCopy)
{
    struct Case {
        const char *what;
        const char *newPath;
        bool theirs; // "/volume1/dest" holds another's file
        bool ownTmp; // "@tmp" of /volume2 is a mount of its own
        int code;
        bool refused; // refused before anything changed
    } cases[] = {
        {"onto a folder that holds data", "/volume1/dest", true, false, 0x3900, true},
        {"into its own subfolder", "/volume2/crypt/sub", false, false, 0x0D00, true},
        {"keeping its path, @tmp on a mount of its own", "/volume2/crypt", false, true, 0x3A00, false},
    };
    const std::string key = std::string(kKeyDir) + "/crypt";
    const std::string backup = std::string(kKeyDir) + "/crypt@1500000000";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes();
        ::unlink(ZUVO_SHAREDB_PATH);
        InstallEncryptionTools();
        WriteFile("/volume2/@crypt@/doc", "secret");
        ASSERT_EQ(::mount("/volume2/@crypt@", "/volume2/crypt", nullptr, MS_BIND, nullptr), 0);
        WriteFile(key, "wrapped");
        WriteFile(backup, "backup");
        if (c.theirs) {
            WriteFile("/volume1/dest/theirs", "keep me");
        }
        if (c.ownTmp) {
            MountTmpfs("/volume2/@tmp", 1 << 20);
        }
        Rec r = Rec::Of("crypt");
        r.path = c.newPath;
        r.s.flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT};
        EXPECT_EQ(Set("crypt", r), -1);
        EXPECT_EQ(ZUVLCErrGet(), c.code) << Logs();
        if (c.refused) {
            EXPECT_EQ(ReadFile(key), "wrapped");
            EXPECT_EQ(ReadFile(backup), "backup");
            EXPECT_TRUE(zuvo::platform::IsMountPoint("/volume2/crypt"));
            EXPECT_EQ(Tree("/volume2/crypt"), std::vector<std::string>{"/doc=secret"});
            EXPECT_EQ(c.theirs ? ListDir("/volume1/dest") : std::vector<std::string>{},
                      c.theirs ? std::vector<std::string>{"theirs"} : std::vector<std::string>{});
            EXPECT_TRUE(!Exists("/volume1/@tmp") || ListDir("/volume1/@tmp").empty());
            EXPECT_FALSE(Blocked("crypt"));
            const Stored st = FromSmbConf("crypt");
            EXPECT_EQ(st.path, "/volume2/crypt");
            EXPECT_EQ(st.flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_MOUNTED));
        } else {
            // The key files are gone: the staged clear copy is the data, kept under a name of its own that the
            // record names, plain.
            EXPECT_TRUE(Prefixed(kKeyDir, "crypt").empty());
            EXPECT_TRUE(Blocked("crypt"));
            const Stored st = FromSmbConf("crypt");
            EXPECT_EQ(st.path.rfind("/volume2/@tmp/crypt.", 0), 0u) << st.path;
            EXPECT_EQ(Tree(st.path), std::vector<std::string>{"/doc=secret"});
            EXPECT_TRUE(SyslogContains("The clear data of share crypt is kept in " + st.path));
            EXPECT_EQ(st.flags & (ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT), 0u);
        }
        for (const char *mount : {"/volume2/crypt", "/volume2/@tmp", "/volume1", "/volume2"}) {
            ::umount2(mount, MNT_DETACH);
        }
    }
}

// A share stored as locked whose decrypted view still stands (a mount that failed half-way) is mounted all the
// same: moving it would copy the clear view to the new path.
TEST(ShareSet, AShareMountedBehindALockedStatusDoesNotMove)
{
    LayOutShareModelOnVolumes(SafeSmbConf());
    InstallEncryptionTools();
    WriteFile("/volume1/@safe@/doc", "secret");
    MakeDirs("/volume1/safe");
    ASSERT_EQ(::mount("/volume1/@safe@", "/volume1/safe", nullptr, MS_BIND, nullptr), 0);
    ExpectMountedShareStays("safe", {"/volume2/safe", "/volume1/safe2"});
    ::umount2("/volume1/safe", MNT_DETACH);
}

// Encrypting first renames the data to a backup folder and mounts the decrypted view at the path: when the
// mount or the copy into the view fails (here the volume is too small for a second copy), the view goes, the
// backup takes the path again, and the record names it plain as it was.
TEST(ShareSet, AnEncryptionThatFailsPutsTheClearDataBackWithTheRecord)
{
    struct Case {
        const char *what;
        int mountStatus;
        bool mounts;
        int code;
        bool eaLink; // the volume's "@eaDir" is a link: the metadata cannot follow the folder to its backup name
    } cases[] = {
        {"the copy into the view fails", 0, true, 0x3B00, false},
        {"the mount tool fails", 1, false, ZUVLC_ERR_CHILD, false},
        {"the mount tool mounts, then fails", 1, true, ZUVLC_ERR_CHILD, false},
        {"the metadata cannot follow the backup", 0, true, 0x3C00, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes(ModelSmbConf(), 8 << 20);
        ::unlink(ZUVO_SHAREDB_PATH);
        InstallEncryptionTools();
        InstallEncMountTool(c.mountStatus, c.mounts);
        WriteFile("/volume2/photo/pic", PatternBytes(5 << 20, 3));
        if (c.eaLink) {
            MakeDirs("/volume2/ea/photo");
            ASSERT_EQ(::symlink("/volume2/ea", "/volume2/@eaDir"), 0);
        }
        ASSERT_EQ(KeyWrap("photo", "open-sesame", ZUVO_SHARE_ENC_MODE_KEY), 0);
        Rec r = Rec::Of("photo");
        r.s.flags |= ZUVO_SHARE_ENC_MOUNTED;
        r.s.lenEncKey = 32;
        EXPECT_EQ(Set("photo", r), -1);
        EXPECT_EQ(ZUVLCErrGet(), c.code) << Logs();
        EXPECT_FALSE(zuvo::platform::IsMountPoint("/volume2/photo"));
        EXPECT_TRUE(Prefixed("/volume2", "photo_bkp").empty());
        EXPECT_EQ(ReadFile("/volume2/photo/pic"), PatternBytes(5 << 20, 3));
        EXPECT_FALSE(Blocked("photo"));
        EXPECT_FALSE(Exists("/volume2/@photo@"));
        const Stored st = FromSmbConf("photo");
        EXPECT_EQ(st.path, "/volume2/photo");
        EXPECT_EQ(st.flags & ZUVO_SHARE_ENC_MASK, 0u);
        for (const char *mount : {"/volume2/photo", "/volume1", "/volume2"}) {
            ::umount2(mount, MNT_DETACH);
        }
    }
}

namespace {

// "photo" holding a file, with the key file its caller writes before an encryption, and its record asking for
// the encryption.
Rec PhotoToEncrypt()
{
    InstallEncryptionTools();
    WriteFile("/volume2/photo/pic", "px");
    EXPECT_EQ(KeyWrap("photo", "open-sesame", ZUVO_SHARE_ENC_MODE_KEY), 0);
    Rec r = Rec::Of("photo");
    r.s.flags |= ZUVO_SHARE_ENC_MOUNTED;
    r.s.lenEncKey = 32;
    return r;
}

// The model with "photo" stored locked, as a change cut short or another program may leave it over its plain
// folder.
std::string LockedPhotoSmbConf()
{
    std::string conf = ModelSmbConf();
    const std::string photo = "[photo]\n\tpath=/volume2/photo\n\tguest ok=yes\n\twriteable=yes\n\tbrowseable=yes\n";
    conf.replace(conf.find(photo), photo.size(), photo + "\tencryption=show\n\tlenEncKey=32\n");
    return conf;
}

} // namespace

// An encryption whose copy stands whole in the view but whose clear backup cannot be removed fails with the
// record naming the encrypted share, mounted and blocked; asked again, it is taken up from its entry: the
// backup goes and the share is open, mounted.
TEST(ShareSet, AnEncryptionWhoseClearBackupStaysIsFinishedWhenAskedAgain)
{
    LayOutShareModelOnVolumes(ModelSmbConf());
    Rec r = PhotoToEncrypt();
    InstallScriptTool("/bin/rm", "exit 1");
    EXPECT_EQ(Set("photo", r), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3900) << Logs();
    EXPECT_TRUE(zuvo::platform::IsMountPoint("/volume2/photo"));
    EXPECT_EQ(Tree("/volume2/@photo@"), std::vector<std::string>{"/pic=px"});
    EXPECT_TRUE(Blocked("photo"));
    EXPECT_EQ(FromSmbConf("photo").flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_MOUNTED));
    ASSERT_EQ(Prefixed("/volume2", "photo_bkp").size(), 1u);

    InstallScriptTool("/bin/rm", "/usr/bin/rm \"$@\"");
    EXPECT_EQ(Set("photo", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_TRUE(zuvo::platform::IsMountPoint("/volume2/photo"));
    EXPECT_TRUE(Prefixed("/volume2", "photo_bkp").empty());
    EXPECT_FALSE(Blocked("photo"));
    EXPECT_EQ(FromSmbConf("photo").flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_MOUNTED));
    EXPECT_TRUE(ListDir(zuvo::shares::journal::kJournalDir).empty());
    ::umount2("/volume2/photo", MNT_DETACH);
}

// A move across volumes onto a folder that holds someone's data is refused before anything is blocked or copied.
TEST(ShareSet, AMoveOntoAFolderWithDataIsRefusedBeforeTheCopy)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    WriteFile("/volume2/dest/theirs", "keep me");
    Rec r = Rec::Of("music");
    r.path = "/volume2/dest";
    EXPECT_EQ(Set("music", r), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3900);
    EXPECT_EQ(Tree("/volume2/dest"), std::vector<std::string>{"/theirs=keep me"});
    EXPECT_TRUE(!Exists("/volume2/@tmp") || ListDir("/volume2/@tmp").empty()) << "nothing was copied";
    EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
    EXPECT_FALSE(Blocked("music"));
    EXPECT_EQ(FromSmbConf("music").path, "/volume1/music");
}

namespace {

const uint32_t kMounted = ZUVO_SHARE_ENC_MOUNTED;

// "crypt" as the model stores it, mounted, with its ciphertext in the lower folder and its two key files; with
// bView its decrypted view stands at the share path.
void LayOutCrypt(bool bView)
{
    LayOutShareModelOnVolumes();
    InstallEncryptionTools();
    WriteFile("/volume2/@crypt@/doc", "secret");
    WriteFile(std::string(kKeyDir) + "/crypt", "wrapped");
    WriteFile(std::string(kKeyDir) + "/crypt@1500000000", "backup");
    if (bView) {
        ASSERT_EQ(::mount("/volume2/@crypt@", "/volume2/crypt", nullptr, MS_BIND, nullptr), 0);
    }
}

void UnmountAll()
{
    for (const char *mount : {"/volume2/crypt", "/volume1", "/volume2"}) {
        ::umount2(mount, MNT_DETACH);
    }
}

} // namespace

// A decryption reads the clear data through the mounted view and then takes the key files and the lower folder
// away: a record that says mounted while no view stands must not start it, nor one whose key file is gone while
// something else is mounted at its path.
TEST(ShareSet, ADecryptionWithoutAMountedViewChangesNothing)
{
    struct Case {
        const char *what;
        const char *newPath;
        bool mountPoint;
        bool otherMountWithoutKeyFile;
    } cases[] = {
        {"keeping its path", "/volume2/crypt", true, false},
        {"to another volume", "/volume1/crypt", true, false},
        {"the mount point folder missing", "/volume2/crypt", false, false},
        {"another mount at its path and no key file", "/volume2/crypt", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutCrypt(false);
        if (!c.mountPoint) {
            ASSERT_EQ(::rmdir("/volume2/crypt"), 0);
        }
        if (c.otherMountWithoutKeyFile) {
            ASSERT_EQ(::mount("tmpfs", "/volume2/crypt", "tmpfs", 0, "size=1m"), 0);
            WriteFile("/volume2/crypt/other", "x");
            ASSERT_EQ(::unlink((std::string(kKeyDir) + "/crypt").c_str()), 0);
        }
        Rec r = Rec::Of("crypt");
        r.path = c.newPath;
        r.s.flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT};
        EXPECT_EQ(Set("crypt", r), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        EXPECT_EQ(Tree("/volume2/@crypt@"), std::vector<std::string>{"/doc=secret"});
        EXPECT_EQ(Prefixed(kKeyDir, "crypt").size(), c.otherMountWithoutKeyFile ? 1u : 2u);
        EXPECT_FALSE(Exists("/volume1/crypt"));
        EXPECT_FALSE(Blocked("crypt"));
        const Stored st = FromSmbConf("crypt");
        EXPECT_EQ(st.path, "/volume2/crypt");
        EXPECT_EQ(st.flags & ZUVO_SHARE_ENC_MASK, kMounted);
        UnmountAll();
    }
}

// Clearing the status of a mounted share while its autodecrypt or blocked bit stays is no decryption: it is
// refused, and the view, the lower folder, the key files and the record stay.
TEST(ShareSet, AStatusClearedWhileTheAutodecryptOrBlockedBitStaysIsRefused)
{
    for (uint32_t kept : {uint32_t{ZUVO_SHARE_AUTODECRYPT}, uint32_t{ZUVO_SHARE_BLOCKED}}) {
        SCOPED_TRACE(kept);
        LayOutCrypt(true);
        Rec r = Rec::Of("crypt");
        r.s.flags = (r.s.flags & ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT | ZUVO_SHARE_BLOCKED}) | kept;
        EXPECT_EQ(Set("crypt", r), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        EXPECT_TRUE(zuvo::platform::IsMountPoint("/volume2/crypt"));
        EXPECT_EQ(Tree("/volume2/@crypt@"), std::vector<std::string>{"/doc=secret"});
        EXPECT_EQ(Prefixed(kKeyDir, "crypt").size(), 2u);
        EXPECT_EQ(FromSmbConf("crypt").flags & ZUVO_SHARE_ENC_MASK, kMounted);
        UnmountAll();
    }
}

// The key file goes with the name: renamed in place, the share is mounted by its new name with its key, and
// nothing is left under the old name for a later share of that name to write over.
TEST(ShareSet, AnEncryptedShareRenamedInPlaceIsMountedByItsNewName)
{
    LayOutShareModelOnVolumes(SafeSmbConf());
    InstallEncryptionTools();
    ASSERT_EQ(KeyWrap("safe", "k", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    WriteFile("/volume1/@safe@/encrypted", "x");
    MakeDirs("/volume1/safe");
    Rec r = Rec::Of("safe");
    r.name = "vault2";
    ASSERT_EQ(Set("safe", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_FALSE(Exists(std::string(kKeyDir) + "/safe"));
    ZUVOSHAREENC enc{};
    std::snprintf(enc.szName, sizeof enc.szName, "vault2");
    std::snprintf(enc.szKey, sizeof enc.szKey, "k");
    enc.mode = ZUVO_SHARE_ENC_MODE_CHECK;
    EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_MOUNT, &enc), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_TRUE(zuvo::platform::IsMountPoint("/volume1/safe"));
    ::umount2("/volume1/safe", MNT_DETACH);
}

// The key file takes the new name before the record does: when it cannot, the share keeps its old name in the
// cache and in smb.conf, beside the key file that still has that name, and no record names a share whose key
// file is not under its name.
TEST(ShareSet, AnEncryptedShareWhoseKeyFileCannotTakeTheNewNameKeepsItsOldName)
{
    for (const char *newPath : {"/volume1/safe", "/volume1/vault2", "/volume2/vault2"}) {
        SCOPED_TRACE(newPath);
        LayOutShareModelOnVolumes(SafeSmbConf());
        ::unlink(ZUVO_SHAREDB_PATH);
        InstallEncryptionTools();
        ASSERT_EQ(KeyWrap("safe", "k", ZUVO_SHARE_ENC_MODE_CHECK), 0);
        WriteFile("/volume1/@safe@/encrypted", "x");
        MakeDirs("/volume1/safe");
        InstallTool("/usr/zuvo/sbin/ecryptfs-rewrap-passphrase", ToolAnswer("", 1));
        Rec r = Rec::Of("safe");
        r.name = "vault2";
        r.path = newPath;
        EXPECT_EQ(Set("safe", r), -1);
        EXPECT_TRUE(Exists(std::string(kKeyDir) + "/safe"));
        EXPECT_FALSE(Exists(std::string(kKeyDir) + "/vault2"));
        ZUVOSHARE *p = nullptr;
        EXPECT_NE(ZUVOShareGet("vault2", &p), 0) << "the cache names vault2";
        ZUVOShareFree(p);
        EXPECT_FALSE(FromSmbConf("vault2").found);
        EXPECT_EQ(FromSmbConf("safe").path, "/volume1/safe");
        EXPECT_EQ(Tree("/volume1/@safe@"), std::vector<std::string>{"/encrypted=x"});
        EXPECT_FALSE(Exists("/volume2/@vault2@"));
        EXPECT_FALSE(Exists("/volume1/@vault2@"));
    }
}

// A removal of the old folder that stops part-way, once the copy took the new path: the record names the
// whole copy there, blocked, in smb.conf too, and the journal entry names what is left of the old folder,
// which the next change of the share removes.
TEST(ShareSet, AMoveWhoseOldFolderIsRemovedPartWayNamesTheWholeCopy)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    WriteFile("/volume1/music/sub/deep", "dd");
    InstallScriptTool("/bin/rm", "/usr/bin/rm -f /volume1/music/song; exit 1");
    Rec r = Rec::Of("music");
    r.path = "/volume2/music";
    EXPECT_EQ(Set("music", r), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_WRITE);
    EXPECT_EQ(Tree("/volume2/music"), (std::vector<std::string>{"/#recycle/", "/song=la", "/sub/", "/sub/deep=dd"}));
    EXPECT_TRUE(Blocked("music"));
    EXPECT_EQ(FromSmbConf("music").path, "/volume2/music");
    EXPECT_EQ(Tree("/volume1/music"), (std::vector<std::string>{"/#recycle/", "/sub/", "/sub/deep=dd"}));

    InstallScriptTool("/bin/rm", "/usr/bin/rm \"$@\"");
    Rec again = Rec::Of("music");
    again.s.flags &= ~uint32_t{ZUVO_SHARE_BLOCKED};
    EXPECT_EQ(Set("music", again), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_FALSE(Exists("/volume1/music"));
    EXPECT_FALSE(Blocked("music"));
    EXPECT_EQ(FromSmbConf("music").path, "/volume2/music");
    EXPECT_TRUE(ListDir(zuvo::shares::journal::kJournalDir).empty());
}

// A blocked share moved onto a folder that already holds an older copy of the same sizes: that is no copy a
// killed move placed, and the share's own files are the only ones with their content.
TEST(ShareSet, AnOlderCopyAtTheTargetOfABlockedShareIsNotTakenForAPlacedOne)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/Docs/report", "new text");
    WriteFile("/volume2/Docs/report", "old text");
    Rec r = Rec::Of("Docs");
    r.s.flags |= ZUVO_SHARE_BLOCKED;
    ASSERT_EQ(Set("Docs", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    r = Rec::Of("Docs");
    ASSERT_TRUE(r.s.flags & ZUVO_SHARE_BLOCKED);
    r.path = "/volume2/Docs";
    EXPECT_EQ(Set("Docs", r), -1) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_EQ(ReadFile("/volume1/Docs/report"), "new text");
    EXPECT_EQ(ReadFile("/volume2/Docs/report"), "old text");
    EXPECT_EQ(FromSmbConf("Docs").path, "/volume1/Docs");
    UnmountAll();
}

// States that look like a change cut short, with no journal entry: the ordinary checks refuse the change, and
// nothing changes (the folders of both volumes, smb.conf).
TEST(ShareSet, WithoutAnEntryALookAlikeOfACutShortChangeIsRefusedWithNothingChanged)
{
    struct Case {
        const char *what;
        std::string conf;
        std::function<void()> lay;
        const char *share;
        const char *newPath;
        uint32_t newStatus;
        int code;
    } cases[] = {
        {"a share in @tmp moved out onto another share's folder",
         ModelSmbConf() + "[pics]\n\tpath=/volume1/@tmp/pics\n\twriteable=yes\n[other]\n\tpath=/volume1/pics\n",
         [] {
             WriteFile("/volume1/@tmp/pics/doc", "clear");
             WriteFile("/volume1/pics/theirs", "keep me");
         },
         "pics", "/volume1/pics", 0, ZUVLC_ERR_RENAME},
        {"a target holding a superset of the old folder's files", ModelSmbConf(),
         [] {
             WriteFile("/volume1/music/song", "la");
             ASSERT_EQ(::symlink("song", "/volume1/music/link"), 0);
             MakeDirs("/volume1/music/empty");
             WriteFile("/volume2/music/song", "la");
             WriteFile("/volume2/music/extra", "theirs");
         },
         "music", "/volume2/music", 0, 0x3900},
        {"a move within a volume whose old folder is missing onto another share's folder",
         ModelSmbConf() + "[other]\n\tpath=/volume1/other\n",
         [] {
             RemoveTree("/volume1/music");
             WriteFile("/volume1/other/theirs", "keep me");
         },
         "music", "/volume1/other", 0, ZUVLC_ERR_RENAME},
        {"a stale set of status 2 over a locked share", SafeSmbConf(),
         [] {
             InstallEncryptionTools();
             WriteFile("/volume1/@safe@/encrypted", "x");
             MakeDirs("/volume1/safe");
         },
         "safe", "/volume1/safe", ZUVO_SHARE_ENC_MOUNTED, ZUVLC_ERR_BAD_PARAMETER},
        {"a set of status 1 over a locked share", SafeSmbConf(),
         [] {
             InstallEncryptionTools();
             WriteFile("/volume1/@safe@/encrypted", "x");
             MakeDirs("/volume1/safe");
         },
         "safe", "/volume1/safe", 0x01, ZUVLC_ERR_BAD_PARAMETER},
        {"a locked record over a plain folder asked to be encrypted", LockedPhotoSmbConf(), [] { PhotoToEncrypt(); },
         "photo", "/volume2/photo", ZUVO_SHARE_ENC_MOUNTED, ZUVLC_ERR_BAD_PARAMETER},
        // A stale form of a share decrypted since: its plain data would lie under a locked record with no key.
        {"a set of status 3 over a plain share", ModelSmbConf(), [] { WriteFile("/volume2/photo/pic", "px"); }, "photo",
         "/volume2/photo", ZUVO_SHARE_ENC_LOCKED, ZUVLC_ERR_BAD_PARAMETER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes(c.conf);
        ::unlink(ZUVO_SHAREDB_PATH);
        c.lay();
        const std::vector<std::string> before[] = {Tree("/volume1"), Tree("/volume2")};
        const std::string conf = ReadFile(ZUVO_SMB_CONF_PATH);
        Rec r = Rec::Of(c.share);
        r.path = c.newPath;
        r.s.flags = (r.s.flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | c.newStatus;
        EXPECT_EQ(Set(c.share, r), -1);
        EXPECT_EQ(ZUVLCErrGet(), c.code) << Logs();
        EXPECT_EQ(Tree("/volume1"), before[0]);
        EXPECT_EQ(Tree("/volume2"), before[1]);
        EXPECT_EQ(ReadFile(ZUVO_SMB_CONF_PATH), conf);
        EXPECT_FALSE(zuvo::platform::IsMountPoint(c.newPath));
        UnmountAll();
    }
}

// What the finish of such a move needs: a target that holds all of the old folder is no sign when the old
// folder holds no file, nor when it is another share's folder.
TEST(ShareSet, AFolderWithDataIsNotTakenForAPlacedCopyOfAShareWithoutFilesNorOfAnotherShare)
{
    struct Case {
        const char *what;
        const char *target;
        bool bOldFilesGone; // the old folder keeps only an empty subfolder, else it is gone
    } cases[] = {{"an old folder without files", "/volume2/dest", true},
                 {"another share's folder", "/volume2/photo", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes();
        RemoveTree("/volume1/music");
        if (c.bOldFilesGone) {
            MakeDirs("/volume1/music/sub");
        }
        WriteFile(std::string(c.target) + "/theirs", "keep me");
        Rec r = Rec::Of("music");
        r.path = c.target;
        EXPECT_EQ(Set("music", r), -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x3900);
        EXPECT_EQ(Tree(c.target), std::vector<std::string>{"/theirs=keep me"});
        EXPECT_EQ(FromSmbConf("music").path, "/volume1/music");
    }
}

// The copy a failed decryption keeps is the only clear one and the record names it, at its private name: a later
// move onto the path the decryption's entry names is refused, and a move whose target has the same last name as
// a folder in "@tmp" stages under a name of its own.
TEST(ShareSet, AKeptCopyOutlivesALaterMoveToAFolderOfTheSameName)
{
    LayOutCrypt(true);
    WriteFile("/volume2/photo/pic", "px");
    InstallEncUmountTool(1, false); // the removal of the keys cannot take the view down
    Rec r = Rec::Of("crypt");
    r.path = "/volume1/crypt";
    r.s.flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT};
    ASSERT_EQ(Set("crypt", r), -1);
    const std::string kept = FromSmbConf("crypt").path;
    EXPECT_EQ(kept.rfind("/volume1/@tmp/", 0), 0u) << kept;
    EXPECT_NE(kept, "/volume1/@tmp/crypt");
    ASSERT_EQ(Tree(kept), std::vector<std::string>{"/doc=secret"});

    Rec photo = Rec::Of("photo");
    photo.path = "/volume1/crypt";
    EXPECT_EQ(Set("photo", photo), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3900);
    EXPECT_FALSE(Exists("/volume1/crypt"));
    EXPECT_EQ(Tree("/volume2/photo"), std::vector<std::string>{"/pic=px"});
    EXPECT_EQ(FromSmbConf("crypt").path, kept);
    EXPECT_EQ(Tree(kept), std::vector<std::string>{"/doc=secret"});
    UnmountAll();

    // A record that names the staged path itself, as a kept copy of an earlier release did.
    LayOutShareModelOnVolumes(ModelSmbConf() + "[kept]\n\tpath=/volume1/@tmp/pics\n\twriteable=yes\n");
    WriteFile("/volume1/@tmp/pics/doc", "clear");
    WriteFile("/volume2/photo/pic", "px");
    RemoveTree(zuvo::shares::journal::kJournalDir);
    photo = Rec::Of("photo");
    photo.path = "/volume1/pics";
    EXPECT_EQ(Set("photo", photo), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_EQ(Tree("/volume1/@tmp/pics"), std::vector<std::string>{"/doc=clear"});
    EXPECT_EQ(Tree("/volume1/pics"), std::vector<std::string>{"/pic=px"});
    EXPECT_FALSE(Blocked("photo"));
    UnmountAll();
}

// An encryption whose last record cannot be stored leaves the data whole in the lower folder, its view up under
// the record stored blocked before the clear backup went; asked again, its entry finishes it.
TEST(ShareSet, AnEncryptionWhoseLastRecordCannotBeStoredIsFinishedWhenAskedAgain)
{
    LayOutShareModelOnVolumes();
    Rec r = PhotoToEncrypt();
    WriteFile("/.standin/share_set_fault/new_record", "1\n");
    EXPECT_EQ(Set("photo", r), -1);
    EXPECT_TRUE(zuvo::platform::IsMountPoint("/volume2/photo"));
    EXPECT_EQ(Tree("/volume2/@photo@"), std::vector<std::string>{"/pic=px"});
    EXPECT_TRUE(Blocked("photo"));
    EXPECT_EQ(FromSmbConf("photo").flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_MOUNTED));
    EXPECT_TRUE(Prefixed("/volume2", "photo_bkp").empty());

    ::unlink("/.standin/share_set_fault/new_record");
    EXPECT_EQ(Set("photo", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_FALSE(Blocked("photo"));
    EXPECT_TRUE(ListDir(zuvo::shares::journal::kJournalDir).empty());
    ::umount2("/volume2/photo", MNT_DETACH);
}

namespace {

bool IsFolder(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// smb.conf and the rest of its folder cannot be written, as on a failing system partition, while the journal
// folder beside it can.
struct SmbConfReadOnly {
    SmbConfReadOnly()
    {
        const char *dir = zuvo::shares::journal::kJournalDir;
        ::mkdir(dir, 0700);
        BindReadOnly("/usr/zuvo/etc");
        EXPECT_EQ(::mount(dir, dir, nullptr, MS_BIND, nullptr), 0);
        EXPECT_EQ(::mount(nullptr, dir, nullptr, MS_REMOUNT | MS_BIND, nullptr), 0);
    }
    SmbConfReadOnly(const SmbConfReadOnly &) = delete;
    SmbConfReadOnly &operator=(const SmbConfReadOnly &) = delete;
    ~SmbConfReadOnly()
    {
        ::umount2(zuvo::shares::journal::kJournalDir, MNT_DETACH);
        ::umount2("/usr/zuvo/etc", MNT_DETACH);
    }
};

} // namespace

// A move across volumes of a share without files: its copy is an empty folder, and a locked share's is its empty
// lower folder. (The fault plan counts the stores of each test's process.)
struct EmptyMove {
    const char *what;
    bool locked;
    const char *share;
    const char *newPath;
    const char *from; // the folder that holds the share's data, empty
    const char *to;
    friend void PrintTo(const EmptyMove &m, std::ostream *os) { *os << m.what; }
};
class ShareSetEmptyMove : public ::testing::TestWithParam<EmptyMove> {};

// A move across volumes whose last store fails has placed its copy and removed the old folder: asked again, it
// is finished.
TEST_P(ShareSetEmptyMove, WhoseLastStoreFailedIsFinishedWhenAskedAgain)
{
    const EmptyMove &c = GetParam();
    LayOutShareModelOnVolumes(c.locked ? SafeSmbConf() : ModelSmbConf());
    ::unlink(ZUVO_SHAREDB_PATH);
    InstallEncryptionTools();
    MakeDirs(c.from);
    Rec r = Rec::Of(c.share);
    r.path = c.newPath;
    const std::string fault = "/.standin/share_set_fault/new_record";
    WriteFile(fault, "1\n");
    EXPECT_EQ(Set(c.share, r), -1);
    ::unlink(fault.c_str());
    ASSERT_TRUE(IsFolder(c.to));
    EXPECT_FALSE(Exists(c.from));
    EXPECT_FALSE(ListDir(zuvo::shares::journal::kJournalDir).empty());

    EXPECT_EQ(Set(c.share, r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_EQ(FromSmbConf(c.share).path, c.newPath);
    EXPECT_FALSE(Blocked(c.share));
    EXPECT_TRUE(IsFolder(c.to));
    EXPECT_TRUE(ListDir(c.to).empty());
    EXPECT_TRUE(ListDir(zuvo::shares::journal::kJournalDir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Shares, ShareSetEmptyMove,
    ::testing::Values(EmptyMove{"Plain", false, "photo", "/volume1/photo", "/volume2/photo", "/volume1/photo"},
                      EmptyMove{"Locked", true, "safe", "/volume2/safe", "/volume1/@safe@", "/volume2/@safe@"}),
    [](const ::testing::TestParamInfo<EmptyMove> &info) { return std::string(info.param.what); });

// The take-up of a move across volumes whose copy was made whole finishes it only over a placed copy: a copy
// without files while the old folder holds some, or a file at the target, is none, and the old folder stays.
TEST(ShareSet, AMoveAcrossVolumesIsFinishedOnlyOverAPlacedCopy)
{
    struct Case {
        const char *what;
        std::function<void()> lay;
    } cases[] = {
        {"an empty folder at the target while the old one holds files", [] { MakeDirs("/volume2/music"); }},
        {"a file at the target", [] { WriteFile("/volume2/music", "theirs"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes();
        ::unlink(ZUVO_SHAREDB_PATH);
        WriteFile("/volume1/music/song", "la");
        c.lay();
        Rec r = Rec::Of("music");
        zuvo::shares::journal::Entry e;
        e.road = zuvo::shares::journal::kRoadMoveAcross;
        e.oldRec = zuvo::shares::journal::RecordOf(r.Get());
        r.path = "/volume2/music";
        e.newRec = zuvo::shares::journal::RecordOf(r.Get());
        e.staged = "/volume2/@tmp/music.move.0123456789abcdef";
        e.passed = {"copied"};
        ASSERT_EQ(zuvo::shares::journal::Write(e), 0);
        EXPECT_EQ(Set("music", r), -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x3A00) << Logs();
        EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
        EXPECT_EQ(FromSmbConf("music").path, "/volume1/music");
        EXPECT_FALSE(ListDir(zuvo::shares::journal::kJournalDir).empty());
    }
}

// A move within a volume whose smb.conf cannot be written puts its rename back and fails, its entry kept while
// smb.conf cannot follow; a later change of a flag of the share takes the entry up as the undo it was: the share
// stays where it was and the change is made.
TEST(ShareSet, AMoveWithinAVolumeReportedFailedIsNotMadeByALaterChange)
{
    LayOutShareModelOnVolumes();
    ::unlink(ZUVO_SHAREDB_PATH);
    WriteFile("/volume1/music/song", "la");
    Rec r = Rec::Of("music");
    r.path = "/volume1/tunes";
    {
        SmbConfReadOnly readOnly;
        EXPECT_EQ(Set("music", r), -1);
    }
    EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
    EXPECT_FALSE(Exists("/volume1/tunes"));
    ASSERT_FALSE(ListDir(zuvo::shares::journal::kJournalDir).empty());

    EXPECT_EQ(ZUVOShareRecycleStatusSet("music", 1), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
    EXPECT_FALSE(Exists("/volume1/tunes"));
    const Stored st = FromSmbConf("music");
    EXPECT_EQ(st.path, "/volume1/music");
    EXPECT_NE(st.flags & ZUVO_SHARE_RECYCLE, 0u);
    EXPECT_FALSE(Blocked("music"));
    EXPECT_TRUE(ListDir(zuvo::shares::journal::kJournalDir).empty());
}

namespace {

// The share crypt asked plain, its decryption's last record failed to store once; the record asked for.
Rec DecryptionWhoseLastRecordFailed()
{
    LayOutCrypt(true);
    ::unlink(ZUVO_SHAREDB_PATH);
    Rec r = Rec::Of("crypt");
    r.s.flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT};
    const std::string fault = "/.standin/share_set_fault/new_record";
    WriteFile(fault, "1\n");
    EXPECT_EQ(Set("crypt", r), -1);
    ::unlink(fault.c_str());
    return r;
}

} // namespace

// A decryption whose last record cannot be stored, and then its take-up while smb.conf cannot be written: each
// leaves smb.conf naming the clear copy where it stands; once smb.conf can be written the decryption ends.
TEST(ShareSet, ADecryptionCutShortAtItsLastStepKeepsSmbConfAtItsClearCopy)
{
    Rec r = DecryptionWhoseLastRecordFailed();
    const std::vector<std::string> data{"/doc=secret"};
    EXPECT_EQ(Tree(FromSmbConf("crypt").path), data) << FromSmbConf("crypt").path << "\n" << Logs();
    {
        SmbConfReadOnly readOnly;
        EXPECT_EQ(Set("crypt", r), -1);
    }
    EXPECT_EQ(Tree(FromSmbConf("crypt").path), data) << FromSmbConf("crypt").path << "\n" << Logs();

    EXPECT_EQ(Set("crypt", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    const Stored st = FromSmbConf("crypt");
    EXPECT_EQ(st.path, "/volume2/crypt");
    EXPECT_EQ(st.flags & ZUVO_SHARE_ENC_MASK, 0u);
    EXPECT_EQ(Tree("/volume2/crypt"), data);
    EXPECT_FALSE(Blocked("crypt"));
    EXPECT_TRUE(ListDir(zuvo::shares::journal::kJournalDir).empty());
    UnmountAll();
}

// A decryption cut short after its last smb.conf was written, before its entry went: its take-up while smb.conf
// cannot be written leaves the clear data at the share path that smb.conf names.
TEST(ShareSet, ADecryptionTakenUpAfterItsLastSmbConfKeepsTheDataWhereSmbConfNamesIt)
{
    LayOutCrypt(true);
    ::unlink(ZUVO_SHAREDB_PATH);
    Rec r = Rec::Of("crypt");
    zuvo::shares::journal::Entry e;
    e.road = zuvo::shares::journal::kRoadDecrypt;
    e.oldRec = zuvo::shares::journal::RecordOf(r.Get());
    r.s.flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT};
    ASSERT_EQ(Set("crypt", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    e.newRec = zuvo::shares::journal::RecordOf(r.Get());
    e.staged = "/volume2/@tmp/crypt.decrypt.0123456789abcdef";
    e.lowerOld = "/volume2/@crypt@";
    e.passed = {"copied", "stored"};
    ASSERT_EQ(zuvo::shares::journal::Write(e), 0);
    {
        SmbConfReadOnly readOnly;
        EXPECT_EQ(Set("crypt", r), -1);
    }
    EXPECT_EQ(FromSmbConf("crypt").path, "/volume2/crypt");
    EXPECT_EQ(Tree("/volume2/crypt"), std::vector<std::string>{"/doc=secret"}) << Logs();
}

// The same take-up of a decryption that an earlier release cut short, its clear copy staged right in "@tmp":
// smb.conf is left naming the copy where it stands.
TEST(ShareSet, ADecryptionOfAnEarlierReleaseTakenUpKeepsSmbConfAtItsClearCopy)
{
    namespace journal = zuvo::shares::journal;
    Rec r = DecryptionWhoseLastRecordFailed();
    // The entry and smb.conf as the earlier release left them: the copy at its name right in "@tmp".
    std::vector<journal::Entry> entries;
    ASSERT_EQ(journal::ReadAll(&entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    journal::Entry e = entries[0];
    const std::string old = "/volume2/@tmp/crypt.decrypt.0123456789abcdef";
    ASSERT_EQ(FromSmbConf("crypt").path, e.staged);
    ASSERT_EQ(::rename(e.staged.c_str(), old.c_str()), 0);
    RemoveTree(e.staged.substr(0, e.staged.rfind('/')));
    std::string conf = ReadFile(ZUVO_SMB_CONF_PATH);
    conf.replace(conf.find(e.staged), e.staged.size(), old);
    WriteFile(ZUVO_SMB_CONF_PATH, conf);
    ::unlink(ZUVO_SHAREDB_PATH);
    e.staged = old;
    ASSERT_EQ(journal::Write(e), 0);

    const std::vector<std::string> data{"/doc=secret"};
    {
        SmbConfReadOnly readOnly;
        EXPECT_EQ(Set("crypt", r), -1);
    }
    EXPECT_EQ(Tree(FromSmbConf("crypt").path), data) << FromSmbConf("crypt").path << "\n" << Logs();
    EXPECT_EQ(Set("crypt", r), 0) << std::hex << ZUVLCErrGet() << "\n" << Logs();
    EXPECT_EQ(FromSmbConf("crypt").path, "/volume2/crypt");
    EXPECT_EQ(Tree("/volume2/crypt"), data);
    EXPECT_TRUE(ListDir(journal::kJournalDir).empty());
    UnmountAll();
}

namespace {

// One share change for the smb.conf write sweep: what it changes, the data it must keep whole, and where.
struct ConfRoad {
    const char *what;
    const char *share;
    const char *newPath;
    uint32_t newStatus;
    int writes; // the smb.conf writes of the change: the blocking one before the data moves, a decryption's at
                // its whole copy, and the final one
};
const ConfRoad kConfRoads[] = {
    {"flags in place", "music", "/volume1/music", 0, 1},
    {"within a volume", "music", "/volume1/tunes", 0, 1},
    {"across volumes", "music", "/volume2/music", 0, 2},
    {"encryption", "photo", "/volume2/photo", ZUVO_SHARE_ENC_MOUNTED, 2},
    {"decryption", "crypt", "/volume2/crypt", 0, 3},
};
const char *const kConfSteps[] = {"write", "fchmod", "rename"};

using ConfParam = std::tuple<int, int, int>; // road, step, which write

class ShareSetSmbConfWrite : public ::testing::TestWithParam<ConfParam> {};

// Each smb.conf write of each road failed once at each of its steps: 0 means the change stands in smb.conf, -1
// that smb.conf still names the share as it was; either way the cache rebuilt from smb.conf names the one
// place where the data is whole.
TEST_P(ShareSetSmbConfWrite, SmbConfNamesWhereTheDataIs)
{
    const ConfRoad &road = kConfRoads[std::get<0>(GetParam())];
    const char *step = kConfSteps[std::get<1>(GetParam())];
    const int write = std::get<2>(GetParam());
    if (write > road.writes) {
        GTEST_SKIP() << road.what << " writes smb.conf " << road.writes << " time(s)";
    }
    LayOutShareModelOnVolumes();
    InstallEncryptionTools();
    WriteFile("/volume1/music/song", "la");
    WriteFile("/volume2/photo/song", "la");
    WriteFile("/volume2/@crypt@/song", "la");
    WriteFile(std::string(kKeyDir) + "/crypt", "wrapped");
    ASSERT_EQ(::mount("/volume2/@crypt@", "/volume2/crypt", nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(KeyWrap("photo", "open-sesame", ZUVO_SHARE_ENC_MODE_KEY), 0);
    const std::vector<std::string> data{"/song=la"};
    Rec r = Rec::Of(road.share);
    const std::string oldPath = r.path;
    const uint32_t oldStatus = r.s.flags & ZUVO_SHARE_ENC_MASK;
    r.path = road.newPath;
    r.s.flags =
        (r.s.flags & ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT}) | road.newStatus | ZUVO_SHARE_RECYCLE;
    r.s.lenEncKey = 32;
    WriteFile(std::string("/.standin/rewrite_fault/smb.conf.") + step, std::to_string(write) + "\n");
    const int rc = Set(road.share, r);
    SCOPED_TRACE(Logs());
    const Stored st = FromSmbConf(road.share);
    ASSERT_TRUE(st.found);
    EXPECT_FALSE(Blocked(road.share));
    const uint32_t status = st.flags & ZUVO_SHARE_ENC_MASK;
    if (rc == 0) {
        EXPECT_EQ(st.path, road.newPath);
        EXPECT_EQ(status, road.newStatus);
        EXPECT_NE(st.flags & ZUVO_SHARE_RECYCLE, 0u);
    } else {
        EXPECT_EQ(st.path, oldPath);
        EXPECT_EQ(status, oldStatus);
    }
    // Plain and mounted shares show their data at their path (beside the recycle bin the change made); a locked
    // one keeps it in its lower folder.
    const size_t slash = st.path.rfind('/') + 1;
    std::vector<std::string> found =
        Tree(status == ZUVO_SHARE_ENC_LOCKED ? st.path.substr(0, slash) + "@" + st.path.substr(slash) + "@" : st.path);
    found.erase(std::remove(found.begin(), found.end(), "/#recycle/"), found.end());
    EXPECT_EQ(found, data);
    for (const char *tmp : {"/volume1/@tmp", "/volume2/@tmp"}) {
        EXPECT_TRUE(!Exists(tmp) || ListDir(tmp).empty()) << tmp;
    }
}

std::string ConfParamName(const ::testing::TestParamInfo<ConfParam> &info)
{
    std::string name = kConfRoads[std::get<0>(info.param)].what;
    for (char &ch : name) {
        if (ch == ' ') {
            ch = '_';
        }
    }
    return name + "_" + kConfSteps[std::get<1>(info.param)] + "_" + std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, ShareSetSmbConfWrite,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kConfRoads))),
                                            ::testing::Range(0, 3), ::testing::Range(1, 4)),
                         ConfParamName);

} // namespace

// A failure that leaves a share blocked names the share and where its data stands after a restart, which takes
// the decrypted view away: an encrypted share's data is in its lower folder.
TEST(ShareSet, AFailureThatLeavesAShareBlockedNamesWhereItsDataStands)
{
    struct Case {
        const char *what;
        std::function<void()> fail; // makes the change fail
        const char *share;
        uint32_t status; // asked for
        const char *line;
    } cases[] = {
        {"an encryption whose last record cannot be stored",
         [] { WriteFile("/.standin/share_set_fault/new_record", "1\n"); }, "photo", ZUVO_SHARE_ENC_MOUNTED,
         "Share photo stays blocked: its data stands encrypted in /volume2/@photo@"},
        {"a change of an encrypted share whose smb.conf cannot be written",
         [] {
             WriteFile("/.standin/rewrite_fault/smb.conf.write", "1\n");
             WriteFile("/.standin/rewrite_fault/smb.conf.rename", "1\n");
         },
         "crypt", ZUVO_SHARE_ENC_MOUNTED,
         "smb.conf was not written: share crypt has its data encrypted at /volume2/@crypt@"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes();
        WriteFile("/.standin/sleep_ms_per_second", "0");
        Rec r = std::string(c.share) == "photo" ? PhotoToEncrypt() : Rec::Of(c.share);
        r.s.flags = (r.s.flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | c.status;
        r.comment = "changed";
        ClearSyslog();
        c.fail();
        EXPECT_EQ(Set(c.share, r), -1);
        EXPECT_TRUE(SyslogContains(c.line)) << Logs();
        RemoveTree("/.standin/share_set_fault");
        RemoveTree("/.standin/rewrite_fault");
        ::umount2("/volume2/photo", MNT_DETACH);
    }
}
