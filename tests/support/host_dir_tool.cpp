#include "tests/support/host_dir_tool.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/mount.h>
#include <unistd.h>

namespace zuvo::test {

namespace {

// Makes the folder of path writable once: the host's folder is kept visible under "/.sandbox/host", a
// folder of links to it takes its place.
void MakeFolderWritable(const std::string &path)
{
    // For "/usr/sbin/adsl-start" the folder is "/usr/sbin" and its flat name "_usr_sbin", which
    // keeps the two side folders of each replaced folder apart.
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string flat = folder;
    for (char &c : flat) {
        c = c == '/' ? '_' : c;
    }
    const std::string host = "/.sandbox/host/" + flat;
    const std::string links = "/.sandbox/links/" + flat;
    // The links folder doubles as the mark that this folder was already replaced, so a second tool
    // does not stack the mounts again.
    if (Exists(links)) {
        return;
    }
    MakeDirs(host);
    MakeDirs(links);
    // Must come before the folder is covered below, as the host's files could not be reached by
    // their old path afterwards.
    if (mount(folder.c_str(), host.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        std::perror("bind host folder");
        std::abort();
    }
    for (const std::string &name : ListDir(host)) {
        // Links lead to the copy under "/.sandbox/host"; a link to the original path would lead
        // back to itself once the folder is covered.
        if (symlink((host + "/" + name).c_str(), (links + "/" + name).c_str()) != 0) {
            std::perror("link host file");
            std::abort();
        }
    }
    if (mount(links.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        std::perror("bind writable folder");
        std::abort();
    }
}

} // namespace

void InstallHostDirTool(const std::string &path, const ToolAnswer &answer)
{
    if (!Exists(path)) {
        MakeFolderWritable(path);
        WriteFile(path, "");
    }
    InstallTool(path, answer);
}

void InstallHostDirScriptTool(const std::string &path, const std::string &body)
{
    if (!Exists(path)) {
        MakeFolderWritable(path);
        WriteFile(path, "");
    }
    InstallScriptTool(path, body);
}

} // namespace zuvo::test
