/*
 * Runs an action once, when a chosen race point is reached on a chosen path. The hook is a plain
 * function, so the deed lives in a file-wide global that the constructor sets before hanging the
 * hook and the destructor clears after removing it.
 */
#include "tests/support/race_plant.h"

#include <unistd.h>
#include <utility>

namespace zuvo::test {

namespace {

struct Deed {
    std::string path;
    std::string point;
    std::function<void()> plant;
    bool done = false;
};

Deed gDeed;

void AtRacePoint(const char *point, const char *path)
{
    if (gDeed.done || gDeed.point != point || gDeed.path != path) {
        return;
    }
    // Marked before the call, so that a race point reached from within plant does not run it
    // again.
    gDeed.done = true;
    gDeed.plant();
}

} // namespace

RacePlant::RacePlant(std::string path, std::function<void()> plant, const char *point)
{
    gDeed = Deed{std::move(path), point, std::move(plant), false};
    zuvo::platform::RacePointHookSet(AtRacePoint);
}

RacePlant::RacePlant(Planted kind, const std::string &trigger, const std::string &at, const std::string &content)
    : RacePlant(trigger, [kind, at, content] {
          unlink(at.c_str());
          Plant(kind, at, content);
      })
{
}

RacePlant::~RacePlant()
{
    zuvo::platform::RacePointHookSet(nullptr);
    gDeed = Deed{};
}

bool RacePlant::Done() const
{
    return gDeed.done;
}

} // namespace zuvo::test
