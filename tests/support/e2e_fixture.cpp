/*
 * Prepares a complete appliance, runs the updater program on it and gathers the traces into an
 * Outcome that tests can compare. A test installs the system, makes one of the two boot media,
 * writes the update directory and then calls Run, whose default program is the copy that
 * WriteUpdate placed there. The choice of medium is remembered in junior_, which tells Devices
 * what to read back. Source line numbers are removed from the collected log texts, so that
 * expectations survive edits to the program's source.
 */
#include "tests/support/e2e_fixture.h"

#include <algorithm>
#include <regex>
#include <unistd.h>

#include "tests/support/boot_fixture.h"

namespace zuvo::test {

std::string XzData(const std::string &data)
{
    // The data goes in on standard input and "-c" sends the result to standard output, so no
    // temporary file is needed.
    RunResult r = RunProgram({"/usr/bin/xz", "-c", "-0"}, data);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

bool Outcome::Logged(const std::string &text) const
{
    // Compares whole texts, not parts of them, and without the "file:line " prefix, which Run has
    // already cut off.
    return std::find(syslog.begin(), syslog.end(), text) != syslog.end();
}

bool Outcome::RanLine(const std::string &text) const
{
    return std::find(runLines.begin(), runLines.end(), text) != runLines.end();
}

std::string E2eTest::Boot(const std::string &name)
{
    return std::string(kBootDevice) + "/" + name;
}

std::string E2eTest::Upd(const std::string &name)
{
    return std::string(kUpdateDir) + "/" + name;
}

void E2eTest::SetUp()
{
    // The five-second waits between verify passes, and the polls of the boot-loader step and the
    // decompression, take no time.
    WriteFile("/.standin/sleep_ms_per_second", "1");
}

void E2eTest::TearDown()
{
    if (HasFailure()) {
        for (const std::string &t : SyslogTexts()) {
            std::printf("syslog: %s\n", t.c_str());
        }
    }
}

void E2eTest::InstallSystem(const Appliance &appliance, uint64_t volumeBytes)
{
    InstallAppliance(appliance);
    MountTmpfs("/volume1", volumeBytes, kVolumeDevice);
    // The system partition at "/tmpRoot" stays a plain folder, so a test can see what was copied there.
    InstallTool("/bin/mount");
    InstallTool("/bin/umount");
    // The appliance's cksum knows "-o 3" (boot partition lists) and the plain form (flash images).
    WriteFile("/.standin/host-cksum", ReadFile("/usr/bin/cksum"), 0755);
    InstallScriptTool("/usr/bin/cksum", "case \"$1\" in -o) exec '" + BuiltProgram("tests/cksum_standin") +
                                            "' \"$@\" ;; *) exec /.standin/host-cksum \"$@\" ;; esac");
}

void E2eTest::MakeZuvobootMedium()
{
    junior_ = false;
    SetUsbBoot(true);
    WriteFile(Boot("zImage"), oldKernel_);
    WriteFile(Boot("rd.bin"), oldRamdisk_);
    // The list is computed from the files on the boot partition, so both images must be written
    // before it.
    WriteFile(Boot("checksum.zuvo"), ChecksumList(kBootDevice, {"zImage", "rd.bin"}, true));
    MakeFlash({{0, "u-boot", 4 * kE2eErase, kE2eErase, oldBootLoader_}});
}

void E2eTest::MakeJuniorMedium()
{
    junior_ = true;
    SetUsbBoot(false);
    // The old images are kept in juniorOld_ so that a test can compare the flash with them after a
    // run.
    juniorOld_ = JuniorInstalledImages(kE2eErase);
    fis_ = MakeJuniorFlash(kE2eErase, kJuniorBlocks, juniorOld_);
}

void E2eTest::WriteUpdate(const UpdateContent &c)
{
    content_ = c;
    WriteUpdateDir(c.version);
    WriteFile(Upd("zImage"), c.kernel);
    WriteFile(Upd("rd.bin"), c.ramdisk);
    WriteFile(Upd("vendor"), c.vendor);
    std::vector<std::string> listed = {"zImage", "rd.bin", "vendor"};
    if (!c.bootLoader.empty()) {
        WriteFile(Upd("RedBoot.msys"), c.bootLoader);
        // The boot loader goes to the front, so its line is the first in the checksum list when
        // the update carries one.
        listed.insert(listed.begin(), "RedBoot.msys");
    }
    std::string lines;
    for (const std::string &name : listed) {
        // Samples at offset 7: the default 5000-byte kernel gets the position field 5007 and the
        // sum of its bytes 7 to 10. The archive, packages, index database, script and program are
        // written without a line in this list.
        lines += ChecksumLine(kUpdateDir, name, 7);
    }
    WriteFile(Upd("checksum.zuvo"), lines + ChecksumTotals(lines));
    if (!c.archive.empty()) {
        WriteFile(Upd("hda1.tgz"), XzData(c.archive));
    }
    if (c.packages) {
        WriteFile(Upd("packages/base.pkg"), "package one\n");
    }
    if (c.indexdb) {
        WriteFile(Upd("indexdb.tgz"), "index database\n");
    }
    if (!c.script.empty()) {
        WriteFile(Upd("uboot_do_upd.sh"), c.script, 0755);
    }
    WriteFile(Upd("updater"), ReadFile(BuiltProgram("updater/updater")), 0755);
}

namespace {

// Collects every progress line the program writes, from the sandbox's record of the status files' lines, so
// that no value is lost to the timing of a poll. The progress file itself stays the plain file the program
// writes.
class ProgressReader {
public:
    // Must be constructed before the program starts: it removes the progress file of an earlier
    // run and empties the record, so that Finish sees the values of this run only.
    ProgressReader()
    {
        unlink(kProgress);
        WriteFile(kRecord, "");
    }
    std::vector<std::string> Finish()
    {
        const std::string record = ReadFile(kRecord);
        unlink(kRecord);
        // The whole text must match: a letter, a number that may be negative, a colon and exactly
        // six spaces. "P:60:" followed by six spaces becomes "P:60".
        static const std::regex line("([APCR]):(-?[0-9]+): {6}");
        std::vector<std::string> values;
        size_t at = 0;
        while (at < record.size()) {
            size_t end = record.find('\n', at);
            EXPECT_NE(end, std::string::npos) << "a record cut short: " << record.substr(at);
            // A last entry without a newline fails the test but is still parsed, and moving to the
            // end of the record lets the loop finish.
            const std::string entry = record.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? record.size() : end + 1;
            const std::string prefix = std::string(kProgress) + "\t";
            // The record also holds lines of other status files, told apart by the path before the
            // tab.
            if (entry.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            std::smatch m;
            const std::string text = entry.substr(prefix.size());
            if (std::regex_match(text, m, line)) {
                values.push_back(m[1].str() + ":" + m[2].str());
            } else {
                ADD_FAILURE() << "malformed progress text: " << text;
            }
        }
        return values;
    }

private:
    static constexpr char kProgress[] = "/tmp/update.progress";
    static constexpr char kRecord[] = "/.standin/status_writes";
};

// Returns the texts after the time stamps. A line without a valid stamp, even an empty one, clears
// the flag and is kept whole, so it still shows up in comparisons. A missing log gives an empty
// list and leaves the flag as it was.
std::vector<std::string> UpdateLogTexts(const std::string &path, bool *pWellFormed)
{
    std::vector<std::string> texts;
    if (!Exists(path)) {
        return texts;
    }
    static const std::regex stamp("^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\t(.*)$");
    std::string all = ReadFile(path);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? all.size() : end + 1;
        std::smatch m;
        if (std::regex_match(line, m, stamp)) {
            texts.push_back(m[1]);
        } else {
            *pWellFormed = false;
            texts.push_back(line);
        }
    }
    return texts;
}

} // namespace

Outcome E2eTest::Run(const std::vector<std::string> &args, const std::string &program)
{
    // The syslog is cleared and the progress reader set up before the program starts, so that the
    // lines and values gathered below belong to this run.
    ClearSyslog();
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgressReader progress;

    RunResult r = RunProgram(argv);
    Outcome o;
    o.progress = progress.Finish();
    o.exitCode = r.exitCode;
    o.out = r.out;
    if (Exists("/tmp/update.message")) {
        o.message = ReadFile("/tmp/update.message");
    }
    o.log = UpdateLogTexts("/var/log/zuvoupdate.log", &o.logWellFormed);
    static const std::regex prefix("^([A-Za-z0-9_.]+):[0-9]+ ");
    for (const std::string &t : SyslogTexts()) {
        std::smatch m;
        // Lines count as the program's own only when their prefix names updater.cpp; lines from
        // other sources go into syslog alone.
        bool own = std::regex_search(t, m, prefix) && m[1] == "updater.cpp";
        std::string text = std::regex_replace(t, prefix, "");
        o.syslog.push_back(text);
        if (own) {
            // "name(line): ..." carries a source line number in the middle of the text.
            static const std::regex line("([A-Za-z])\\(([0-9]+)\\)");
            // For example, "updater.cpp:120 Foo(88): bad" is stored as "Foo(88): bad" in syslog
            // and as "Foo(N): bad" in runLines. The bracket must directly follow a letter, so
            // "wait (5)" keeps its number.
            o.runLines.push_back(std::regex_replace(text, line, "$1(N)"));
        }
    }
    if (!r.err.empty()) {
        std::printf("updater stderr: %s\n", r.err.c_str());
    }
    return o;
}

// Meant for comparing snapshots taken before and after a run. Boot partition entries carry the
// file name as well as the content, so an added, removed or renamed file shows up too.
std::vector<std::string> E2eTest::Devices() const
{
    std::vector<std::string> all;
    if (junior_) {
        for (int i = 0; i < 6; ++i) {
            all.push_back(ReadFile(MtdDevice(i)));
        }
        return all;
    }
    for (const std::string &name : ListDir(kBootDevice)) {
        all.push_back(name + "=" + ReadFile(Boot(name)));
    }
    all.push_back(ReadFile(MtdDevice(0)));
    return all;
}

} // namespace zuvo::test
