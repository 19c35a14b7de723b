/*
 * Tests a list of strings kept in one block: a 24-byte header, then 4-byte slots growing upward,
 * and the strings filling the block downward from its end. Calls that may need room take the
 * address of the caller's pointer, because growth replaces the block. Shared helpers build a list,
 * copy its items out and check the space accounting. The single operations come first, then a
 * random run against a vector model, and last the And and Or operations over unsorted, strcmp and
 * caseless lists.
 */
#include <climits>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"

namespace {

using Items = std::vector<std::string>;

struct ListDeleter {
    void operator()(ZUVLSZLIST *p) const { ZUVLCSzListFree(p); }
};

// Copies the items so that they can be compared after the block has changed or gone. A vacant slot
// comes out as an empty string, just like a stored one.
Items ItemsOf(const ZUVLSZLIST *pList)
{
    Items out;
    for (int i = 0; i < pList->nItem; ++i)
        out.emplace_back(ZUVLCSzListGet(pList, i));
    return out;
}

// The accounting every operation must keep: what is free is what the header, the slots and the strings leave.
void ExpectConsistent(const ZUVLSZLIST *pList)
{
    // An ASSERT here ends only this helper. A caller that must stop on failure wraps the call in
    // ASSERT_NO_FATAL_FAILURE, as the model test does.
    ASSERT_GE(pList->cbFree, 0);
    // For example, a 512-byte list with only "x" at index 3 has its strings starting at 510 and
    // uses 4 slots, which leaves 510 - 24 - 16 = 470 bytes.
    EXPECT_EQ(pList->cbFree, static_cast<int>(pList->offStrTop) - 24 - 4 * pList->nItem);
    // The last byte of the block must stay zero: vacant slots point at it, so reading one gives an
    // empty string.
    EXPECT_EQ(pList->offEmpty, static_cast<uint32_t>(pList->cbSize - 1));
    EXPECT_EQ(reinterpret_cast<const char *>(pList)[pList->cbSize - 1], '\0');
    for (int i = 0; i < pList->nItem; ++i) {
        uint32_t off = pList->aoffSlot[i];
        ASSERT_GE(off, pList->offStrTop) << "slot " << i;
        ASSERT_LT(off, static_cast<uint32_t>(pList->cbSize)) << "slot " << i;
        ASSERT_LE(off + std::strlen(reinterpret_cast<const char *>(pList) + off), pList->offEmpty) << "slot " << i;
    }
}

// Sets the sort type while the list is still empty, so that each push finds its sorted place; with
// type 0 the items keep the given order. The caller frees the result.
ZUVLSZLIST *MakeList(const Items &items, int sortType)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
    ZUVLCSzListSort(pList, sortType);
    for (const auto &s : items)
        EXPECT_GE(ZUVLCSzListPush(&pList, s.c_str()), 0);
    return pList;
}

}  // namespace

TEST(SzListAlloc, GivesAtLeast512BytesWithTheHeaderAccounted)
{
    const struct {
        int cb;
        int size;
    } cases[] = {{0, 512}, {-7, 512}, {INT_MIN, 512}, {100, 512}, {512, 512}, {1000, 1000}};
    for (const auto &c : cases) {
        std::unique_ptr<ZUVLSZLIST, ListDeleter> list(ZUVLCSzListAlloc(c.cb));
        ASSERT_NE(list, nullptr) << c.cb;
        EXPECT_EQ(list->cbSize, c.size) << c.cb;
        EXPECT_EQ(list->cbFree, c.size - 24) << c.cb;
        EXPECT_EQ(list->nItem, 0);
        EXPECT_EQ(list->sortType, 0);
        EXPECT_EQ(list->offStrTop, static_cast<uint32_t>(c.size));
        ExpectConsistent(list.get());
    }
}

TEST(SzListPush, LongStringDoublesTheBlockOnceAndReplacesTheCallersPointer)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
    ZUVLSZLIST *before = pList;
    ASSERT_EQ(ZUVLCSzListPush(&pList, "first"), 0);
    std::string big(600, 'x');
    ASSERT_EQ(ZUVLCSzListPush(&pList, big.c_str()), 1);
    EXPECT_NE(pList, before);
    // The strings take 6 and 601 bytes, the slots 8 and the header 24, which is 639 in all. One
    // doubling from 512 is enough and leaves 385 bytes free.
    EXPECT_EQ(pList->cbSize, 1024);
    EXPECT_EQ(pList->cbFree, 1024 - 24 - 8 - 6 - 601);
    EXPECT_EQ(ItemsOf(pList), (Items{"first", big}));
    ExpectConsistent(pList);
    ZUVLCSzListFree(pList);
}

