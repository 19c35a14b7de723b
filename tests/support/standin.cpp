// The program behind every stand-in tool of the sandbox appliance. A stand-in at a path is a small script that
// runs this program with the stand-in's folder under /.sandbox/tools:
//   standin answer DIR ARGS...   records the call, prints DIR/out and DIR/err, exits with DIR/status
//   standin record DIR ARGS...   only records the call (scripted stand-ins go on with their own commands)
// A call is appended to /.sandbox/calls as fields "<length>\n<bytes>\n" behind a count line: the tool's path,
// whether standard input was kept, standard input, then the arguments.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadAll(int fd)
{
    std::string data;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        data.append(buf, n);
    }
    return data;
}

bool ReadFile(const std::string &path, std::string &data)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    data = ReadAll(fd);
    close(fd);
    return true;
}

void WriteAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += n;
    }
}

void Record(const std::string &dir, int argc, char **argv)
{
    std::string path;
    ReadFile(dir + "/path", path);
    std::string keepInput;
    bool withInput = ReadFile(dir + "/record_stdin", keepInput);
    std::string input = withInput ? ReadAll(0) : std::string();
    std::vector<std::string> fields{path, withInput ? "1" : "0", input};
    for (int i = 0; i < argc; ++i) {
        fields.emplace_back(argv[i]);
    }
    std::string record = std::to_string(fields.size()) + "\n";
    for (const auto &f : fields) {
        record += std::to_string(f.size()) + "\n" + f + "\n";
    }
    int fd = open("/.sandbox/calls", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror("standin: /.sandbox/calls");
        std::exit(126);
    }
    flock(fd, LOCK_EX);
    WriteAll(fd, record);
    close(fd);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: standin answer|record DIR [ARGS...]\n");
        return 2;
    }
    std::string mode = argv[1];
    std::string dir = argv[2];
    Record(dir, argc - 3, argv + 3);
    if (mode == "record") {
        return 0;
    }
    std::string text;
    if (ReadFile(dir + "/out", text)) {
        WriteAll(1, text);
    }
    if (ReadFile(dir + "/err", text)) {
        WriteAll(2, text);
    }
    int status = 0;
    if (ReadFile(dir + "/status", text)) {
        status = std::atoi(text.c_str());
    }
    return status;
}
