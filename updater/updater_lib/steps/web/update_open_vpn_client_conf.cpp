// Adds the down-root plug-in, which runs the client's down script with root's rights after the tunnel has
// dropped them, to every VPN client profile: the settings files "ovpn_*.conf" get it as their "plugin" key,
// the client configurations "client_o*" have their plugin line replaced (one without a plugin line stays as
// it is). Failures are logged; always returns 0.
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/file.h"

namespace {

constexpr const char *kFolder = "/usr/zuvo/etc/zuvovpnclient/openvpn";
constexpr const char *kPlugin =
    "/lib/openvpn/openvpn-down-root.so /usr/zuvo/etc.defaults/zuvovpnclient/scripts/ip-down";

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};

} // namespace

int UpdateOpenVpnClientConf(void)
{
    using zuvo::platform::Log;
    std::unique_ptr<DIR, DirCloser> dir(opendir(kFolder));
    if (!dir) {
        Log(LOG_ERR, "%s:%d Fail to open folder (%s) (%m)", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kFolder);
        return 0;
    }
    // The names are taken before any file changes: each rewrite renames a new file into the folder, which
    // a listing still under way could return again.
    std::vector<std::string> names;
    while (dirent *entry = readdir(dir.get())) {
        // Some file systems give no type in the listing; the file itself then says what it is (a link is no
        // profile of its own).
        struct stat st {};
        if (entry->d_type == DT_REG ||
            (entry->d_type == DT_UNKNOWN && fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISREG(st.st_mode))) {
            names.emplace_back(entry->d_name);
        }
    }
    dir.reset();
    const std::string line = std::string("plugin ") + kPlugin;
    for (const std::string &name : names) {
        // The whole path, however long the name: a cut path would name, or create, another file.
        const std::string path = std::string(kFolder) + "/" + name;
        std::string_view n(name);
        if (n.starts_with("ovpn_") && n.ends_with(".conf")) {
            if (ZUVLCFileSetKeyValue(path.c_str(), "plugin", kPlugin, nullptr) < 0) {
                Log(LOG_ERR, "%s:%d Failed to Set key %s to file %s.", CONFIG_UPDATE_STEP_SOURCE, __LINE__, "plugin",
                    path.c_str());
            }
        } else if (n.starts_with("client_o")) {
            if (ZUVLCFileSetLine(path.c_str(), "plugin", line.c_str(), 0) < 0) {
                Log(LOG_ERR, "%s:%d Failed to Set line to file %s.", CONFIG_UPDATE_STEP_SOURCE, __LINE__, path.c_str());
            }
        }
    }
    return 0;
}
