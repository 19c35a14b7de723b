// A second writer of a file, let loose at a race point of the calling process: the first time the point is
// reached for the path, a child process runs the body. The caller goes on once the child has finished or is
// waiting for a lock (its first wait through the platform stops it there until SecondWriterFinish), so a
// step that holds no lock is overtaken by the whole second write, and one that does is not.
#pragma once

#include <functional>
#include <string>

namespace zuvo::test {

// Arms the race point; body's result is the child's exit status.
void SecondWriterAt(const char *point, const std::string &path, std::function<int()> body);
// Disarms it, lets a waiting child go on and gives its exit status (-1 when none ran or it did not exit).
int SecondWriterFinish();

} // namespace zuvo::test
