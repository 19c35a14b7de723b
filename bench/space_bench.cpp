// The space listing of a full appliance: 64 spaces (13 volumes on arrays of their own and one pool of 50 LVs
// on 19 arrays) on 32 arrays, each array with a layer line, and the same at ten times the size, beside its
// floor: one plain libxml2 parse of the same map, each array asked once for its record (bench/md_floor.h) and
// the layer file read once. "sysfs_floor" reads every attribute file of every array once in place of the
// requests (the kernel's answers as files), and no layer file. It needs the md arrays and the fixed paths of
// a sandbox appliance, so tools/bench.sh starts it there; elsewhere it is skipped.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <libxml/parser.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/floor_ratio.h"
#include "bench/md_floor.h"
#include "tests/support/md_tree.h"
#include "zuvostorage/space.h"

namespace {

// Scale 1, and 10 (argument 10): 130 volumes and a pool of 500 LVs on 190 arrays, 640 spaces on 320 arrays
// md2..md321 (those from md101 on read as arrays of an expansion unit, as the appliance numbers them).
struct Size {
    int volumes, poolArrays, lvs;
    int lvBase; // the first LV is /volume<lvBase>
    int arrays() const { return volumes + poolArrays; }
};
constexpr Size kSizes[] = {{13, 19, 50, 100}, {130, 190, 500, 1000}};
Size gSize = kSizes[0];
constexpr char kMap[] = "/tmp/space/space_mapping.xml";

void Put(const std::string &path, const std::string &text)
{
    zuvo::test::md::Put(path, text);
}

std::string Disk(int i)
{
    return std::string("sd") + static_cast<char>('a' + i % 4) + std::to_string(3 + i / 4);
}


std::string RaidElement(int num)
{
    return "<raid path=\"/dev/md" + std::to_string(num) + "\" uuid=\"uuid-md" + std::to_string(num) +
           "\" level=\"raid1\" version=\"1.2\"></raid>";
}

// The appliance of the size: arrays md2..md33 at scale 1 (two members each), the pool's LV nodes, the map and the layer file.
void LayOut(const Size &size)
{
    Put("/etc.defaults/zuvoinfo.conf", "internalportcfg=\"0xf\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x0\"\n"
                                       "cacheportcfg=\"0x0\"\nsupportraid=\"yes\"\n");
    std::string layers;
    for (int i = 0; i < size.arrays(); ++i) {
        zuvo::test::md::Array a;
        a.num = 2 + i;
        a.level = "raid1";
        a.raidDisks = 2;
        a.componentKiB = 1048576;
        a.sizeBytes = zuvo::test::md::ArrayBytes(a.level, a.raidDisks, a.componentKiB);
        a.uuid = "uuid-md" + std::to_string(a.num);
        a.members = {{Disk(2 * i), "in_sync", "0"}, {Disk(2 * i + 1), "in_sync", "1"}};
        zuvo::test::md::Write(a);
        std::string n = std::to_string(a.num);
        layers += "uuid-md" + n + "=\"SPACE:/dev/md" + n + ",HA:/dev/drbd" + n + ",REFERENCE:/volume" + n + "\"\n";
    }
    Put("/tmp/vspace_layer.status", layers);
    std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n";
    for (int i = 0; i < size.volumes; ++i) {
        std::string n = std::to_string(2 + i);
        map += "\t<space path=\"/dev/md" + n + "\" reference=\"/volume" + n + "\" >\n\t\t<device>\n\t\t\t" +
               RaidElement(2 + i) + "\n\t\t</device>\n\t\t<reference>\n\t\t\t<volume path=\"/volume" + n +
               "\" dev_path=\"/dev/md" + n + "\">\n\t\t\t</volume>\n\t\t</reference>\n\t</space>\n";
    }
    map += "\t<space path=\"/dev/vg1\" reference=\"@storage_pool\" >\n\t\t<device>\n\t\t\t<lvm path=\"/dev/vg1\" "
           "uuid=\"uuid-vg1\" designed_pv_counts=\"" +
           std::to_string(size.poolArrays) + "\" status=\"normal\" total_size=\"20401094656\" "
           "free_size=\"0\" pe_size=\"4194304\">\n\t\t\t\t<raids>\n";
    for (int i = 0; i < size.poolArrays; ++i) {
        map += "\t\t\t\t\t" + RaidElement(2 + size.volumes + i) + "\n";
    }
    map += "\t\t\t\t</raids>\n\t\t\t</lvm>\n\t\t</device>\n\t\t<reference>\n\t\t\t<volumes>\n";
    for (int i = 0; i < size.lvs; ++i) {
        std::string n = std::to_string(size.lvBase + i);
        std::string lv = "volume_" + n;
        map += "\t\t\t\t<volume path=\"/volume" + n + "\" dev_path=\"/dev/vg1/" + lv + "\">\n\t\t\t\t</volume>\n";
        Put("/dev/mapper/vg1-" + lv, "");
        truncate(("/dev/mapper/vg1-" + lv).c_str(), 256LL << 20);
    }
    map += "\t\t\t</volumes>\n\t\t\t<iscsitrgs>\n\t\t\t</iscsitrgs>\n\t\t</reference>\n\t</space>\n</spaces>\n";
    Put(kMap, map);
}

int Ours()
{
    SPACE_FILTER filter{};
    SPACE_INFO *list = nullptr;
    int n = ZUVOSpaceInfoEnum(&filter, &list);
    ZUVOSpaceInfoListFree(list);
    return n;
}

// The spaces of the map as elements: each space and each LV of a pool.
int Count(const xmlNode *node)
{
    int n = 0;
    for (const xmlNode *c = node ? node->children : nullptr; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) {
            continue;
        }
        std::string name = reinterpret_cast<const char *>(c->name);
        if (name == "space") {
            xmlChar *ref = xmlGetProp(c, reinterpret_cast<const xmlChar *>("reference"));
            bool pool = ref != nullptr && xmlStrcmp(ref, reinterpret_cast<const xmlChar *>("@storage_pool")) == 0;
            xmlFree(ref);
            n += 1 + (pool ? Count(c) : 0);
        } else if (name == "volume" || name == "iscsitrg") {
            ++n;
        } else {
            n += Count(c);
        }
    }
    return n;
}

int MapSpaces()
{
    xmlDoc *doc = xmlReadFile(kMap, nullptr, 0);
    int n = Count(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    return n;
}

int Floor()
{
    int n = MapSpaces();
    std::vector<char> buf(4096);
    for (int i = 0; i < gSize.arrays(); ++i) {
        if (!zuvo::bench::AskArray(2 + i, buf)) {
            return -1;
        }
    }
    zuvo::bench::ReadEveryFile("/tmp/vspace_layer.status", buf);
    return n;
}

int SysfsFloor()
{
    int n = MapSpaces();
    std::vector<char> buf(4096);
    for (int i = 0; i < gSize.arrays(); ++i) {
        zuvo::bench::ReadEveryFile("/sys/block/md" + std::to_string(2 + i) + "/md", buf);
    }
    return n;
}

void BM_SpaceInfoEnum(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    static const Size *laidOut = nullptr;
    const Size &size = kSizes[state.range(0) == 10 ? 1 : 0];
    if (laidOut != &size) {
        LayOut(size);
        laidOut = &size;
        gSize = size;
    }
    zuvo::bench::RunBesideFloor(state, Ours, Floor, "sysfs_floor", SysfsFloor);
    state.counters["arrays"] = size.arrays();
}

}  // namespace

BENCHMARK(BM_SpaceInfoEnum)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);