TEST(SzListPush, StringTakenFromTheSameListSurvivesGrowth)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
    std::string big(300, 'y');
    ASSERT_EQ(ZUVLCSzListPush(&pList, big.c_str()), 0);
    // The first push leaves 488 - 4 - 301 = 183 bytes, too few for a second copy and its slot,
    // which need 305. The source lies in the block being replaced, so it must be copied before
    // that memory is given up.
    ASSERT_EQ(ZUVLCSzListPush(&pList, ZUVLCSzListGet(pList, 0)), 1);
    EXPECT_EQ(pList->cbSize, 1024);
    ASSERT_EQ(ZUVLCSzListSet(&pList, 0, (big + big).c_str()), 0);
    ASSERT_EQ(ZUVLCSzListSet(&pList, 1, ZUVLCSzListGet(pList, 0)), 1);
    EXPECT_EQ(ItemsOf(pList), (Items{big + big, big + big}));
    ExpectConsistent(pList);
    ZUVLCSzListFree(pList);
}

TEST(SzListInsert, PastTheEndFillsTheGapWithVacantSlotsThatLookupsSkip)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
    // Slots 0 to 2 become vacant. They use no string bytes, but each costs its 4-byte slot, so the
    // 488 free bytes fall by 16 for four slots and by 2 for "x".
    ASSERT_EQ(ZUVLCSzListInsert(&pList, 3, "x"), 3);
    EXPECT_EQ(pList->nItem, 4);
    EXPECT_EQ(pList->cbFree, 488 - 2 - 16);
    EXPECT_EQ(ItemsOf(pList), (Items{"", "", "", "x"}));
    // A vacant slot reads as "" but does not count as an item, so a search for "" misses it.
    EXPECT_EQ(ZUVLCSzListFind(pList, ""), -1);
    EXPECT_EQ(ZUVLCSzListCaseFind(pList, ""), -1);
    EXPECT_EQ(ZUVLCSzListFind(pList, "x"), 3);
    ExpectConsistent(pList);

    // A vacant slot survives growth as a vacant slot, and compaction squeezes it out.
    ZUVLSZLIST *pBig = ZUVLCSzListExpand(pList);
    ASSERT_NE(pBig, nullptr);
    EXPECT_EQ(pBig->cbSize, 1024);
    EXPECT_EQ(pBig->cbFree, 1024 - 24 - 16 - 2);
    // offEmpty moves with the end of the block, so vacant slots must be pointed at the new last
    // byte, 1023. Their old offset of 511 would land in ordinary space.
    EXPECT_EQ(pBig->aoffSlot[0], pBig->offEmpty);
    EXPECT_EQ(ItemsOf(pBig), (Items{"", "", "", "x"}));
    ExpectConsistent(pBig);
    ZUVLCSzListSort(pBig, ZUVLC_SZLIST_SORT_STRCMP);
    EXPECT_EQ(ItemsOf(pBig), (Items{"x"}));
    // Sorting drops the three vacant slots and gives back their 12 bytes, so free space goes from
    // 982 to 994.
    EXPECT_EQ(pBig->cbFree, 1024 - 24 - 4 - 2);
    ZUVLCSzListFree(pBig);
}

TEST(SzListInsert, HugeIndexIsRefusedWithoutTouchingTheList)
{
    ZUVLSZLIST *pList = MakeList({"a", "b"}, 0);
    ZUVLSZLIST *before = pList;
    const struct {
        int idx;
        int code;
    } cases[] = {
        {INT_MAX, ZUVLC_ERR_BAD_PARAMETER},      // the room would not even fit in an int
        {INT_MAX / 4, ZUVLC_ERR_BAD_PARAMETER},  // 4 x idx wraps in int arithmetic
        {-1, ZUVLC_ERR_BAD_PARAMETER},
        {400000000, ZUVLC_ERR_OUT_OF_MEMORY},  // would need a block larger than any int size
    };
    // 400000000 slots take 1.6e9 bytes, which still fits in an int, but doubling from 512 goes
    // from 2^30 straight to 2^31, which does not. Whatever the cause, the pointer, size and items
    // must be as before, so that a caller can go on using the list.
    for (const auto &c : cases) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLCSzListInsert(&pList, c.idx, "z"), -1) << c.idx;
        EXPECT_EQ(ZUVLCErrGet(), c.code) << c.idx;
        EXPECT_EQ(pList, before);
        EXPECT_EQ(pList->cbSize, 512);
        EXPECT_EQ(ItemsOf(pList), (Items{"a", "b"}));
        ExpectConsistent(pList);
    }
    ZUVLCSzListFree(pList);
}

