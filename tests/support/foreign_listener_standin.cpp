// Another user's listener, for the sandbox's launcher: started by the real root outside the sandbox, it takes
// the ids of the user given (so that the socket it binds is that user's, and so are the credentials a peer
// sees), binds a stream socket at the path given (mode 0777: to the sandbox's root that user is unmapped, and
// only the mode lets it connect), says "ready" on its output, and then answers every record it is sent with a
// 32-bit 0, as the file-index daemon does. Each connection leaves a line in the log file: the text of the
// record after its first four bytes, up to its first NUL, or "-" for a peer that sent nothing. It ends with
// the launcher.
//
// usage: foreign_listener_standin UID SOCKET LOG
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        return 2;
    }
    const auto id = static_cast<uid_t>(std::strtoul(argv[1], nullptr, 10));
    const pid_t launcher = getppid();
    if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) {
        return 1;
    }
    // Set after the change of ids, which clears it; a launcher gone before that leaves nobody to end it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != launcher) {
        return 1;
    }
    umask(0);
    int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, argv[2], sizeof(addr.sun_path) - 1);
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0 ||
        listen(listenFd, 8) != 0) {
        return 1;
    }
    if (write(1, "ready\n", 6) != 6) {
        return 1;
    }
    close(1);
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        char record[500] = {};
        size_t got = 0;
        ssize_t n;
        while (got < sizeof record && (n = read(fd, record + got, sizeof record - got)) > 0) {
            got += static_cast<size_t>(n);
        }
        {
            std::string line = got > 4 ? std::string(record + 4, strnlen(record + 4, got - 4)) : std::string("-");
            line += '\n';
            int log = open(argv[3], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            bool noted = log >= 0 && write(log, line.data(), line.size()) == static_cast<ssize_t>(line.size());
            if (log >= 0) {
                close(log);
            }
            const int32_t answer = 0;
            if (noted && got > 0 && write(fd, &answer, sizeof answer) != sizeof answer) {
                // The peer went: nothing is owed to it.
            }
        }
        close(fd);
    }
}
