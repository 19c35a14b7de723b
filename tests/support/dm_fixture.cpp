#include "tests/support/dm_fixture.h"

#include "tests/support/lvm_fixture.h"
#include "tests/support/sandbox.h"

namespace zuvo::test {

void InstallDmsetup()
{
    InstallLvmTools();
    // The recorder keeps standard input only when its folder says so, and then reads all of it: only the
    // calls that take a table get one, so the others never wait on an input nobody closes.
    const std::string dir = "/.sandbox/tools/dmsetup";
    MakeDirs(dir);
    WriteFile(dir + "/path", "/sbin/dmsetup");
    WriteFile(dir + "/record_stdin", "1");
    const std::string standin = BuiltProgram("tests/standin");
    const std::string lvm = BuiltProgram("tests/lvm_standin");
    WriteFile("/sbin/dmsetup",
              "#!/bin/sh\n"
              "in=$(mktemp /.sandbox/dmsetup.XXXXXX) || exit 126\n"
              "case \"$1\" in create|reload) cat > \"$in\" ;; esac\n"
              "'" + standin + "' record '" + dir + "' \"$@\" < \"$in\" || exit 126\n"
              "'" + lvm + "' dmsetup \"$@\" < \"$in\"\n"
              "rc=$?\nrm -f \"$in\"\nexit $rc\n",
              0755);
}

void FailDmsetup(const std::string &call)
{
    std::string plan = Exists("/.standin/dm/fail") ? ReadFile("/.standin/dm/fail") : "";
    WriteFile("/.standin/dm/fail", plan + call + "\n");
}

std::string DmTable(const std::string &name)
{
    std::string path = "/.standin/dm/" + name;
    return Exists(path) ? ReadFile(path) : "";
}

}  // namespace zuvo::test
