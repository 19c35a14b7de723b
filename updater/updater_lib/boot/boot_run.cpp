/*
 * Holds the one backup state that the boot steps share and runs their external commands.
 */
#include <vector>

#include "updater/updater_lib/boot/boot_patch.h"
#include "zuvocore/proc.h"

namespace zuvo::updater::boot {

BackupState &Backup()
{
    static BackupState state;
    return state;
}

int Run(std::initializer_list<const char *> args, const char *szAppendTo, std::string *pCommand)
{
    // Holds only pointers to the caller's strings, ended by a null; args needs at least the
    // program path, since argv[0] is what runs.
    std::vector<char *> argv;
    std::string command;
    for (const char *arg : args) {
        argv.push_back(const_cast<char *>(arg));
        // Joined without quoting, for display only; execution uses argv.
        command += command.empty() ? "" : " ";
        command += arg;
    }
    argv.push_back(nullptr);
    ZUVLPROCOPT opt{};
    if (szAppendTo != nullptr) {
        opt.szStdout = szAppendTo;
        opt.flags = ZUVLC_PROC_OUT_APPEND;
        command += " >> ";
        command += szAppendTo;
    }
    if (pCommand != nullptr) {
        *pCommand = command;
    }
    return ZUVLCProcExecArgvEx(argv[0], argv.data(), &opt);
}

} // namespace zuvo::updater::boot
