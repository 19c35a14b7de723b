// Creates an md array with the RAID tool from a create request: its members in order, "missing" for each
// member not listed, the level's options, and a component size (given, or the size hint of a "/tmp/volume.*"
// file when the members are large enough). Returns 0, or -1 for a bad request or a failed command. A
// re-creation over members that hold data may name the data offset, which the tool would otherwise pick by
// its own rules.
#include <climits>
#include <cstdio>
#include <string>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "storage/raid/raid_internal.h"
#include "zuvostorage/disk.h"

namespace {

// Members below this many sectors (8 GiB) do not take a size hint larger than themselves.
constexpr unsigned long long kHintFloorSectors = 16777216ULL;

struct LevelOptions {
    const char *text;
    bool spares;       // takes "-x<spares>"
    bool layout;       // takes "-pn2"
    bool assumeClean;  // may skip the initial resynchronisation
};

LevelOptions OptionsOf(int level)
{
    switch (level) {
    case ZUVO_RAID_LEVEL_0:
        return {"0", false, false, false};
    case ZUVO_RAID_LEVEL_1:
        return {"1", true, false, true};
    case ZUVO_RAID_LEVEL_5:
        return {"5", true, false, true};
    case ZUVO_RAID_LEVEL_6:
        return {"6", true, false, true};
    case ZUVO_RAID_LEVEL_10:
        return {"10", false, true, true};
    case ZUVO_RAID_LEVEL_LINEAR:
        return {"linear", false, false, false};
    default:
        return {"", false, false, true};
    }
}

// The "-z" value in KiB, or an empty text for none.
std::string SizeOption(const RAID_CREATE_REQ &req)
{
    if (req.size != 0) {
        return std::to_string(req.size >> 10);
    }
    long long hint = 0;
    if (ZUVORAIDVolumeTmpSizeGet(&hint) != 1 || hint == 0) {
        return {};
    }
    unsigned long long smallest = ULLONG_MAX;
    for (int i = 0; i < req.pMembers->nItem; ++i) {
        unsigned long long sectors = 0;
        if (ZUVODiskSizeGet(ZUVLCSzListGet(req.pMembers, i), &sectors) == 1 && sectors < smallest) {
            smallest = sectors;
        }
    }
    // Sectors halved are KiB, the unit of the hint.
    if (smallest < kHintFloorSectors && smallest / 2 < static_cast<unsigned long long>(hint)) {
        return {};
    }
    return std::to_string(hint);
}

}  // namespace

extern "C" int ZUVORAIDCreate(const RAID_CREATE_REQ *pReq)
{
    return zuvo::storage::raid::Create(pReq, -1);
}

int zuvo::storage::raid::Create(const RAID_CREATE_REQ *pReq, long long dataOffsetKiB)
{
    using zuvo::platform::Log;
    if (pReq == nullptr || pReq->szPath == nullptr || pReq->pMembers == nullptr || pReq->spares < 0 ||
        pReq->devices <= 0 || pReq->spares >= pReq->pMembers->nItem ||
        pReq->spares + pReq->devices - pReq->pMembers->nItem < 0) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    const RAID_CREATE_REQ &req = *pReq;
    std::string members;
    std::vector<std::string> memberArgs;
    for (int i = 0; i < req.pMembers->nItem; ++i) {
        memberArgs.emplace_back(ZUVLCSzListGet(req.pMembers, i));
        members += " " + memberArgs.back();
    }
    for (int i = 0; i < req.spares + req.devices - req.pMembers->nItem; ++i) {
        memberArgs.emplace_back("missing");
        members += " missing";
    }
    LevelOptions level = OptionsOf(req.level);
    std::string spareOpt = level.spares ? "-x" + std::to_string(req.spares) : "";
    std::string layoutOpt = level.layout ? "-pn2" : "";
    std::string size = SizeOption(req);
    std::string sizeOpt = size.empty() ? "" : "-z " + size;
    std::string offsetOpt = dataOffsetKiB >= 0 ? "--data-offset=" + std::to_string(dataOffsetKiB) : "";
    char meta[32];
    if (req.pMetadata != nullptr) {
        std::snprintf(meta, sizeof(meta), "%d.%d", req.pMetadata[0], req.pMetadata[1]);
    } else {
        std::snprintf(meta, sizeof(meta), "1.2");
    }
    bool assumeClean = req.resync == 0 && level.assumeClean;
    bool force = req.devices == 1;

    std::vector<std::string> args{"/sbin/mdadm", "-C", req.szPath, "-e", meta, "-amd"};
    if (assumeClean) {
        args.emplace_back("--assume-clean");
    }
    args.emplace_back("-R");
    args.emplace_back(std::string("-l") + level.text);
    if (force) {
        args.emplace_back("-f");
    }
    args.emplace_back("-n" + std::to_string(req.devices));
    for (const std::string *opt : {&layoutOpt, &spareOpt}) {
        if (!opt->empty()) {
            args.push_back(*opt);
        }
    }
    if (!size.empty()) {
        args.emplace_back("-z");
        args.push_back(size);
    }
    if (!offsetOpt.empty()) {
        args.push_back(offsetOpt);
    }
    args.insert(args.end(), memberArgs.begin(), memberArgs.end());

    if (zuvo::storage::raid::RunTool(args) != 0) {
        char cmd[4096];
        std::snprintf(cmd, sizeof(cmd),
                      "/sbin/mdadm -C %s -e %s -amd %s -R -l%s %s -n%d %s %s %s%s%s %s > /dev/null 2>&1", req.szPath,
                      meta, assumeClean ? "--assume-clean" : "", level.text, force ? "-f" : "", req.devices,
                      layoutOpt.c_str(), spareOpt.c_str(), sizeOpt.c_str(), offsetOpt.empty() ? "" : " ",
                      offsetOpt.c_str(), members.c_str());
        Log(LOG_ERR, "%s:%d Failed to do '%s'", __FILE_NAME__, __LINE__, cmd);
        return -1;
    }
    return 0;
}
