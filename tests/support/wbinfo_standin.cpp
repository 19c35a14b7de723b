// The samba tools' winbind query "/usr/zuvo/bin/wbinfo" for the sandbox. It answers from files the test
// writes under "/.standin/wbinfo/", as the real tool answers from a running winbind:
//   -D <domain>  prints "/.standin/wbinfo/domain.<domain>" (the domain information, its "SID : ..." line);
//   -s <sid>     prints "/.standin/wbinfo/sid.<sid>" ("<DOMAIN>\<name> <type>").
// A missing file is an unknown domain or SID; without "/.standin/wbinfo/" winbind is not running. Both
// print an error on standard error and exit 1.
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "-D") != 0 && std::strcmp(argv[1], "-s") != 0)) {
        std::fprintf(stderr, "wbinfo stand-in: only -D <domain> and -s <sid>\n");
        return 2;
    }
    const std::string path = std::string("/.standin/wbinfo/") + (argv[1][1] == 'D' ? "domain." : "sid.") + argv[2];
    FILE *fp = std::fopen(path.c_str(), "r");
    if (fp == nullptr) {
        std::fprintf(stderr, "failed to call wbcLookup: WBC_ERR_WINBIND_NOT_AVAILABLE\n");
        return 1;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) {
        std::fwrite(buf, 1, n, stdout);
    }
    std::fclose(fp);
    return 0;
}
