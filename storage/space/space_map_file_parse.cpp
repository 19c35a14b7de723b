// Reads the space map, the XML document that says which spaces exist, on which arrays and volume group each
// lies and which volumes or iSCSI targets it carries. Returns the number of spaces with the list stored, 0
// for a missing file (nothing stored), -1 when the file as a whole cannot be read.
//
// A damaged element loses only itself: an array, a volume group, an LV or a reference that cannot be read is
// logged and left out, and its space is still listed. A value too long for its field is such a damage, since
// cutting it would name another device; a space whose own path is too long is left out whole.
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <unistd.h>

#include "storage/space/space_internal.h"

namespace {

using zuvo::platform::Log;
using zuvo::storage::detail::SpaceFieldCopy;

// Compares names byte by byte, so case matters. Attributes pass through here too: callers cast an
// xmlAttr to xmlNode, which works because libxml2 gives both structs the same leading members, the
// name among them.
bool NameIs(const xmlNode *node, const char *name)
{
    return xmlStrcmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

// The type test keeps out the text nodes that libxml2 creates for white space between tags, and
// comments. The loops over children depend on it, as they walk whatever nodes the parser left
// there.
bool IsElement(const xmlNode *node, const char *name)
{
    return node->type == XML_ELEMENT_NODE && NameIs(node, name);
}

// The text of an attribute; empty for an attribute without value.
struct AttrValue {
    // xmlNodeListGetString returns a newly allocated string with entities substituted (the 1 asks
    // for that), so this object owns it and the destructor gives it back with xmlFree. An
    // attribute without children never allocates and keeps a null pointer.
    explicit AttrValue(const xmlAttr *attr)
        : p_(attr->children ? xmlNodeListGetString(attr->doc, attr->children, 1) : nullptr)
    {
    }
    ~AttrValue() { xmlFree(p_); }
    // A copy would hold the same pointer and xmlFree would run on it twice.
    AttrValue(const AttrValue &) = delete;
    AttrValue &operator=(const AttrValue &) = delete;
    bool empty() const { return p_ == nullptr || *p_ == '\0'; }
    // Maps null to an empty string, so size() and the comparisons, copies and number conversions
    // in the callers need no null check of their own.
    const char *c_str() const { return p_ ? reinterpret_cast<const char *>(p_) : ""; }
    size_t size() const { return std::strlen(c_str()); }

private:
    xmlChar *p_;
};

// Copies an attribute's value into a field; false (logged) when it does not fit.
template <size_t N> bool CopyValue(char (&field)[N], const xmlAttr *attr, const AttrValue &value)
{
    // N counts the closing NUL, so the longest value that fits has N - 1 characters: a char[128]
    // field takes 127 and refuses 128. The field is left untouched on refusal. N is deduced from
    // the array, so a plain pointer will not compile here.
    if (value.size() >= N) {
        Log(LOG_ERR, "%s:%d Value of attr '%s' is too long: '%s'", __FILE_NAME__, __LINE__,
            reinterpret_cast<const char *>(attr->name), value.c_str());
        return false;
    }
    SpaceFieldCopy(field, value.c_str());
    return true;
}

// Matches by prefix, so text after the level name is ignored. The first hit wins, which makes the
// table order matter: "raid10" has to stand before "raid1", or a RAID 10 array would be read as
// RAID 1. Returns 0 when no prefix fits.
int LevelFromText(const char *text)
{
    static const struct {
        const char *prefix;
        int level;
    } kLevels[] = {
        {"raid6", ZUVO_RAID_LEVEL_6},  {"raid5", ZUVO_RAID_LEVEL_5}, {"raid10", ZUVO_RAID_LEVEL_10},
        {"raid1", ZUVO_RAID_LEVEL_1},  {"raid0", ZUVO_RAID_LEVEL_0}, {"linear", ZUVO_RAID_LEVEL_LINEAR},
    };
    for (const auto &l : kLevels) {
        if (std::strncmp(text, l.prefix, std::strlen(l.prefix)) == 0) {
            return l.level;
        }
    }
    return 0;
}

// Builds one array from a raid element and hands it to the space's list. Until the push succeeds
// this function owns pRaid, so each failure after the allocation frees it. The callers ignore the
// result and go on with the next element.
int SpaceMapRaidParse(const xmlNode *node, SPACE_INFO *pSpace)
{
    RAID_INFO *pRaid = ZUVORAIDInfoAlloc();
    if (pRaid == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    for (const xmlAttr *attr = node->properties; attr != nullptr; attr = attr->next) {
        AttrValue value(attr);
        bool ok = true;
        if (NameIs(reinterpret_cast<const xmlNode *>(attr), "path")) {
            ok = CopyValue(pRaid->szPath, attr, value);
        } else if (NameIs(reinterpret_cast<const xmlNode *>(attr), "uuid")) {
            ok = CopyValue(pRaid->szUUID, attr, value);
        } else if (NameIs(reinterpret_cast<const xmlNode *>(attr), "level")) {
            // A missing or unknown level is only logged: ok stays true and the array is still
            // listed. That differs from a path or uuid that does not fit and from an unknown
            // attribute, which reject the array. "version" is accepted without being stored.
            if (value.empty()) {
                Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
            } else if ((pRaid->level = LevelFromText(value.c_str())) == 0) {
                Log(LOG_ERR, "%s:%d bad parameters: raid_level='%s'", __FILE_NAME__, __LINE__, value.c_str());
            }
        } else if (!NameIs(reinterpret_cast<const xmlNode *>(attr), "version")) {
            Log(LOG_ERR, "%s:%d Unknown attr: '%s'", __FILE_NAME__, __LINE__,
                reinterpret_cast<const char *>(attr->name));
            ok = false;
        }
        if (!ok) {
            ZUVORAIDInfoFree(pRaid);
            return -1;
        }
    }
    if (ZUVORAIDListPush(&pSpace->pRAIDList, pRaid) != 0) {
        Log(LOG_ERR, "%s:%d Failed to push RAID: '%s'", __FILE_NAME__, __LINE__, pRaid->szPath);
        ZUVORAIDInfoFree(pRaid);
        return -1;
    }
    return 0;
}

// Adds one LV to the pool's volume group. Both checks come before the allocation, so their early
// returns have nothing to free. pVG is null until an lvm element has been read, hence the message
// about the order of the elements.
int SpaceMapLVAdd(int kind, const char *szPath, const char *szDevPath, LVM_VG_INFO *pVG)
{
    if (pVG == nullptr) {
        Log(LOG_ERR, "%s:%d <reference> SHOULD not be in front of <devices>", __FILE_NAME__, __LINE__);
        return -1;
    }
    const char *slash = std::strrchr(szDevPath, '/');
    if (slash == nullptr) {
        Log(LOG_ERR, "%s:%d not lv path: %s", __FILE_NAME__, __LINE__, szDevPath);
        return -1;
    }
    LVM_LV_INFO *pLV = ZUVOLVMLVInfoAlloc();
    if (pLV == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc lv info", __FILE_NAME__, __LINE__);
        return -1;
    }
    pLV->kind = kind;
    SpaceFieldCopy(pLV->szRefPath, szPath);
    // Only the last part of szDevPath is used; the paths below are rebuilt from the volume group.
    // With szDevPath "/dev/vg1/lv1", group path "/dev/vg1" and group name "vg1", the name is
    // "lv1", szPath "/dev/vg1/lv1" and szMapperDev "/dev/mapper/vg1-lv1".
    SpaceFieldCopy(pLV->szName, slash + 1);
    std::snprintf(pLV->szPath, sizeof pLV->szPath, "%s/%s", pVG->szVGPath, pLV->szName);
    std::snprintf(pLV->szMapperDev, sizeof pLV->szMapperDev, "/dev/mapper/%s-%s", pVG->szVGName, pLV->szName);
    ZUVOLVMLVInfoPush(&pVG->pLVList, pLV);
    return 0;
}

// A volume (kind 1) or iscsitrg (kind 2) element.
int SpaceMapReferenceParse(const xmlNode *node, SPACE_INFO *pSpace, int kind)
{
    // Both values are gathered first because attributes may come in either order, and the space is
    // not touched until the whole element has been accepted. An unknown attribute rejects the
    // reference.
    char szPath[257] = "";
    char szDevPath[128] = "";
    for (const xmlAttr *attr = node->properties; attr != nullptr; attr = attr->next) {
        AttrValue value(attr);
        bool ok;
        if (NameIs(reinterpret_cast<const xmlNode *>(attr), "path")) {
            ok = CopyValue(szPath, attr, value);
        } else if (NameIs(reinterpret_cast<const xmlNode *>(attr), "dev_path")) {
            ok = CopyValue(szDevPath, attr, value);
        } else {
            Log(LOG_ERR, "%s:%d Unknown attr: '%s'", __FILE_NAME__, __LINE__,
                reinterpret_cast<const char *>(attr->name));
            ok = false;
        }
        if (!ok) {
            return -1;
        }
    }
    // The space is itself a single volume or target of this kind, so the element's path becomes
    // its reference, replacing what the reference attribute stored. The device path plays no part
    // here.
    if (pSpace->type == kind) {
        SpaceFieldCopy(pSpace->szReference, szPath);
        return 0;
    }
    // A pool carries many volumes and targets, so each becomes an LV of its volume group instead
    // of overwriting szReference. Space types other than these two cases end in the error below.
    if (pSpace->type == ZUVO_SPACE_TYPE_POOL) {
        return SpaceMapLVAdd(kind, szPath, szDevPath, pSpace->pVG);
    }
    if (kind == ZUVO_SPACE_TYPE_VOLUME) {
        Log(LOG_ERR, "%s:%d can not distinguish which space it is referenced: %d", __FILE_NAME__, __LINE__,
            pSpace->type);
    } else {
        Log(LOG_ERR, "%s:%d not iscsitrg tag", __FILE_NAME__, __LINE__);
    }
    return -1;
}

int SpaceMapVolumeParse(const xmlNode *node, SPACE_INFO *pSpace)
{
    return SpaceMapReferenceParse(node, pSpace, ZUVO_SPACE_TYPE_VOLUME);
}

int SpaceMapIscsiTrgParse(const xmlNode *node, SPACE_INFO *pSpace)
{
    return SpaceMapReferenceParse(node, pSpace, ZUVO_SPACE_TYPE_ISCSI);
}

// The attributes of an lvm element; false when the volume group must be dropped.
bool SpaceMapVGAttrsRead(const xmlNode *node, LVM_VG_INFO *pVG)
{
    for (const xmlAttr *attr = node->properties; attr != nullptr; attr = attr->next) {
        AttrValue value(attr);
        const auto *a = reinterpret_cast<const xmlNode *>(attr);
        if (NameIs(a, "path")) {
            if (!CopyValue(pVG->szVGPath, attr, value)) {
                return false;
            }
            if (std::strncmp(pVG->szVGPath, "/dev", 4) != 0) {
                Log(LOG_ERR, "%s:%d Bad vg path: %s", __FILE_NAME__, __LINE__, pVG->szVGPath);
            } else if (std::strlen(pVG->szVGPath) > 5) {
                // Skips the five characters of "/dev/", so "/dev/vg1" gives "vg1". A bare "/dev/"
                // has length 5 and sets no name. SpaceMapLVAdd later builds the mapper device from
                // this name.
                SpaceFieldCopy(pVG->szVGName, pVG->szVGPath + 5);
            }
        } else if (NameIs(a, "uuid")) {
            if (!CopyValue(pVG->szUUID, attr, value)) {
                return false;
            }
        } else if (NameIs(a, "designed_pv_counts")) {
            pVG->designedPVCount = std::atoi(value.c_str());
        } else if (NameIs(a, "status")) {
            // Only the exact text "normal" sets the flag; another value, or an empty one, clears
            // it.
            pVG->blNormal = std::strcmp(value.c_str(), "normal") == 0 ? 1 : 0;
        } else if (NameIs(a, "total_size")) {
            // The size conversions stop at the first character that is not a digit and give 0 when
            // there is none, without logging.
            pVG->totalSize = std::strtoull(value.c_str(), nullptr, 10);
        } else if (NameIs(a, "free_size")) {
            pVG->freeSize = std::strtoull(value.c_str(), nullptr, 10);
        } else if (NameIs(a, "pe_size")) {
            pVG->peSize = std::strtoull(value.c_str(), nullptr, 10);
        } else {
            Log(LOG_ERR, "%s:%d Unknown attr: '%s'", __FILE_NAME__, __LINE__,
                reinterpret_cast<const char *>(attr->name));
            return false;
        }
    }
    return true;
}

// Allocates the new group before releasing the old one, so when memory runs out the space keeps
// the group it had.
void SpaceMapLvmParse(const xmlNode *node, SPACE_INFO *pSpace)
{
    LVM_VG_INFO *pVG = ZUVOLVMVGInfoAlloc();
    if (pVG == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return;
    }
    // A second lvm element replaces the first.
    ZUVOLVMVGInfoRelease(pSpace->pVG);
    // Cleared before the attributes are read, so that a rejected replacement leaves null here and
    // not a pointer to the released group.
    pSpace->pVG = nullptr;
    if (!SpaceMapVGAttrsRead(node, pVG)) {
        ZUVOLVMVGInfoRelease(pVG);
        return;
    }
    pSpace->pVG = pVG;
    for (const xmlNode *raids = node->children; raids != nullptr; raids = raids->next) {
        if (!IsElement(raids, "raids")) {
            continue;
        }
        for (const xmlNode *raid = raids->children; raid != nullptr; raid = raid->next) {
            if (IsElement(raid, "raid")) {
                SpaceMapRaidParse(raid, pSpace);
            }
        }
    }
    // Has to run after the loop above, which fills the list. Taking the paths from the space's
    // list and not from the XML means that an array SpaceMapRaidParse rejected is not named as a
    // physical volume.
    for (const RAID_INFO_LIST *p = pSpace->pRAIDList; p != nullptr; p = p->next) {
        if (p->pInfo != nullptr) {
            ZUVLCSzListPush(&pVG->pPVList, p->pInfo->szPath);
        }
    }
}

// Arrays stand either directly under the device or inside an lvm element's "raids". Both ways end
// in the same pRAIDList of the space, but only an lvm element creates a volume group.
void SpaceMapDeviceParse(const xmlNode *node, SPACE_INFO *pSpace)
{
    for (const xmlNode *child = node->children; child != nullptr; child = child->next) {
        if (IsElement(child, "lvm")) {
            SpaceMapLvmParse(child, pSpace);
        } else if (IsElement(child, "raid")) {
            SpaceMapRaidParse(child, pSpace);
        }
    }
}

void SpaceMapReferenceListParse(const xmlNode *node, SPACE_INFO *pSpace)
{
    for (const xmlNode *child = node->children; child != nullptr; child = child->next) {
        if (IsElement(child, "volumes") || IsElement(child, "iscsitrgs")) {
            // Remembers which container this is, so that a volume inside "iscsitrgs", or a target
            // inside "volumes", is skipped. The space's type is not changed for containers; a pool
            // keeps the type it got from its reference attribute.
            bool volumes = NameIs(child, "volumes");
            for (const xmlNode *item = child->children; item != nullptr; item = item->next) {
                if (volumes && IsElement(item, "volume")) {
                    SpaceMapVolumeParse(item, pSpace);
                } else if (!volumes && IsElement(item, "iscsitrg")) {
                    SpaceMapIscsiTrgParse(item, pSpace);
                }
            }
        } else if (IsElement(child, "volume")) {
            // An element directly under the reference decides the type, overriding the guess from
            // the attribute. It must be set before the call, since SpaceMapReferenceParse compares
            // the type with the kind to choose where the path goes.
            pSpace->type = ZUVO_SPACE_TYPE_VOLUME;
            SpaceMapVolumeParse(child, pSpace);
        } else if (IsElement(child, "iscsitrg")) {
            pSpace->type = ZUVO_SPACE_TYPE_ISCSI;
            SpaceMapIscsiTrgParse(child, pSpace);
        }
    }
}

// The attributes of a space element; false when the space cannot be listed.
bool SpaceAttrsRead(const xmlNode *node, SPACE_INFO *pSpace)
{
    static constexpr char kSsdCache[] = "@ssd_cache";
    for (const xmlAttr *attr = node->properties; attr != nullptr; attr = attr->next) {
        AttrValue value(attr);
        const auto *a = reinterpret_cast<const xmlNode *>(attr);
        if (NameIs(a, "path")) {
            if (!CopyValue(pSpace->szPath, attr, value)) {
                return false;
            }
        } else if (NameIs(a, "reference")) {
            const char *v = value.c_str();
            const char *ref = v;
            if (std::strncmp(v, "/volume", 7) == 0) {
                pSpace->type = ZUVO_SPACE_TYPE_VOLUME;
            } else if (std::strcmp(v, "@storage_pool") == 0) {
                pSpace->type = ZUVO_SPACE_TYPE_POOL;
            } else if (std::strcmp(v, "@unused") == 0) {
                pSpace->type = ZUVO_SPACE_TYPE_UNUSED;
            } else if (std::strncmp(v, kSsdCache, sizeof kSsdCache - 1) == 0) {
                pSpace->type = ZUVO_SPACE_TYPE_SSD_CACHE;
                // "@ssd_cache", one separator, then the UUID of the cached space; a bare tag has none.
                ref = value.size() > sizeof kSsdCache ? v + sizeof kSsdCache : "";
            } else {
                // Catches whatever none of the tests above matched, an empty value included.
                pSpace->type = ZUVO_SPACE_TYPE_ISCSI;
            }
            if (std::strlen(ref) >= sizeof pSpace->szReference) {
                Log(LOG_ERR, "%s:%d Value of attr '%s' is too long: '%s'", __FILE_NAME__, __LINE__, "reference",
                    v);
                return false;
            }
            SpaceFieldCopy(pSpace->szReference, ref);
            // Copies the path read so far, so it depends on path standing before reference in the
            // element.
            SpaceFieldCopy(pSpace->szPoolPath, pSpace->szPath);
        }
    }
    return true;
}

// Reads the attributes first because they set the type by which the references are sorted.
// Children are then taken in document order, so a pool's device element must precede its reference
// element for the LVs to find their volume group.
SPACE_INFO *SpaceMapSpaceParse(const xmlNode *node)
{
    SPACE_INFO *pSpace = ZUVOSpaceInfoAlloc();
    if (pSpace == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc for space name='%s'", __FILE_NAME__, __LINE__,
            reinterpret_cast<const char *>(node->name));
        return nullptr;
    }
    if (!SpaceAttrsRead(node, pSpace)) {
        ZUVOSpaceInfoListFree(pSpace);
        return nullptr;
    }
    for (const xmlNode *child = node->children; child != nullptr; child = child->next) {
        if (IsElement(child, "device")) {
            SpaceMapDeviceParse(child, pSpace);
        } else if (IsElement(child, "reference")) {
            SpaceMapReferenceListParse(child, pSpace);
        }
    }
    return pSpace;
}

struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

}  // namespace

extern "C" int ZUVOSpaceMapFileParse(const char *szFile, SPACE_INFO **ppList)
{
    // The name test accepts ".xml" anywhere in the path, not just at the end. On this and the
    // other early returns *ppList is not written, so the caller should set it beforehand.
    if (szFile == nullptr || ppList == nullptr || std::strstr(szFile, ".xml") == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    // Tested before parsing because xmlReadFile returns null for a missing file and for malformed
    // XML alike, and only the latter is to give -1.
    if (access(szFile, F_OK) != 0) {
        return 0;
    }
    // The unique_ptr frees the document on each return path below. The nodes die with it, so a
    // parsed space must hold copies of the values and not pointers into the tree.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadFile(szFile, nullptr, 0));
    if (!doc) {
        Log(LOG_ERR, "%s:%d Failed to parse %s\n", __FILE_NAME__, __LINE__, szFile);
        return -1;
    }
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to get root node from %s\n", __FILE_NAME__, __LINE__, szFile);
        return -1;
    }
    if (!NameIs(root, "spaces")) {
        Log(LOG_ERR, "%s:%d Bad root tag name %s\n", __FILE_NAME__, __LINE__,
            reinterpret_cast<const char *>(root->name));
        return -1;
    }
    SPACE_INFO *pList = nullptr;
    int count = 0;
    for (const xmlNode *node = root->children; node != nullptr; node = node->next) {
        if (!IsElement(node, "space")) {
            continue;
        }
        SPACE_INFO *pSpace = SpaceMapSpaceParse(node);
        if (pSpace == nullptr) {
            continue;
        }
        // When the push fails the space still belongs to this function, so it is freed and not
        // counted. The count thus matches the successful pushes. A file without usable spaces
        // returns 0 like a missing one, but stores a null list.
        if (ZUVOSpaceInfoPush(&pList, pSpace) != 0) {
            ZUVOSpaceInfoListFree(pSpace);
            continue;
        }
        ++count;
    }
    *ppList = pList;
    return count;
}
