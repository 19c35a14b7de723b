// The scheduled-tasks file: the listing of every task, the read of the first section by its id, the new id,
// and a save that rewrites one section of the file and removes another. The one reading of the file that the
// listing makes must give the names and pairs of the two readings it replaces; it aborts when not.
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "fuzz/fuzz_target.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvosched/sched_store.h"

namespace {

void CheckOneReading()
{
    using namespace zuvo::sched::store;
    StoreText store;
    const int once = ReadStore(kWorkingCopy, store);
    zuvo::core::UniqueMalloc<ZUVLSZLIST> names;
    const int count = SectionNames(names);
    Sections sections;
    if (once < 0 || count < 0 || ReadSections(kWorkingCopy, sections) < 0) {
        if ((once < 0) != (count < 0)) {
            std::abort();
        }
        return;
    }
    if (once != count || store.sections.size() != sections.size()) {
        std::abort();
    }
    for (int i = 0; i < count; ++i) {
        if (store.names[static_cast<size_t>(i)] != ZUVLCSzListGet(names.get(), i)) {
            std::abort();
        }
    }
    for (const auto &section : sections) {
        const auto &name = section.first;
        const auto &pairs = section.second;
        auto found = store.sections.find(name);
        if (found == store.sections.end()) {
            std::abort();
        }
        size_t i = 0;
        store.ForEachPair(found->second, [&](std::string_view key, std::string_view value) {
            if (i >= pairs.size() || key != pairs[i].first || value != pairs[i].second) {
                std::abort();
            }
            ++i;
        });
        if (i != pairs.size()) {
            std::abort();
        }
    }
}

} // namespace

int zuvo::fuzz::TaskStore(const uint8_t *data, size_t size)
{
    using namespace zuvo::sched::store;
    mkdir("/usr/zuvo", 0755);
    mkdir(kMasterDir, 0755);
    WriteInput(kWorkingCopy, data, size);
    WriteInput(kMaster, data, size);
    CheckOneReading();

    ZUVO_SCHED_TASK *list = nullptr;
    zuvoschedule_list(&list, nullptr);
    long first = list != nullptr ? list->id : 1;
    ZUVOSchedTaskListFree(&list);
    long id = 0;
    zuvoschedule_next_id(&id);

    ZUVO_SCHED_TASK *task = static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK)));
    if (zuvoschedule_get_by_id(first, task) == 1) {
        task->id = static_cast<int32_t>(id);
        zuvoschedule_save(id, task);
    }
    zuvoschedule_save(first, nullptr);
    std::free(task);
    return 0;
}
