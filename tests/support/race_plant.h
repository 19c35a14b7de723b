// What another user does in the moment between root's look at a name in world-writable /tmp and its open:
// the test hangs the deed on the race point of that moment, and it is done once, the first time root reaches
// the point on the path.
#pragma once

#include <functional>
#include <string>

#include "platform/race_point.h"
#include "tests/support/planted_name.h"

namespace zuvo::test {

class RacePlant {
public:
    // Runs plant the first time the race point named point is reached on path. Only one is hung at a time.
    RacePlant(std::string path, std::function<void()> plant, const char *point = zuvo::platform::kRaceRunFileOpen);
    // Puts kind (holding content, Plant) at at in place of what stands there, as another root process that
    // removed root's file in that moment would have left the name free, when root is about to open trigger.
    RacePlant(Planted kind, const std::string &trigger, const std::string &at, const std::string &content);
    // The same at trigger itself.
    RacePlant(Planted kind, const std::string &at, const std::string &content) : RacePlant(kind, at, at, content) {}
    ~RacePlant();
    RacePlant(const RacePlant &) = delete;
    RacePlant &operator=(const RacePlant &) = delete;

    // Whether the deed was done: a test whose deed never ran shows nothing.
    bool Done() const;
};

} // namespace zuvo::test
