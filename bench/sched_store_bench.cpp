// A load and a save of one task in a store of 3,000 tasks, each beside its floor; the save also in a store of
// 30,000. A load reads its section:
// its floor is a plain parse of the same file (read once with getline, split into sections and their keys).
// A save replaces the task's section in both files and brings the crontab in line, each file through a synced
// private file renamed over it: its fair floor does that work and stops there: the store read once, the
// value set in place in the text, master and working copy replaced with fsync and rename, every task's pairs
// converted and a crontab line made for each enabled task, the crontab read and replaced. The earlier floor
// (the store parsed into a map of maps and written out again) is printed as "old_floor", its parse alone as
// "parse_floor". The store lives at its fixed paths, so tools/bench.sh runs these inside a sandbox appliance.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    bool ok =
        std::fwrite(text.data(), 1, text.size(), fp) == text.size() && std::fflush(fp) == 0 && fsync(fileno(fp)) == 0;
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

// The number in a pair's value, as a task's numeric fields are converted.
unsigned long Number(std::string_view value)
{
    unsigned long n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    return n;
}

// The fields of a task that its crontab line needs, and room for its texts, filled from its pairs.
struct FloorTask {
    long id = 0;
    bool enabled = false;
    bool weekly = false;
    unsigned long hour = 0;
    unsigned long minute = 0;
    char week[8] = {};
    char texts[4096];
    size_t used = 0;

    void Take(std::string_view key, std::string_view value)
    {
        if (key == "id") {
            id = static_cast<long>(Number(value));
        } else if (key == "state") {
            enabled = value == "enabled";
        } else if (key == "type") {
            weekly = value == "weekly";
        } else if (key == "run hour") {
            hour = Number(value);
        } else if (key == "run min") {
            minute = Number(value);
        } else if (key == "week") {
            value.copy(week, sizeof week - 1);
        } else if (used + value.size() < sizeof texts) {
            // Every other pair is a number or a text of the record: copied once into it.
            value.copy(texts + used, value.size());
            used += value.size();
        }
    }
};

// The crontab line of an enabled task.
void AppendCronLine(const FloorTask &t, std::string &out)
{
    if (!t.enabled) {
        return;
    }
    char days[16] = "*";
    if (t.weekly) {
        size_t n = 0;
        for (int d = 0; d < 7; ++d) {
            if (t.week[d] != '0') {
                n += static_cast<size_t>(std::snprintf(days + n, sizeof days - n, n == 0 ? "%d" : ",%d", d));
            }
        }
    }
    char line[256];
    const int n = std::snprintf(line, sizeof line, "%lu\t%lu\t*\t*\t%s\troot\t/tmp/zuvoschedtask --run id=%ld\n",
                                t.minute, t.hour, days, t.id);
    out.append(line, static_cast<size_t>(n));
}

// The save's fair floor (see the top of the file).
std::string FairSaveFloor()
{
    std::string text = ReadAll(kCopy);
    char header[32];
    std::snprintf(header, sizeof header, "\n[%d]\n", gTasks / 2);
    const size_t section = text.find(header);
    const size_t at = section == std::string::npos ? section : text.find("\nrun min=", section + 1);
    if (at == std::string::npos) {
        return "failed";
    }
    const size_t from = at + 9;
    const size_t to = text.find('\n', from);
    char minute[8];
    const int n = std::snprintf(minute, sizeof minute, "%lu", (Number(std::string_view(text).substr(from)) + 1) % 60);
    const size_t width = static_cast<size_t>(n);
    if (width == to - from) {
        std::memcpy(text.data() + from, minute, width);
    } else {
        // Rarely (9 to 10, 59 to 0): the rest of the text moves by a byte.
        std::string moved;
        moved.reserve(text.size() + 1);
        moved.append(text.data(), from).append(minute, width).append(text.data() + to, text.size() - to);
        text.swap(moved);
    }
    if (!Replace(kMaster, text) || !Replace(kCopy, text)) {
        return "failed";
    }
    std::string crontab;
    {
        const std::string old = ReadAll("/etc/crontab");
        for (size_t pos = 0; pos < old.size();) {
            size_t end = old.find('\n', pos);
            end = end == std::string::npos ? old.size() : end + 1;
            const std::string_view line(old.data() + pos, end - pos);
            if (line.find("/tmp/zuvoschedtask") == std::string_view::npos) {
                crontab.append(line);
            }
            pos = end;
        }
    }
    FloorTask task;
    bool inTask = false;
    const std::string_view all(text);
    for (size_t pos = 0; pos < all.size();) {
        size_t end = all.find('\n', pos);
        end = end == std::string_view::npos ? all.size() : end;
        const std::string_view line = all.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.front() == '[') {
            if (inTask) {
                AppendCronLine(task, crontab);
            }
            task = FloorTask{};
            inTask = true;
        } else if (size_t eq = line.find('='); inTask && eq != std::string_view::npos) {
            task.Take(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    if (inTask) {
        AppendCronLine(task, crontab);
    }
    return Replace("/etc/crontab", crontab) ? std::to_string(gTasks / 2) : std::string("failed");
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
    zuvo::bench::RunBesideFloors(
        state,
        [&] {
            task->runMin = (task->runMin + 1) % 60;
            return ZUVOSchedTaskSave(task) == 0 ? id : std::string("failed");
        },
        FairSaveFloor, zuvo::bench::OtherFloor{"old_floor", SaveFloor},
        zuvo::bench::OtherFloor{"parse_floor", [&] { return PlainParse(id.c_str(), "id"); }});
    state.counters["tasks"] = gTasks;
    std::free(task);
}

} // namespace

BENCHMARK(BM_TaskStoreLoad)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskStoreSave)->Arg(kTasks)->Arg(10 * kTasks)->UseManualTime()->Unit(benchmark::kMillisecond);
