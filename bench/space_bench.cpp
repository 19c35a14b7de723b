// The space listing of a full appliance: 64 spaces (13 volumes on arrays of their own and one pool of 50 LVs
// on 19 arrays) on 32 arrays, each array with a layer line, beside its floor: one plain libxml2 parse of
// the same map plus one read of every attribute file of every array. It needs the md arrays and the fixed
// paths of a sandbox appliance, so tools/bench.sh starts it there; elsewhere it is skipped.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <libxml/parser.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/floor_ratio.h"
#include "tests/support/md_tree.h"
#include "zuvostorage/space.h"

namespace {

constexpr int kVolumes = 13;
constexpr int kPoolArrays = 19;
constexpr int kLVs = 50;
constexpr int kArrays = kVolumes + kPoolArrays;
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

// The appliance: arrays md2..md33 (two members each), the pool's LV nodes, the map and the layer file.
void LayOut()
{
    Put("/etc.defaults/zuvoinfo.conf", "internalportcfg=\"0xf\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x0\"\n"
                                       "cacheportcfg=\"0x0\"\nsupportraid=\"yes\"\n");
    std::string layers;
    for (int i = 0; i < kArrays; ++i) {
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
    for (int i = 0; i < kVolumes; ++i) {
        std::string n = std::to_string(2 + i);
        map += "\t<space path=\"/dev/md" + n + "\" reference=\"/volume" + n + "\" >\n\t\t<device>\n\t\t\t" +
               RaidElement(2 + i) + "\n\t\t</device>\n\t\t<reference>\n\t\t\t<volume path=\"/volume" + n +
               "\" dev_path=\"/dev/md" + n + "\">\n\t\t\t</volume>\n\t\t</reference>\n\t</space>\n";
    }
    map += "\t<space path=\"/dev/vg1\" reference=\"@storage_pool\" >\n\t\t<device>\n\t\t\t<lvm path=\"/dev/vg1\" "
           "uuid=\"uuid-vg1\" designed_pv_counts=\"19\" status=\"normal\" total_size=\"20401094656\" "
           "free_size=\"0\" pe_size=\"4194304\">\n\t\t\t\t<raids>\n";
    for (int i = 0; i < kPoolArrays; ++i) {
        map += "\t\t\t\t\t" + RaidElement(2 + kVolumes + i) + "\n";
    }
    map += "\t\t\t\t</raids>\n\t\t\t</lvm>\n\t\t</device>\n\t\t<reference>\n\t\t\t<volumes>\n";
    for (int i = 0; i < kLVs; ++i) {
        std::string n = std::to_string(100 + i);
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

int Floor()
{
    xmlDoc *doc = xmlReadFile(kMap, nullptr, 0);
    int n = Count(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    std::vector<char> buf(4096);
    for (int i = 0; i < kArrays; ++i) {
        zuvo::bench::ReadEveryFile("/sys/block/md" + std::to_string(2 + i) + "/md", buf);
    }
    return n;
}

void BM_SpaceInfoEnum(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    static bool laidOut = false;
    if (!laidOut) {
        LayOut();
        laidOut = true;
    }
    zuvo::bench::RunBesideFloor(state, Ours, Floor);
}

}  // namespace

BENCHMARK(BM_SpaceInfoEnum)->UseManualTime()->Unit(benchmark::kMillisecond);
