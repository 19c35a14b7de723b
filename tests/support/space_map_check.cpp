/*
 * Reads the space map, the meta entries and the space listing back through the storage library and
 * turns them into sorted values that tests can compare. ReadSpaceMap does the parsing;
 * MapSpacePaths and ArraysListedTwice go through it and parse the file anew on each call.
 * MetaEntries and ListedSpacePaths ask the library directly and return the single item "failed"
 * when it answers with a negative number.
 */
#include "tests/support/space_map_check.h"

#include <algorithm>
#include <map>

#include "zuvostorage/space.h"
#include "zuvostorage/space_meta.h"

namespace zuvo::test {

namespace {

// Owns the list that the library hands out through p, so the records are released on early returns
// too. Whatever a caller needs must be copied out before the holder goes out of scope.
struct SpaceList {
    SPACE_INFO *p = nullptr;
    ~SpaceList() { ZUVOSpaceInfoListFree(p); }
};

} // namespace

// GoogleTest finds this overload by argument-dependent lookup and prints a mismatched space with
// it. LVs stand in brackets because each of their texts contains spaces.
void PrintTo(const MapSpace &space, std::ostream *os)
{
    *os << "{" << space.path << " \"" << space.reference << "\" type " << space.type << " arrays";
    for (const std::string &a : space.arrays) {
        *os << " " << a;
    }
    *os << " lvs";
    for (const std::string &l : space.lvs) {
        *os << " [" << l << "]";
    }
    *os << "}";
}

MapContent ReadSpaceMap()
{
    MapContent content;
    SpaceList list;
    int n = ZUVOSpaceMapFileParse("/tmp/space/space_mapping.xml", &list.p);
    // Zero or more counts as readable, so a map that parses but holds no spaces can be told from a
    // refused one.
    content.readable = n >= 0;
    for (const SPACE_INFO *s = list.p; s != nullptr; s = s->pNext) {
        MapSpace m;
        m.path = s->szPath;
        m.reference = s->szReference;
        m.type = s->type;
        for (const RAID_INFO_LIST *r = s->pRAIDList; r != nullptr; r = r->next) {
            if (r->pInfo != nullptr) {
                m.arrays.push_back(r->pInfo->szPath);
            }
        }
        // A space without a volume group starts the loop at null, which leaves lvs empty.
        for (const LVM_LV_INFO *lv = s->pVG != nullptr ? s->pVG->pLVList : nullptr; lv != nullptr; lv = lv->pNext) {
            m.lvs.push_back(std::to_string(lv->kind) + " " + lv->szRefPath + " " + lv->szPath);
        }
        // Sorting keeps duplicates, which ArraysListedTwice relies on for its count.
        std::sort(m.arrays.begin(), m.arrays.end());
        std::sort(m.lvs.begin(), m.lvs.end());
        content.spaces.push_back(m);
    }
    std::sort(content.spaces.begin(), content.spaces.end(),
              [](const MapSpace &a, const MapSpace &b) { return a.path < b.path; });
    return content;
}

std::vector<std::string> MapSpacePaths()
{
    std::vector<std::string> v;
    for (const MapSpace &s : ReadSpaceMap().spaces) {
        v.push_back(s.path);
    }
    return v;
}

std::vector<std::string> ArraysListedTwice()
{
    std::map<std::string, int> seen;
    for (const MapSpace &s : ReadSpaceMap().spaces) {
        for (const std::string &a : s.arrays) {
            ++seen[a];
        }
    }
    std::vector<std::string> twice;
    // The map yields its keys in order, so the result is sorted and names an array once even if it
    // was seen three times.
    for (const auto &[path, n] : seen) {
        if (n > 1) {
            twice.push_back(path);
        }
    }
    return twice;
}

std::vector<std::string> MetaEntries()
{
    SPACE_META *list = nullptr;
    std::vector<std::string> v;
    if (ZUVOSpaceMetaEnum(nullptr, &list) < 0) {
        return {"failed"};
    }
    for (const SPACE_META *m = list; m != nullptr; m = m->pNext) {
        v.push_back(std::string(m->szPath) + "|" + m->szDesc + "|" + m->szReuseSpaceId);
    }
    ZUVOSpaceMetaListFree(list);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> ListedSpacePaths()
{
    SpaceList list;
    if (ZUVOSpaceInfoEnumByType(0x1F, &list.p) < 0) {
        return {"failed"};
    }
    std::vector<std::string> v;
    for (const SPACE_INFO *s = list.p; s != nullptr; s = s->pNext) {
        v.push_back(s->szPath);
    }
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace zuvo::test
