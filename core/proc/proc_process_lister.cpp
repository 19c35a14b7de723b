/*
 * Captures a process listing for the callers to search, and lets them discount lines that come
 * from a grep for the same name.
 */
#include <cstdlib>
#include <string>

#include "core/internal.h"
#include "core/proc/proc_internal.h"
#include "zuvocore/proc.h"

namespace zuvo::core::detail {

int RunProcessLister(const char *szOption, char **pOutput)
{
    char prog[] = "/bin/ps";
    char option[16];
    std::snprintf(option, sizeof(option), "%s", szOption);
    char *argv[] = {prog, option, nullptr};
    ZUVLPROCOPT opt{};
    opt.pszOutput = pOutput;
    int rc = ZUVLCProcExecArgvEx(prog, argv, &opt);
    // *pOutput is read even after a failure, so callers must set it to null beforehand; on -1 they
    // have nothing to free.
    if (rc < 0 && *pOutput != nullptr) {
        free(*pOutput);
        *pOutput = nullptr;
    }
    return rc < 0 ? -1 : 0;
}

bool IsGrepLine(std::string_view line, std::string_view name)
{
    for (size_t at = line.find("grep "); at != std::string_view::npos; at = line.find("grep ", at + 1)) {
        std::string_view rest = line.substr(at + 5);
        if (rest.substr(0, name.size()) == name) {
            return true;
        }
        // Quoted names need the closing quote, bare ones match as a prefix: for "http", "grep
        // httpd" counts but "grep 'httpd'" does not.
        if (!rest.empty() && rest.front() == '\'' && rest.substr(1, name.size()) == name &&
            rest.substr(1 + name.size(), 1) == "'") {
            return true;
        }
    }
    return false;
}

} // namespace zuvo::core::detail
