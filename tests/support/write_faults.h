// Real write failures for tests of code that must never lose or half-write a file: the tests run as root, so
// modes cannot make a write fail, but a full volume, a file-size limit and a read-only mount can.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::test {

// Mounts a small tmpfs at dir and fills it, after the files of files were written there, until not one more
// byte fits. files maps names inside dir to their content.
void MountFullVolume(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &files);

// Makes dir read-only by binding it over itself read-only.
void BindReadOnly(const std::string &dir);

// Runs body in a forked child whose writes fail beyond maxBytes (RLIMIT_FSIZE, SIGXFSZ ignored), and
// returns what body returned (0..255), or -1 when the child did not exit normally.
int RunWithFileSizeLimit(unsigned long maxBytes, const std::function<int()> &body);

// Runs body in a forked child and returns its exit code (0..255), or -1 when it did not exit normally.
int RunInChild(const std::function<int()> &body);

// The names in dir that look like leftover temporary files of a rewrite ("<name>.XXXXXX").
std::vector<std::string> TemporaryFilesIn(const std::string &dir);

} // namespace zuvo::test
