#include "tests/support/lvm_fixture.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

namespace {

std::string Standin()
{
    return BuiltProgram("tests/lvm_standin");
}

void Lvm(const std::vector<std::string> &args)
{
    std::vector<std::string> argv{Standin()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = RunProgram(argv);
    if (r.exitCode != 0) {
        throw std::runtime_error("lvm stand-in failed: " + r.err);
    }
}

} // namespace

void InstallLvmTools()
{
    for (const char *tool : {"pvcreate", "pvremove", "pvs", "vgcreate", "vgextend", "vgremove", "vgchange", "vgs",
                             "lvcreate", "lvextend", "lvremove", "lvs", "lvm", "dmsetup"}) {
        InstallScriptTool(std::string("/sbin/") + tool, "exec '" + Standin() + "' " + tool + " \"$@\"");
    }
    // The appliance's umount knows "-k"; the host's does the rest of the work.
    InstallScriptTool("/bin/umount", "for a; do shift; [ \"$a\" = -k ] || set -- \"$@\" \"$a\"; done\n"
                                     "exec /usr/bin/umount \"$@\"");
    MakeDirs("/dev/mapper");
    MakeDirs("/.standin/lvm");
}

void AddPvDevice(const std::string &dev, uint64_t sizeBytes)
{
    if (Exists(dev)) {
        return;
    }
    int fd = open(dev.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(sizeBytes)) != 0) {
        throw std::runtime_error("device file " + dev);
    }
    close(fd);
}

void AddPool(const std::string &vg, const std::vector<std::pair<std::string, uint64_t>> &pvs,
             const std::vector<LvmLv> &lvs)
{
    std::vector<std::string> args{"vgcreate", vg};
    // The device files must exist before vgcreate runs, which makes PVs of them on the way.
    for (const auto &[dev, size] : pvs) {
        AddPvDevice(dev, size);
        args.push_back(dev);
    }
    Lvm(args);
    for (const LvmLv &lv : lvs) {
        Lvm({"lvcreate", "-L", std::to_string(lv.sizeBytes) + "B", "-n", lv.name, vg});
    }
}

void AddOrphanPv(const std::string &dev, uint64_t sizeBytes)
{
    AddPvDevice(dev, sizeBytes);
    Lvm({"pvcreate", dev});
}

static void FailPlanAdd(const std::string &file, const std::string &tool)
{
    // The plan is read and written back whole, so tools planned to fail earlier stay in it.
    std::string plan = Exists(file) ? ReadFile(file) : "";
    WriteFile(file, plan + tool + "\n");
}

void FailLvmTool(const std::string &tool)
{
    FailPlanAdd("/.standin/lvm/fail", tool);
}

void FailLvmToolAfterChange(const std::string &tool)
{
    FailPlanAdd("/.standin/lvm/fail-after", tool);
}

std::string LvmListing(const std::vector<std::string> &args)
{
    std::vector<std::string> argv{Standin()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv).out;
}

} // namespace zuvo::test
