#include "tests/support/update_fixture.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

KeyFile &KeyFile::Set(const std::string &key, const std::string &value)
{
    // An existing key keeps its place in the file and a new one goes last. Were a key given twice
    // to the constructor, only its first pair would change here.
    for (auto &kv : keys_) {
        if (kv.first == key) {
            kv.second = value;
            return *this;
        }
    }
    keys_.emplace_back(key, value);
    return *this;
}

KeyFile &KeyFile::Remove(const std::string &key)
{
    std::erase_if(keys_, [&](const auto &kv) { return kv.first == key; });
    return *this;
}

std::string KeyFile::Text() const
{
    std::string text;
    for (const auto &[key, value] : keys_) {
        // The value goes in unescaped: key "unique" with value ZV4100 gives unique="ZV4100" and a
        // newline.
        text += key + "=\"" + value + "\"\n";
    }
    return text;
}

KeyFile InstalledVersion(int major, int minor, int build)
{
    return {{"majorversion", std::to_string(major)},
            {"minorversion", std::to_string(minor)},
            {"buildphase", "0"},
            {"buildnumber", std::to_string(build)},
            {"smallfixnumber", "0"}};
}

KeyFile UpdateVersion(int major, int minor, int build, const std::string &unique)
{
    return {{"unique", unique},
            {"majorversion", std::to_string(major)},
            {"minorversion", std::to_string(minor)},
            {"buildphase", "0"},
            {"buildnumber", std::to_string(build)},
            {"extractsize", "20480"},
            {"packageextractsize", "1024"},
            {"indexdbextractsize", "512"}};
}

static void MakeSparseFile(const std::string &path, uint64_t bytes)
{
    // Starting from an empty file makes the whole length one hole, so the default of 2048ull << 20
    // bytes (2 GiB) takes hardly any real space.
    WriteFile(path, "");
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        ADD_FAILURE() << "cannot size " << path;
    }
    // Reached after a failed ftruncate too, so the descriptor is closed either way; the failure is
    // recorded and the test goes on.
    if (fd >= 0) {
        close(fd);
    }
}

void InstallAppliance(const Appliance &a)
{
    WriteFile("/etc.defaults/VERSION", a.version.Text());
    WriteFile("/etc.defaults/zuvoinfo.conf", KeyFile{{"unique", a.unique}, {"supportraid", a.raid ? "yes" : "no"}}.Text());
    // This answer and supportraid in the file above both come from a.raid, so the two ways to ask
    // about RAID agree.
    InstallTool("/bin/get_key_value", ToolAnswer(a.raid ? "yes\n" : "no\n"));
    if (a.raid) {
        MakeSparseFile("/dev/md0", a.systemPartitionBytes);
    } else {
        // "/dev/hda<N> start end size type name", one line per partition asked for with -N<N>.
        auto line = [](int n, uint64_t start, uint64_t size) {
            // The end sector is inclusive, hence the - 1: partition 1 starts at 63 and with
            // 4980736 sectors ends at 4980798.
            return "/dev/hda" + std::to_string(n) + " " + std::to_string(start) + " " +
                   std::to_string(start + size - 1) + " " + std::to_string(size) + " 83 Linux";
        };
        // The loop looks at each argument, so the place of -N1 or -N3 on the command line does not
        // matter; other arguments print nothing.
        InstallScriptTool("/sbin/sfdisk", "for a in \"$@\"; do case \"$a\" in\n"
                                          "-N1) echo '" + line(1, 63, a.hda1Sectors) + "' ;;\n"
                                          "-N3) echo '" + line(3, a.hda3Start, 1000000) + "' ;;\n"
                                          "esac; done");
    }
    // Both cases act, so a second call with the other value undoes the first.
    if (a.networkInstall) {
        RemoveTree("/initrd");
    } else {
        MakeDirs("/initrd");
    }
}

void WriteUpdateDir(const KeyFile &version, const std::string &dir)
{
    WriteUpdateVersionText(version.Text(), dir);
}

void WriteUpdateVersionText(const std::string &content, const std::string &dir)
{
    MakeDirs(dir);
    WriteFile(dir + "/VERSION", content);
}

void InstallSystemDisk(const std::optional<std::pair<std::string, KeyFile>> &system, int mountStatus)
{
    const std::string image = "/.standin/system-disk";
    // Emptied first, so that files of an earlier system do not turn up in a later mount. Without a
    // system the folder stays empty and the mount succeeds with nothing in it.
    RemoveTree(image);
    MakeDirs(image);
    if (system) {
        WriteFile(image + "/etc.defaults/VERSION", system->second.Text());
        WriteFile(image + "/etc.defaults/zuvoinfo.conf", KeyFile{{"unique", system->first}}.Text());
    }
    if (mountStatus != 0) {
        InstallTool("/bin/mount", ToolAnswer("", mountStatus));
    } else {
        // The tool expects exactly the device, then the folder. It calls "/usr/bin/mount" because
        // "/bin/mount" is this script, && keeps the copy out of the bare folder when the mount
        // fails, and "/." copies the image's content rather than the folder itself.
        InstallScriptTool("/bin/mount", "/usr/bin/mount -t tmpfs -o size=4m \"$1\" \"$2\" && cp -a " + image +
                                            "/. \"$2\"/");
    }
    InstallScriptTool("/bin/umount", "exec /usr/bin/umount \"$@\"");
}

std::vector<std::string> LoggedTexts()
{
    // Turns "update.cpp:120 text" into "text". The ^ ties it to the start, so a similar piece
    // later in the text stays, and a text without the prefix passes unchanged.
    static const std::regex prefix("^[A-Za-z0-9_.]+:[0-9]+ ");
    std::vector<std::string> texts;
    for (const std::string &t : SyslogTexts()) {
        texts.push_back(std::regex_replace(t, prefix, ""));
    }
    return texts;
}

bool Logged(const std::string &text)
{
    std::vector<std::string> texts = LoggedTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string ProgressText()
{
    return Exists("/tmp/update.progress") ? ReadFile("/tmp/update.progress") : std::string();
}

}  // namespace zuvo::test
