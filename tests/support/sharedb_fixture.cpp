/*
 * Builds a small appliance on disk (accounts, groups, settings, volumes, share folders and
 * smb.conf) and reads back what the share cache and the share lookup make of it. Both public
 * layouts end in LayOut; they differ in whether it mounts the volumes itself or finds them mounted
 * by the storage helpers. The readers work on the cache file directly, except for the lookup of a
 * path, which deletes the cache first.
 */
#include "tests/support/sharedb_fixture.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "tests/support/domain_fixture.h"
#include "tests/support/extdisk_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/bdb.h"
#include "zuvoshares/share.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/sharedb.h"

namespace zuvo::test {

namespace {

// The extra text lands at the end of the section, so its lines must bring their own tabs and
// newlines.
std::string Section(const std::string &name, const std::string &path, const std::string &extra = "")
{
    return "[" + name + "]\n\tpath=" + path + "\n\tguest ok=yes\n\twriteable=yes\n\tbrowseable=yes\n" + extra;
}

} // namespace

std::string ModelSmbConf()
{
    // The names and lists hold near misses for a parser: homesick starts with the name of the
    // homes section, Docs has a capital letter, and alice stands between two entries of nobody in
    // the lists that name her.
    return "[global]\n\tsecurity=user\n\tworkgroup=WORKGROUP\n\t; a comment of [global]\n\n"
           "[printers]\n\tpath=/var/spool/samba\n\tprintable=yes\n" +
           Section("homes", "/volume1/homes") +
           Section(
               "music", "/volume1/music",
               "\t# the music of the house\n\tcomment=\"Music\"\n\tmediaindex=yes\n\tread list=nobody,alice,nobody\n") +
           Section("Docs", "/volume1/Docs", "\tforbidden=nobody,alice,nobody\n\tinvalid users=nobody,@users,nobody\n") +
           Section("vault", "/volume1/@vault@", "\tencryption=show\n\tlenEncKey=16\n") +
           Section("photo", "/volume2/photo") + Section("homesick", "/volume2/homesick") +
           Section("crypt", "/volume2/crypt", "\tencryption=yes\n\tautodecrypt=yes\n") +
           Section("usbshare1-1", "/volumeUSB1/usbshare1-1") + Section("satashare", "/volumeSATA/satashare");
}

namespace {

// With mountVolumes false the caller must have mounted the four volumes already, since the folders
// are made on them here.
void LayOut(const std::string &smbConf, time_t mtime, bool mountVolumes)
{
    WriteAccountFiles(SmallAccounts());
    WriteFile("/etc/group", "users:x:100:alice,admin\nadministrators:x:101:admin\n");
    WriteFile("/etc/group_desc", "");
    SetDefaultsKey("maxdisks", "4");
    SetSambaEnabled(true);
    // The journal of the share changes belongs to the appliance laid out before: a case starts without one.
    RemoveTree("/usr/zuvo/etc/.share_journal");
    // The internal volumes hold the files with attributes; the external ones keep their tmpfs sizes.
    if (mountVolumes) {
        for (const char *volume : {"/volume1", "/volume2"}) {
            MountAttrVolume(volume, 16 << 20);
        }
        for (const char *volume : {"/volumeUSB1/usbshare1-1", "/volumeSATA/satashare"}) {
            MountTmpfs(volume, 16 << 20);
        }
    }
    // Made after the mounts, because a volume mounted later would hide folders created beneath its
    // mount point. Docs, the vault, photo and crypt get no recycle folder, the other three do.
    for (const char *folder :
         {"/volume1/homes/alice/#recycle", "/volume1/music/#recycle", "/volume1/Docs", "/volume1/@vault@",
          "/volume2/photo", "/volume2/homesick/alice/#recycle", "/volume2/crypt"}) {
        MakeDirs(folder);
    }
    WriteSmbConf(smbConf, mtime);
}

} // namespace

void LayOutShareModel(const std::string &smbConf, time_t mtime)
{
    LayOut(smbConf, mtime, true);
}

void LayOutShareModelOnVolumes(const std::string &smbConf, uint64_t volumeBytes)
{
    // The volumes have to be in place before LayOut, which is told not to mount its own over them.
    AddInternalVolumes({{1}, {2}}, volumeBytes);
    MountExtVolume("sdq1", "/volumeUSB1/usbshare1-1", volumeBytes);
    MountExtVolume("sde1", "/volumeSATA/satashare", volumeBytes);
    LayOut(smbConf, 1500000000, false);
}

void WriteSmbConf(const std::string &text, time_t mtime)
{
    WriteFile("/usr/zuvo/etc/smb.conf", text);
    // Has to follow the write, which would otherwise leave the current time on the file.
    SetMtime("/usr/zuvo/etc/smb.conf", mtime);
}

std::string SharePathInSmbConf(const std::string &name)
{
    ::unlink(ZUVO_SHAREDB_PATH);
    // With the cache file gone, the lookup cannot be answered from an old copy of it. The path is
    // copied into a string before the record is freed.
    ZUVOSHARE *p = nullptr;
    std::string path = ZUVOShareGet(name.c_str(), &p) == 0 ? p->szPath : "";
    ZUVOShareFree(p);
    return path;
}

std::vector<std::string> CachedShareNames(const std::string &path)
{
    std::vector<std::string> names;
    ZUVLBDB *db = ZUVLCBdbOpen(path.c_str(), O_RDONLY, 0);
    if (db == nullptr) {
        return names;
    }
    void *key = nullptr;
    size_t cbKey = 0;
    void *data = nullptr;
    size_t cbData = 0;
    ZUVOSHARE *share = nullptr;
    // The key, data and share buffers are handed back in on each round and released once after the
    // loop. A record that does not unpack as a share is skipped, and the walk goes on to the next.
    while (ZUVLCBdbCursorGet(db, 1, &key, &cbKey, &data, &cbData) == 0) {
        if (ZUVOShareDBUnPackEx(data, cbData, &share) == 0) {
            names.push_back(share->szName);
        }
    }
    ZUVOShareFree(share);
    ZUVLCBdbFree(key);
    ZUVLCBdbFree(data);
    ZUVLCBdbClose(db);
    return names;
}

std::vector<std::string> ShareCacheTemporaryFiles()
{
    std::vector<std::string> left;
    for (const std::string &name : ListDir("/tmp")) {
        if (name.starts_with(".db.zuvoshare.tmp")) {
            left.push_back(name);
        }
    }
    return left;
}

int ShareCacheFlag(const std::string &path)
{
    ZUVLBDB *db = ZUVLCBdbOpen(path.c_str(), O_RDWR, 0);
    if (db == nullptr) {
        return -2;
    }
    const int flag = ZUVLCBdbDeprecatedGet(db);
    ZUVLCBdbClose(db);
    return flag;
}

} // namespace zuvo::test