TEST(SzListInsert, RefusesNullArguments)
{
    ZUVLSZLIST *pList = nullptr;
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCSzListInsert(nullptr, 0, "a"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCSzListPush(&pList, "a"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    pList = ZUVLCSzListAlloc(0);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCSzListUnshift(&pList, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    ZUVLCSzListFree(pList);
}

TEST(SzListSorted, InsertIgnoresTheIndexAndPutsADuplicateBeforeTheOldCopy)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
    ZUVLCSzListSort(pList, ZUVLC_SZLIST_SORT_STRCMP);
    EXPECT_EQ(ZUVLCSzListPush(&pList, "b"), 0);
    EXPECT_EQ(ZUVLCSzListPush(&pList, "a"), 0);
    EXPECT_EQ(ZUVLCSzListInsert(&pList, 0, "c"), 2);
    EXPECT_EQ(ItemsOf(pList), (Items{"a", "b", "c"}));
    // Inserting moves slots, not strings: oldB keeps its address and only goes from index 1 to 2.
    // This holds as long as the block does not grow.
    char *oldB = ZUVLCSzListGet(pList, 1);
    EXPECT_EQ(ZUVLCSzListPush(&pList, "b"), 1);
    EXPECT_EQ(ItemsOf(pList), (Items{"a", "b", "b", "c"}));
    EXPECT_NE(ZUVLCSzListGet(pList, 1), oldB);
    EXPECT_EQ(ZUVLCSzListGet(pList, 2), oldB);
    EXPECT_EQ(ZUVLCSzListFind(pList, "c"), 3);
    EXPECT_EQ(ZUVLCSzListFind(pList, "bb"), -1);
    ZUVLCSzListFree(pList);
}

TEST(SzListSorted, CaselessListOrdersAndFindsByTheUnicodeComparison)
{
    // Plain byte order would put "Straße" and "Zebra" before "apple", and "Öl" last. The
    // comparison also folds ß to ss, which is how "STRASSE" finds "Straße".
    ZUVLSZLIST *pList = MakeList({"Straße", "apple", "Zebra", "Öl", "banana"}, ZUVLC_SZLIST_SORT_CASELESS);
    EXPECT_EQ(ItemsOf(pList), (Items{"apple", "banana", "Öl", "Straße", "Zebra"}));
    EXPECT_EQ(ZUVLCSzListCaseFind(pList, "STRASSE"), 3);
    EXPECT_EQ(ZUVLCSzListCaseFind(pList, "öL"), 2);
    EXPECT_EQ(ZUVLCSzListCaseFind(pList, "cherry"), -1);
    // Text that is not UTF-8 makes the comparison fail; the search ends as not found, and an insert still
    // lands somewhere without breaking the list.
    EXPECT_EQ(ZUVLCSzListCaseFind(pList, "\xff"), -1);
    EXPECT_GE(ZUVLCSzListPush(&pList, "\xff"), 0);
    EXPECT_EQ(pList->nItem, 6);
    ExpectConsistent(pList);
    ZUVLCSzListFree(pList);
}

TEST(SzListSorted, FindAndCaseFindRefuseTheOtherSortType)
{
    ZUVLSZLIST *pCaseless = MakeList({"a"}, ZUVLC_SZLIST_SORT_CASELESS);
    ZUVLSZLIST *pStrcmp = MakeList({"a"}, ZUVLC_SZLIST_SORT_STRCMP);
    // The refusal returns -1 just as a plain miss does, so the error code is checked too and is
    // reset before each call.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCSzListFind(pCaseless, "a"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCSzListCaseFind(pStrcmp, "a"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVLCSzListFind(pStrcmp, "a"), 0);
    EXPECT_EQ(ZUVLCSzListCaseFind(pCaseless, "A"), 0);
    ZUVLCSzListFree(pCaseless);
    ZUVLCSzListFree(pStrcmp);
}

TEST(SzListSort, SortsOnlyAnUnsortedListAndOtherwiseJustRelabels)
{
    ZUVLSZLIST *pList = MakeList({"b", "C", "a"}, 0);
    ZUVLCSzListSort(pList, ZUVLC_SZLIST_SORT_STRCMP);
    EXPECT_EQ(ItemsOf(pList), (Items{"C", "a", "b"}));
    // From one sorted type to another only the label changes: "C" stays ahead of "a", which is not
    // caseless order. To reorder the items, set type 0 first, as the lines below do.
    ZUVLCSzListSort(pList, ZUVLC_SZLIST_SORT_CASELESS);
    EXPECT_EQ(pList->sortType, ZUVLC_SZLIST_SORT_CASELESS);
    EXPECT_EQ(ItemsOf(pList), (Items{"C", "a", "b"}));
    ZUVLCSzListSort(pList, 0);
    EXPECT_EQ(ZUVLCSzListPush(&pList, "A"), 3);
    ZUVLCSzListSort(pList, ZUVLC_SZLIST_SORT_CASELESS);
    // Only the last place is checked, because "a" and "A" compare equal and their order is not
    // settled here.
    EXPECT_EQ(ItemsOf(pList)[3], "C");
    ZUVLCSzListSort(nullptr, 1);
    ZUVLCSzListFree(pList);
}

TEST(SzListSet, ReplacesInPlaceOrBelowTheStringsAndResortsASortedList)
{
    ZUVLSZLIST *pList = MakeList({"alpha", "beta"}, 0);
    int cbFree = pList->cbFree;
    char *old = ZUVLCSzListGet(pList, 0);
    // "ab" is written over "alpha" where it lies, and the three spare bytes are not counted as
    // free.
    EXPECT_EQ(ZUVLCSzListSet(&pList, 0, "ab"), 0);
    EXPECT_EQ(ZUVLCSzListGet(pList, 0), old);
    EXPECT_EQ(pList->cbFree, cbFree);
    EXPECT_EQ(ZUVLCSzListSet(&pList, 1, "gamma-delta"), 1);
    // 11 characters and a terminator do not fit over "beta", so 12 new bytes are taken below the
    // existing strings. The 5 old bytes are not given back.
    EXPECT_EQ(pList->cbFree, cbFree - 12);
    EXPECT_EQ(ItemsOf(pList), (Items{"ab", "gamma-delta"}));
    ZUVLCErrSet(0);
    // Set only replaces: index 2, just past the end, is refused, whereas Insert would append
    // there.
    EXPECT_EQ(ZUVLCSzListSet(&pList, 2, "x"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    ZUVLCSzListFree(pList);

    // A string longer than the block can hold: the block grows, then the list is sorted again.
    pList = MakeList({"b", "d", "f"}, ZUVLC_SZLIST_SORT_STRCMP);
    std::string big = "e" + std::string(700, 'x');
    // The return value is the index after sorting, not the one passed in. Slot 0 held "b", but the
    // new string starts with "e" and ends up at 1, between "d" and "f".
    EXPECT_EQ(ZUVLCSzListSet(&pList, 0, big.c_str()), 1);
    EXPECT_EQ(pList->cbSize, 1024);
    EXPECT_EQ(ItemsOf(pList), (Items{"d", big, "f"}));
    ExpectConsistent(pList);
    ZUVLCSzListFree(pList);

    pList = MakeList({"b", "D", "f"}, ZUVLC_SZLIST_SORT_CASELESS);
    EXPECT_EQ(ZUVLCSzListSet(&pList, 2, "C"), 1);
    EXPECT_EQ(ItemsOf(pList), (Items{"b", "C", "D"}));
    ZUVLCSzListFree(pList);
}

TEST(SzListRemove, GivesBackTheSlotAndReturnsTheString)
{
    ZUVLSZLIST *pList = MakeList({"a", "b", "c", "d"}, 0);
    int cbFree = pList->cbFree;
    EXPECT_STREQ(ZUVLCSzListRemove(pList, 1), "b");
    // Only the 4-byte slot is given back. The string's bytes stay in the block, which is why the
    // returned pointer can still be read, though it cannot outlive the block.
    EXPECT_EQ(pList->cbFree, cbFree + 4);
    EXPECT_STREQ(ZUVLCSzListPop(pList), "d");
    EXPECT_STREQ(ZUVLCSzListShift(pList), "a");
    EXPECT_EQ(ItemsOf(pList), (Items{"c"}));
    for (int idx : {-1, 1}) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLCSzListRemove(pList, idx), nullptr);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    }
    EXPECT_STREQ(ZUVLCSzListPop(pList), "c");
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCSzListPop(pList), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVLCSzListShift(nullptr), nullptr);
    EXPECT_EQ(ZUVLCSzListGet(pList, 0), nullptr);
    ExpectConsistent(pList);

    ZUVLCSzListSort(pList, ZUVLC_SZLIST_SORT_STRCMP);
    ASSERT_EQ(ZUVLCSzListPush(&pList, "x"), 0);
    // Emptying in one go also resets the string area, which single removals do not, so cbFree is
    // 488 again. The sort type is kept and the same pointer comes back.
    EXPECT_EQ(ZUVLCSzListRemoveAll(pList), pList);
    EXPECT_EQ(pList->nItem, 0);
    EXPECT_EQ(pList->cbFree, 488);
    EXPECT_EQ(pList->sortType, ZUVLC_SZLIST_SORT_STRCMP);
    EXPECT_EQ(ZUVLCSzListRemoveAll(nullptr), nullptr);
    ZUVLCSzListFree(pList);
}

TEST(SzListJoin, JoinsIntoTheGrowableBufferAndReturnsTheSizeNeeded)
{
    ZUVLSZLIST *pList = MakeList({"a", "b", "c"}, 0);
    int cbBuf = 2;
    char *buf = static_cast<char *>(std::malloc(2));
    // The text needs 8 bytes, but the size is counted with a separator after each item: 3 x (1 +
    // 2) + 1 = 10. The 2-byte buffer has to grow, so buf must be heap memory, and the caller frees
    // whatever it points to afterwards.
    EXPECT_EQ(ZUVLCSzListJoin(pList, ", ", &buf, &cbBuf), 10);
    EXPECT_STREQ(buf, "a, b, c");
    EXPECT_EQ(cbBuf, 10);
    // A buffer that is large enough stays.
    char *same = buf;
    EXPECT_EQ(ZUVLCSzListJoin(pList, "", &buf, &cbBuf), 4);
    EXPECT_EQ(buf, same);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(cbBuf, 10);

    ZUVLSZLIST *pEmpty = ZUVLCSzListAlloc(0);
    std::strcpy(buf, "keep");
    // An empty list returns 0 and does not touch the buffer, so the old text remains.
    EXPECT_EQ(ZUVLCSzListJoin(pEmpty, ",", &buf, &cbBuf), 0);
    EXPECT_STREQ(buf, "keep");

    zuvo::test::ClearSyslog();
    char *none = nullptr;
    int negative = -1;
    EXPECT_EQ(ZUVLCSzListJoin(pList, ",", &none, &cbBuf), -1);
    EXPECT_EQ(ZUVLCSzListJoin(pList, nullptr, &buf, &cbBuf), -1);
    EXPECT_EQ(ZUVLCSzListJoin(pList, ",", &buf, &negative), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    auto lines = zuvo::test::SyslogTexts();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(" Parameter error"), std::string::npos) << lines[0];
    std::free(buf);
    ZUVLCSzListFree(pList);
    ZUVLCSzListFree(pEmpty);
}

TEST(SzListBlock, IsPositionIndependent)
{
    ZUVLSZLIST *pList = MakeList({"one", "two", "three"}, 0);
    // Index 4 in a three-item list leaves slot 3 vacant, so the copy also shows that vacant slots
    // do not depend on the block's address.
    ASSERT_EQ(ZUVLCSzListInsert(&pList, 4, "five"), 4);
    std::vector<char> copy(reinterpret_cast<char *>(pList), reinterpret_cast<char *>(pList) + pList->cbSize);
    ZUVLCSzListFree(pList);
    auto *pCopy = reinterpret_cast<ZUVLSZLIST *>(copy.data());
    EXPECT_EQ(ItemsOf(pCopy), (Items{"one", "two", "three", "", "five"}));
    EXPECT_EQ(ZUVLCSzListFind(pCopy, "five"), 4);
}

// Random operations checked against a vector model: catches accounting that drifts from the layout.
TEST(SzListModel, RandomOperationsMatchAVectorOfStrings)
{
    std::mt19937 rng(12345);
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
    Items model;
    // Lengths run from 0 to 39, so stored empty strings occur as well as vacant slots.
    auto randomString = [&] {
        std::string s(rng() % 40, 'a');
        for (auto &ch : s)
            ch = static_cast<char>('a' + rng() % 26);
        return s;
    };
    for (int step = 0; step < 4000; ++step) {
        int n = static_cast<int>(model.size());
        switch (rng() % 7) {
        case 0:
        case 1: {
            std::string s = randomString();
            ASSERT_EQ(ZUVLCSzListPush(&pList, s.c_str()), n);
            model.push_back(s);
            break;
        }
        case 2: {
            std::string s = randomString();
            // The index goes up to n + 2. With n = 5 and index 7, slots 5 and 6 become vacant,
            // which the model mirrors with empty strings.
            int idx = static_cast<int>(rng() % (n + 3));
            ASSERT_EQ(ZUVLCSzListInsert(&pList, idx, s.c_str()), idx);
            if (idx <= n) {
                model.insert(model.begin() + idx, s);
            } else {
                model.resize(idx);
                model.push_back(s);
            }
            break;
        }
        case 3:
            if (n > 0) {
                int idx = static_cast<int>(rng() % n);
                ASSERT_STREQ(ZUVLCSzListRemove(pList, idx), model[idx].c_str());
                model.erase(model.begin() + idx);
            }
            break;
        case 4:
            if (n > 0) {
                int idx = static_cast<int>(rng() % n);
                std::string s = randomString();
                ASSERT_EQ(ZUVLCSzListSet(&pList, idx, s.c_str()), idx);
                model[idx] = s;
            }
            break;
        case 5:
            if (n > 0) {
                ASSERT_STREQ(ZUVLCSzListShift(pList), model.front().c_str());
                model.erase(model.begin());
            }
            break;
        case 6:
            // Emptying comes up in about 1 of 350 steps, which gives the list time to grow in
            // between.
            if (rng() % 50 == 0) {
                ZUVLCSzListRemoveAll(pList);
                model.clear();
            }
            break;
        }
        // Count and accounting are checked after each step, which points to the step that broke
        // them. The full contents are compared once, at the end.
        ASSERT_EQ(pList->nItem, static_cast<int>(model.size()));
        ASSERT_NO_FATAL_FAILURE(ExpectConsistent(pList));
    }
    EXPECT_EQ(ItemsOf(pList), model);
    ZUVLCSzListFree(pList);
}

namespace {

enum class Op { And, Or };

struct SetOpCase {
    const char *name;
    Op op;
    Items first;
    int firstType;
    Items second;
    int secondType;
    int flags;
    Items expected;
    int expectedType;
    friend void PrintTo(const SetOpCase &c, std::ostream *os) { *os << c.name; }
};

class SzListSetOps : public testing::TestWithParam<SetOpCase> {};

constexpr int kNew = ZUVLC_SZLIST_NEW_LIST;
constexpr int kStr = ZUVLC_SZLIST_SORT_STRCMP;
constexpr int kCase = ZUVLC_SZLIST_SORT_CASELESS;

}  // namespace

TEST_P(SzListSetOps, GiveTheSpecifiedItemsInTheSpecifiedOrder)
{
    const auto &c = GetParam();
    ZUVLSZLIST *pFirst = MakeList(c.first, c.firstType);
    ZUVLSZLIST *pSecond = MakeList(c.second, c.secondType);
    // A vacant slot in the first list is squeezed out (in place) or skipped (new list).
    if (c.firstType == 0) {
        // With three items, the insert at 4 leaves slot 3 vacant and the remove takes the helper
        // string away again. A sorted list ignores the index, so it cannot get a vacant slot this
        // way.
        ASSERT_GE(ZUVLCSzListInsert(&pFirst, pFirst->nItem + 1, "zz-never-matched"), 0);
        ZUVLCSzListRemove(pFirst, pFirst->nItem - 1);
    }
    Items firstBefore = ItemsOf(pFirst);
    Items secondBefore = ItemsOf(pSecond);

    // And in place only drops items from the first list, so the pointer itself is enough. Or may
    // have to grow the block and therefore takes the pointer's address.
    ZUVLSZLIST *pResult =
        c.op == Op::And ? ZUVLCSzListAnd(pFirst, pSecond, c.flags) : ZUVLCSzListOr(&pFirst, pSecond, c.flags);
    ASSERT_NE(pResult, nullptr);
    EXPECT_EQ(ItemsOf(pResult), c.expected);
    EXPECT_EQ(pResult->sortType, c.expectedType);
    ExpectConsistent(pResult);
    EXPECT_EQ(ItemsOf(pSecond), secondBefore);
    // With kNew the result is a separate list that the caller frees, and the first must be
    // unchanged. Without it the result is the first list itself, so it must be freed only once.
    if (c.flags & kNew) {
        EXPECT_NE(pResult, pFirst);
        EXPECT_EQ(ItemsOf(pFirst), firstBefore);
        ZUVLCSzListFree(pResult);
    } else {
        EXPECT_EQ(pResult, pFirst);
    }
    ZUVLCSzListFree(pFirst);
    ZUVLCSzListFree(pSecond);
}

// In-place And keeps the first list's own strings, {a, B}, while a new list from two caseless ones
// takes the second's, {A, b}. In-place Or on unsorted lists sees what it has just added, so a
// repeated c goes in once; a new list compares with the first alone and takes c twice. With an
// unsorted first and a sorted second, Or in place gives the first's extras and then the second,
// {d, a, b, c, e}; a new list puts the extras last, {a, b, c, e, d}.
INSTANTIATE_TEST_SUITE_P(
    Cases, SzListSetOps,
    testing::Values(
        SetOpCase{"AndUnsortedInPlace", Op::And, {"b", "d", "a"}, 0, {"c", "a", "e", "b"}, 0, 0, {"b", "a"}, 0},
        SetOpCase{"AndUnsortedNewPushesEachEqualItemOfTheSecond", Op::And, {"b", "a"}, 0, {"a", "b", "a"}, 0, kNew,
                  {"b", "a", "a"}, 0},
        SetOpCase{"AndSortedFirstUnsortedSecond", Op::And, {"b", "d", "a"}, kStr, {"c", "a", "e", "b"}, 0, 0,
                  {"a", "b"}, kStr},
        SetOpCase{"AndBothSortedInPlace", Op::And, {"b", "d", "a"}, kStr, {"c", "a", "e", "b"}, kStr, 0, {"a", "b"},
                  kStr},
        SetOpCase{"AndBothSortedNewTakesTheFirstsType", Op::And, {"b", "d", "a"}, kStr, {"c", "a", "e", "b"}, kStr,
                  kNew, {"a", "b"}, kStr},
        SetOpCase{"AndBothCaselessNewPushesTheSecondsCopy", Op::And, {"B", "d", "a"}, kCase, {"c", "A", "e", "b"},
                  kCase, kNew, {"A", "b"}, kCase},
        SetOpCase{"AndBothCaselessInPlace", Op::And, {"B", "d", "a"}, kCase, {"c", "A", "e", "b"}, kCase, 0,
                  {"a", "B"}, kCase},
        SetOpCase{"AndUnsortedFirstSortedSecondInPlace", Op::And, {"b", "d", "a"}, 0, {"c", "a", "e", "b"}, kStr, 0,
                  {"b", "a"}, 0},
        SetOpCase{"AndUnsortedFirstCaselessSecondNew", Op::And, {"B", "d", "a"}, 0, {"c", "A", "e", "b"}, kCase,
                  kNew, {"B", "a"}, 0},
        SetOpCase{"OrUnsortedInPlaceAddsARepeatOnce", Op::Or, {"b", "d", "a"}, 0, {"c", "a", "c", "b"}, 0, 0,
                  {"b", "d", "a", "c"}, 0},
        SetOpCase{"OrUnsortedNewComparesWithTheFirstAlone", Op::Or, {"b", "d", "a"}, 0, {"c", "a", "c", "b"}, 0, kNew,
                  {"b", "d", "a", "c", "c"}, 0},
        SetOpCase{"OrUnsortedFirstSortedSecondInPlace", Op::Or, {"b", "d", "a"}, 0, {"c", "a", "e", "b"}, kStr, 0,
                  {"d", "a", "b", "c", "e"}, 0},
        SetOpCase{"OrUnsortedFirstSortedSecondNew", Op::Or, {"b", "d", "a"}, 0, {"c", "a", "e", "b"}, kStr, kNew,
                  {"a", "b", "c", "e", "d"}, 0},
        SetOpCase{"OrBothSortedInPlace", Op::Or, {"b", "d", "a"}, kStr, {"c", "a", "e", "b"}, kStr, 0,
                  {"a", "b", "c", "d", "e"}, kStr},
        SetOpCase{"OrBothSortedNew", Op::Or, {"b", "d", "a"}, kStr, {"c", "a", "e", "b"}, kStr, kNew,
                  {"a", "b", "c", "d", "e"}, kStr},
        SetOpCase{"OrBothCaselessInPlaceKeepsTheFirstsCopy", Op::Or, {"B", "d"}, kCase, {"b", "C"}, kCase, 0,
                  {"B", "C", "d"}, kCase},
        SetOpCase{"OrSortedFirstUnsortedSecondInPlace", Op::Or, {"b", "d", "a"}, kStr, {"e", "a", "c"}, 0, 0,
                  {"a", "b", "c", "d", "e"}, kStr},
        SetOpCase{"OrSortedFirstUnsortedSecondNewIsUnsorted", Op::Or, {"b", "d", "a"}, kStr, {"e", "a", "c"}, 0,
                  kNew, {"a", "b", "d", "e", "c"}, 0},
        SetOpCase{"OrCaselessFirstUnsortedSecondSkipsCaselessEquals", Op::Or, {"B", "d"}, kCase, {"b", "E"}, 0, 0,
                  {"B", "d", "E"}, kCase}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SzListSetOps, RefuseNullListsAndDifferentSortTypes)
{
    ZUVLSZLIST *pStr = MakeList({"a"}, kStr);
    ZUVLSZLIST *pCase = MakeList({"a"}, kCase);
    ZUVLSZLIST *pNull = nullptr;
    // The calls run while the array is being filled, so the error code read after the loop is what
    // the last of them left. Differing sort types are refused with kNew too.
    const struct {
        const char *name;
        ZUVLSZLIST *result;
    } cases[] = {
        {"AndNull", ZUVLCSzListAnd(nullptr, pStr, 0)},
        {"AndNullSecond", ZUVLCSzListAnd(pStr, nullptr, kNew)},
        {"AndMixed", ZUVLCSzListAnd(pStr, pCase, 0)},
        {"OrNull", ZUVLCSzListOr(&pNull, pStr, 0)},
        {"OrMixed", ZUVLCSzListOr(&pCase, pStr, kNew)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, nullptr) << c.name;
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ItemsOf(pStr), (Items{"a"}));
    ZUVLCSzListFree(pStr);
    ZUVLCSzListFree(pCase);
}

TEST(SzListSetOps, OrInPlaceGrowsTheBlockThroughTheCallersPointer)
{
    ZUVLSZLIST *pFirst = MakeList({"a"}, 0);
    Items many;
    for (int i = 0; i < 100; ++i)
        many.push_back("item-" + std::to_string(i));
    ZUVLSZLIST *pSecond = MakeList(many, 0);
    ZUVLSZLIST *before = pFirst;
    // The second list brings 790 string bytes and 400 slot bytes, more than the first block's 512,
    // so the block is replaced during the call. The old address in before is stale from here on
    // and serves only for comparison.
    ZUVLSZLIST *pResult = ZUVLCSzListOr(&pFirst, pSecond, 0);
    ASSERT_NE(pResult, nullptr);
    EXPECT_EQ(pResult, pFirst);
    EXPECT_NE(pFirst, before);
    EXPECT_EQ(pFirst->nItem, 101);
    ExpectConsistent(pFirst);
    // A list united with itself stays as it is.
    EXPECT_EQ(ZUVLCSzListOr(&pSecond, pSecond, 0), pSecond);
    EXPECT_EQ(ItemsOf(pSecond), many);
    ZUVLCSzListFree(pFirst);
    ZUVLCSzListFree(pSecond);
}
