// A load and a save of one task in a store of 3,000 tasks, each beside its floor; the save also in a store of
// 30,000. A load reads its section:
// its floor is a plain parse of the same file (read once with getline, split into sections and their keys).
// A save reads the stored task, lists the store twice (the new content, the crontab lines) and replaces both
// files and the crontab, each through a synced private file renamed over it: its fair floor does that least
// work, the parse, the changed value, the text written out and the three files replaced with fsync and
// rename; the parse alone is printed beside it as "parse_floor". The store lives at its fixed paths, so
// tools/bench.sh runs these inside a sandbox appliance.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/floor_ratio.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvosched/sched_convert.h"
#include "zuvosched/sched_store.h"
#include "zuvosched/sched_task.h"

namespace {

constexpr int kTasks = 3000;
int gTasks = 0; // the size of the store as made
constexpr char kCopy[] = "/tmp/scheduled_tasks";
constexpr char kMaster[] = "/usr/zuvo/etc/scheduled_tasks";

// The same content as master and working copy: tasks 1 to n as the store writes them.
void MakeStore(int n = kTasks)
{
    if (gTasks == n) {
        return;
    }
    gTasks = n;
    mkdir("/usr/zuvo/etc", 0755);
    FILE *crontab = std::fopen("/etc/crontab", "w");
    std::fputs("SHELL=/bin/sh\n", crontab);
    std::fclose(crontab);
    ZUVO_SCHED_TASK *task = static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK)));
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
    char *text = nullptr;
    size_t cbText = 0;
    FILE *mem = open_memstream(&text, &cbText);
    std::fputs("\n", mem);
    for (int id = 1; id <= n; ++id) {
        task->id = id;
        task->state = id % 3 == 0 ? 0 : 1;
        task->type = 1 + id % 2;
        task->runHour = static_cast<unsigned>(id % 24);
        task->runMin = static_cast<unsigned>(id % 60);
        std::snprintf(task->szWeek, sizeof task->szWeek, "0110011");
        std::snprintf(task->szName, sizeof task->szName, "Backup task %d", id);
        std::snprintf(task->szApp, sizeof task->szApp, "ZUVO.App.Backup");
        std::snprintf(task->szAppName, sizeof task->szAppName, "#backup:title#");
        std::snprintf(task->szAction, sizeof task->szAction, "#backup:run#");
        std::snprintf(task->szCmd, sizeof task->szCmd, "/usr/zuvo/bin/backup -a \"task %d\"", id);
        if (ZUVOSchedTaskToHash(&hash, task) != 0 ||
            ZUVLCSzHash2File(mem, std::to_string(id).c_str(), hash, nullptr) != 0) {
            std::abort();
        }
    }
    std::fclose(mem);
    for (const char *path : {kCopy, kMaster}) {
        FILE *fp = std::fopen(path, "w");
        if (fp == nullptr || std::fwrite(text, 1, cbText, fp) != cbText || std::fclose(fp) != 0) {
            std::abort();
        }
    }
    std::free(text);
    ZUVLCSzHashFree(hash);
    std::free(task);
}

// The floor: the file read once and split into sections of key=value pairs; the value of key in section.
std::string PlainParse(const char *section, const char *key)
{
    std::map<std::string, std::map<std::string, std::string>, std::less<>> sections;
    FILE *fp = std::fopen(kCopy, "r");
    char *buf = nullptr;
    size_t cb = 0;
    ssize_t n;
    std::map<std::string, std::string> *current = nullptr;
    while ((n = getline(&buf, &cb, fp)) >= 0) {
        std::string_view line(buf, static_cast<size_t>(n));
        if (!line.empty() && line.back() == '\n') {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            current = &sections[std::string(line.substr(1, line.size() - 2))];
        } else if (size_t eq = line.find('='); current != nullptr && eq != std::string_view::npos) {
            (*current)[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
        }
    }
    std::free(buf);
    std::fclose(fp);
    auto s = sections.find(section);
    return s != sections.end() && s->second.count(key) ? s->second[key] : "";
}

// Replaces path with text the way a rewrite that survives a crash must: a file beside it, synced, renamed.
bool Replace(const std::string &path, const std::string &text)
{
    const std::string tmp = path + ".floor";
    FILE *fp = std::fopen(tmp.c_str(), "w");
    if (fp == nullptr) {
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), fp) == text.size() && std::fflush(fp) == 0 &&
              fsync(fileno(fp)) == 0;
    ok = std::fclose(fp) == 0 && ok;
    return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string ReadAll(const char *path)
{
    std::string text;
    FILE *fp = std::fopen(path, "r");
    if (fp == nullptr) {
        return text;
    }
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) {
        text.append(buf, n);
    }
    std::fclose(fp);
    return text;
}

// The save's least work: the store parsed, one value changed, the text made again, master and working copy
// replaced, and the crontab read and replaced.
std::string SaveFloor()
{
    std::map<std::string, std::map<std::string, std::string>> sections;
    {
        std::map<std::string, std::string> *current = nullptr;
        std::string text = ReadAll(kCopy);
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            std::string_view line(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
            at = end == std::string::npos ? text.size() : end + 1;
            if (!line.empty() && line.front() == '[' && line.back() == ']') {
                current = &sections[std::string(line.substr(1, line.size() - 2))];
            } else if (size_t eq = line.find('='); current != nullptr && eq != std::string_view::npos) {
                (*current)[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
            }
        }
    }
    auto &task = sections[std::to_string(gTasks / 2)];
    task["run min"] = std::to_string((std::atoi(task["run min"].c_str()) + 1) % 60);
    std::string out = "\n";
    for (const auto &[name, pairs] : sections) {
        out += "[" + name + "]\n";
        for (const auto &[key, value] : pairs) {
            out += key + "=" + value + "\n";
        }
    }
    bool ok = Replace(kMaster, out) && Replace(kCopy, out) && Replace("/etc/crontab", ReadAll("/etc/crontab"));
    return ok ? task["id"] : std::string("failed");
}

void BM_TaskStoreLoad(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    MakeStore();
    ZUVO_SCHED_TASK *task = static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK)));
    zuvo::bench::RunBesideFloor(
        state,
        [&] {
            task->backend = -2;
            return ZUVOSchedTaskLoad(kTasks, task) == 0 ? std::to_string(task->runHour) : std::string("failed");
        },
        [] { return PlainParse("3000", "run hour"); });
    std::free(task);
}

void BM_TaskStoreSave(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    MakeStore(static_cast<int>(state.range(0)));
    const std::string id = std::to_string(gTasks / 2);
    ZUVO_SCHED_TASK *task = static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK)));
    task->backend = -2;
    if (ZUVOSchedTaskLoad(gTasks / 2, task) != 0) {
        std::abort();
    }
    zuvo::bench::RunBesideFloor(
        state,
        [&] {
            task->runMin = (task->runMin + 1) % 60;
            return ZUVOSchedTaskSave(task) == 0 ? id : std::string("failed");
        },
        SaveFloor, "parse_floor", [&] { return PlainParse(id.c_str(), "id"); });
    state.counters["tasks"] = gTasks;
    std::free(task);
}

} // namespace

BENCHMARK(BM_TaskStoreLoad)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskStoreSave)->Arg(kTasks)->Arg(10 * kTasks)->UseManualTime()->Unit(benchmark::kMillisecond);
