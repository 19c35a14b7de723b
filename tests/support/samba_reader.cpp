/*
 * Runs testparm on a settings file, without its prompt, after creating samba's run, state, cache
 * and log folders.
 */
#include "tests/support/samba_reader.h"

namespace zuvo::test {

RunResult SambaReads(const std::string &file)
{
    for (const char *dir : {"/run/samba", "/var/lib/samba/private", "/var/cache/samba", "/var/log/samba"}) {
        MakeDirs(dir);
    }
    return RunProgram({"/usr/bin/testparm", "-s", "--suppress-prompt", file});
}

} // namespace zuvo::test
