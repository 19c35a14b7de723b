// String lists beside std::vector<std::string> doing the same work: pushes (amortised constant), sorted
// insertion (binary search plus moving the slots after it) and sorted lookups (logarithmic), in byte order
// and caselessly, on lists of 10, 1,000 and 100,000 items.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>
#include <strings.h>
#include <vector>

#include "zuvocore/szlist.h"
#include "zuvocore/unicode.h"

namespace {

// Compares the string list with a vector of strings by running the same operation on both.
// RandomStrings is seeded, so the two benchmarks of a pair get the same items, 8 to 24 mixed-case
// letters each, and BuildList turns such items into a sorted list. The push benchmarks build a
// container anew in each iteration, while insertion and lookup prepare a sorted one before the
// loop and time single operations on it.
std::vector<std::string> RandomStrings(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::string> out(n);
    for (auto &s : out) {
        s.resize(8 + rng() % 17);
        for (auto &c : s) {
            unsigned r = rng() % 52;
            // 0 to 25 give a to z and 26 to 51 give A to Z, so r = 27 becomes B.
            c = static_cast<char>(r < 26 ? 'a' + r : 'A' + r - 26);
        }
    }
    return out;
}

// Pushes in the given order and sorts once at the end. The sort type has to fit the lookup or
// insertion that follows, as a binary search needs the order it compares by. The caller frees the
// list.
ZUVLSZLIST *BuildList(const std::vector<std::string> &items, int sortType, int cb = 0)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(cb);
    for (const auto &s : items)
        ZUVLCSzListPush(&pList, s.c_str());
    ZUVLCSzListSort(pList, sortType);
    return pList;
}

int64_t ItemCount(const benchmark::State &state)
{
    return state.range(0);
}

void BM_SzListPush(benchmark::State &state)
{
    auto items = RandomStrings(static_cast<size_t>(ItemCount(state)), 1);
    for (auto _ : state) {
        ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
        for (const auto &s : items)
            ZUVLCSzListPush(&pList, s.c_str());
        benchmark::DoNotOptimize(pList);
        ZUVLCSzListFree(pList);
    }
    state.SetItemsProcessed(state.iterations() * ItemCount(state));
}

void BM_VectorPush(benchmark::State &state)
{
    auto items = RandomStrings(static_cast<size_t>(ItemCount(state)), 1);
    for (auto _ : state) {
        std::vector<std::string> v;
        for (const auto &s : items)
            v.emplace_back(s);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * ItemCount(state));
}

// One insertion into a sorted list of N items (and the removal that keeps it at N). Removal gives back no
// string bytes, so the list is reset from a saved copy, outside the timing, when its free room runs low.
void BM_SzListSortedInsert(benchmark::State &state)
{
    auto items = RandomStrings(static_cast<size_t>(ItemCount(state)), 2);
    auto extra = RandomStrings(1024, 3);
    ZUVLSZLIST *pSaved = BuildList(items, ZUVLC_SZLIST_SORT_STRCMP);
    // Expanded before the copy is taken, so that a reset brings back the free room as well.
    pSaved = ZUVLCSzListExpand(pSaved);
    std::vector<char> saved(reinterpret_cast<char *>(pSaved), reinterpret_cast<char *>(pSaved) + pSaved->cbSize);
    size_t i = 0;
    for (auto _ : state) {
        int idx = ZUVLCSzListInsert(&pSaved, 0, extra[i++ % extra.size()].c_str());
        ZUVLCSzListRemove(pSaved, idx);
        // An insertion uses up at most 25 bytes of string, 24 letters and the terminator, so the
        // reset comes well before the room is gone. The copy holds the whole block, header fields
        // such as cbFree included, so one memcpy restores items and room together.
        if (pSaved->cbFree < 256) {
            state.PauseTiming();
            std::memcpy(pSaved, saved.data(), saved.size());
            state.ResumeTiming();
        }
    }
    ZUVLCSzListFree(pSaved);
}

void BM_VectorSortedInsert(benchmark::State &state)
{
    auto v = RandomStrings(static_cast<size_t>(ItemCount(state)), 2);
    auto extra = RandomStrings(1024, 3);
    std::sort(v.begin(), v.end());
    size_t i = 0;
    for (auto _ : state) {
        const std::string &s = extra[i++ % extra.size()];
        // The iterator returned by insert holds even if the vector had to reallocate; the one from
        // lower_bound would not. Erasing keeps the capacity, so later insertions only shift items.
        auto at = v.insert(std::lower_bound(v.begin(), v.end(), s), s);
        v.erase(at);
    }
}

void BM_SzListFind(benchmark::State &state)
{
    auto items = RandomStrings(static_cast<size_t>(ItemCount(state)), 4);
    ZUVLSZLIST *pList = BuildList(items, ZUVLC_SZLIST_SORT_STRCMP);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZUVLCSzListFind(pList, items[i++ % items.size()].c_str()));
    ZUVLCSzListFree(pList);
}

void BM_VectorFind(benchmark::State &state)
{
    auto items = RandomStrings(static_cast<size_t>(ItemCount(state)), 4);
    // Sorted as a copy: items keeps its random order, so successive searches jump about instead of
    // walking along the vector.
    auto v = items;
    std::sort(v.begin(), v.end());
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::lower_bound(v.begin(), v.end(), items[i++ % items.size()]));
}

// Changes ASCII letters only, which is all RandomStrings makes. Taking items by value leaves the
// caller's strings as they were.
std::vector<std::string> UpperCased(std::vector<std::string> items)
{
    for (auto &s : items)
        for (auto &c : s)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return items;
}

void BM_SzListCaseFind(benchmark::State &state)
{
    auto items = RandomStrings(static_cast<size_t>(ItemCount(state)), 5);
    ZUVLSZLIST *pList = BuildList(items, ZUVLC_SZLIST_SORT_CASELESS);
    // The keys may differ in case from the stored strings yet equal them under the caseless order,
    // so each search has a match.
    auto keys = UpperCased(items);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZUVLCSzListCaseFind(pList, keys[i++ % keys.size()].c_str()));
    ZUVLCSzListFree(pList);
}

// The reference orders with the same Unicode comparison, so both sides do the same number of comparisons of
// the same cost; only the container differs.
void BM_VectorCaseFind(benchmark::State &state)
{
    auto items = RandomStrings(static_cast<size_t>(ItemCount(state)), 5);
    auto less = [](const std::string &a, const std::string &b) {
        return ZUVLCUnicodeUTF8StrCaseCmp(a.c_str(), b.c_str()) < 0;
    };
    auto v = items;
    // The search below must use this same less, since lower_bound relies on the order the items
    // were sorted by.
    std::sort(v.begin(), v.end(), less);
    auto keys = UpperCased(items);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::lower_bound(v.begin(), v.end(), keys[i++ % keys.size()], less));
}

}  // namespace

BENCHMARK(BM_SzListPush)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_VectorPush)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SzListSortedInsert)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_VectorSortedInsert)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SzListFind)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_VectorFind)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SzListCaseFind)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_VectorCaseFind)->Arg(10)->Arg(1000)->Arg(100000);
