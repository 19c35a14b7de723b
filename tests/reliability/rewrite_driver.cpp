// Runs one change of a key=value, line or section file, so that a test can kill it at any system call:
//   rewrite_driver OPERATION FILE
// Exits 0 when the function reports that it did its work (or had nothing left to do), 1 when it failed, 2 for
// an unknown operation. It prints nothing, so that every write it makes is one of the change.
#include <cstring>
#include <string>

#include "zuvocore/file.h"
#include "zuvocore/szhash.h"

namespace {

ZUVLSZHASH *Pairs(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(0);
    for (const auto &[key, value] : pairs) {
        ZUVLCSzHashSetValue(&hash, key, value);
    }
    return hash;
}

int Run(const std::string &op, const char *file)
{
    if (op == "set_key") {
        return ZUVLCFileSetKeyValue(file, "b", "new", nullptr) == 1 ? 0 : 1;
    }
    if (op == "set_keys") {
        ZUVLSZHASH *set = Pairs({{"b", "new"}, {"d", "4"}});
        ZUVLSZHASH *del = Pairs({{"a", ""}});
        int rc = ZUVLCFileSetKeys(file, set, del, nullptr);
        ZUVLCSzHashFree(set);
        ZUVLCSzHashFree(del);
        return rc >= 0 ? 0 : 1;
    }
    if (op == "remove_key") {
        return ZUVLCFileRemoveKey(file, "b") >= 0 ? 0 : 1;
    }
    if (op == "set_line") {
        return ZUVLCFileSetLine(file, "b=", "b=new", ZUVLC_FILE_MATCH_BEGIN) >= 0 ? 0 : 1;
    }
    if (op == "add_line_at_anchor") {
        return ZUVLCFileAddLine(file, "c=", "x=9", 0) == 1 ? 0 : 1;
    }
    if (op == "add_line_at_end") {
        return ZUVLCFileAddLine(file, nullptr, "x=9", ZUVLC_FILE_ADD_AFTER) == 1 ? 0 : 1;
    }
    if (op == "set_section_value") {
        return ZUVLCFileSetSectionValue(file, "share", "path", "/volume1/new", "%s = %s\n") == 0 ? 0 : 1;
    }
    if (op == "set_section") {
        ZUVLSZHASH *pairs = Pairs({{"path", "/volume1/new"}, {"comment", "renamed"}});
        int rc = ZUVLCFileSetSection(file, "share", "renamed", pairs, "\t%s = %s\n");
        ZUVLCSzHashFree(pairs);
        return rc >= 0 ? 0 : 1;
    }
    if (op == "remove_section") {
        return ZUVLCFileRemoveSection(file, "share") >= 0 ? 0 : 1;
    }
    if (op == "add_section") {
        ZUVLSZHASH *pairs = Pairs({{"path", "/volume1/added"}});
        int rc = ZUVLCFileAddSection(file, "added", pairs, "\t%s = %s\n");
        ZUVLCSzHashFree(pairs);
        return rc >= 0 ? 0 : 1;
    }
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        return 2;
    }
    return Run(argv[1], argv[2]);
}
