// Fixture helpers for the file index: the file-index daemon's socket, answered by a listener in the test, and
// the SQLite shell, for which the host's own shell stands in.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zuvo::test {

// One notification the daemon received: the operation and the share name.
struct FileIndexNotice {
    int32_t op = 0;
    std::string name;
    size_t bytes = 0; // bytes the client sent
};

// Listens on "/tmp/fileindexd.sck" for its life and answers every record with answer.
class FileIndexDaemon {
public:
    explicit FileIndexDaemon(int32_t answer = 0);
    FileIndexDaemon(const FileIndexDaemon &) = delete;
    FileIndexDaemon &operator=(const FileIndexDaemon &) = delete;
    ~FileIndexDaemon();
    std::vector<FileIndexNotice> Notices();

private:
    void Serve();
    int listenFd_ = -1;
    int32_t answer_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<FileIndexNotice> notices_;
    std::thread thread_;
};

// Puts "/usr/zuvo/bin/sqlite3" (recording its calls, then running the host's shell) and the schema file
// "/usr/zuvo/etc.defaults/fileindex.sql".
void InstallFileIndexShell();

// Writes the factory support keys of indexing ("supportfileindex" and the media ones) as "yes" or "no".
void SetIndexSupport(bool fileIndex, bool media = false);

} // namespace zuvo::test
