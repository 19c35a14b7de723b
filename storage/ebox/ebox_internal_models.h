// The expansion-unit models this system knows, with their chip family, bays per chip and fans.
#pragma once

#include <cstdio>
#include <cstring>

namespace zuvo::storage::detail {

inline constexpr const char kEBoxMaker[] = "Quintara-";

struct EBoxModel {
    const char *unique;  // the "Unique" key
    const char *name;    // what UniqueGet gives
};

// In the order the 3xxx UniqueGet tests them.
inline constexpr EBoxModel kEBox3xxxModels[] = {
    {"KR850", "Quintara-KR850"},   {"KR8", "Quintara-KR8"},       {"KB390", "Quintara-KB390"},
    {"KB396", "Quintara-KB396"},   {"KB3", "Quintara-KB3"},       {"KB4712", "Quintara-KB4712"},
    {"KR4712rp", "Quintara-KR4712rp"}, {"KR4712", "Quintara-KR4712"}, {"KB186", "Quintara-KB186"},
};
inline constexpr EBoxModel kEBox9705Models[] = {
    {"KR856", "Quintara-KR856"}, {"KR4719", "Quintara-KR4719"}, {"KR4719rp", "Quintara-KR4719rp"}};

struct EBoxModelCount {
    const char *model;  // without the maker
    int count;
};

// Bays per chip and fans, each in the order the lookups test them.
inline constexpr EBoxModelCount kEBoxBays[] = {{"KB3", 5},    {"KB390", 5},    {"KB396", 5},  {"KR8", 4},
                                               {"KR850", 4},  {"KR856", 4},    {"KR4712", 3}, {"KB4712", 3},
                                               {"KR4712rp", 3}, {"KR4719", 3}, {"KR4719rp", 3}, {"KB186", 2}};
inline constexpr EBoxModelCount kEBoxFans[] = {{"KB3", 1},    {"KB390", 1},    {"KB186", 1},    {"KB396", 2},
                                               {"KR8", 1},    {"KR850", 1},    {"KR4712", 4},   {"KR4712rp", 4},
                                               {"KB4712", 4}, {"KR4719", 4},   {"KR4719rp", 4}, {"KR856", 3}};

// The first entry whose maker-prefixed model begins with name (compared over the name's length); -1.
template <size_t N>
int EBoxModelCountFind(const EBoxModelCount (&table)[N], const char *name)
{
    if (name == nullptr) {
        return -1;
    }
    size_t len = std::strlen(name);
    for (const EBoxModelCount &entry : table) {
        char full[32];
        std::snprintf(full, sizeof(full), "%s%s", kEBoxMaker, entry.model);
        if (std::strncmp(name, full, len) == 0) {
            return entry.count;
        }
    }
    return -1;
}

}  // namespace zuvo::storage::detail
