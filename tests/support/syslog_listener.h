// A listener on the syslog daemon's stream socket "/var/run/syslog" of the sandbox appliance: each connection
// a client made is one record, read to its end.
#pragma once

#include <string>
#include <vector>

namespace zuvo::test {

class SyslogListener {
public:
    // Binds and listens at path; the test ends when that fails.
    explicit SyslogListener(const std::string &path = "/var/run/syslog");
    ~SyslogListener();
    SyslogListener(const SyslogListener &) = delete;
    SyslogListener &operator=(const SyslogListener &) = delete;

    // The bytes of every connection made since the last call, in order. The clients have already closed their
    // ends, so nothing here waits for them.
    std::vector<std::string> Take();

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace zuvo::test
