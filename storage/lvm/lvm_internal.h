// What the LVM functions share: the runner of the LVM tools and the parsing of their listings.
// The tools are run without a shell: VG paths, LV names, devices, mapper names and mount points come from
// callers, the kernel and other programs, and must never become shell text. The command line is still
// shown in the logs as the tools' users know it.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "zuvocore/proc.h"
#include "zuvostorage/lvm.h"

namespace zuvo::storage::detail {

// Where a tool's output goes.
enum class LvmOut {
    DevNull,     // "> /dev/null 2>&1"
    Collect,     // standard output read by the caller, "2>/dev/null"
    ExpandLog,   // "> /var/log/lv_log_expand 2>&1"
};

inline constexpr size_t kLvmNameMax = 127;  // the records' name and path fields

// True when every name fits the records' fields (a longer one would be cut into another name).
inline bool LvmNamesFit(std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        if (n == nullptr || *n == '\0' || std::strlen(n) > kLvmNameMax) {
            return false;
        }
    }
    return true;
}

// Runs argv[0] with argv. Returns the exit status, -1 when it could not be run or was killed. *pText gets
// the command line for the logs; *pOutput the standard output with LvmOut::Collect.
inline int LvmRun(const std::vector<std::string> &args, std::string *pText, LvmOut out = LvmOut::DevNull,
                  std::string *pOutput = nullptr)
{
    std::vector<char *> argv;
    std::string text;
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
        if (!text.empty()) {
            text += ' ';
        }
        text += a.find_first_of("|") != std::string::npos ? "'" + a + "'" : a;
    }
    argv.push_back(nullptr);
    ZUVLPROCOPT opt{};
    char *output = nullptr;
    switch (out) {
    case LvmOut::DevNull:
        text += " > /dev/null 2>&1";
        break;
    case LvmOut::Collect:
        opt.pszOutput = &output;
        text += " 2>/dev/null";
        break;
    case LvmOut::ExpandLog:
        opt.szStdout = "/var/log/lv_log_expand";
        opt.flags = ZUVLC_PROC_ERR_TO_OUT;
        text += " > /var/log/lv_log_expand 2>&1";
        break;
    }
    if (pText != nullptr) {
        *pText = text;
    }
    int rc = ZUVLCProcExecArgvEx(args[0].c_str(), argv.data(), &opt);
    if (pOutput != nullptr) {
        *pOutput = output != nullptr ? output : "";
    }
    std::free(output);
    return rc;
}

// The lines of a listing, without their newlines.
inline std::vector<std::string> LvmLines(const std::string &output)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t nl = output.find('\n', start);
        if (nl == std::string::npos) {
            nl = output.size();
        }
        lines.push_back(output.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// The non-empty fields of a line split at any of delims.
inline std::vector<std::string> LvmFields(std::string_view line, std::string_view delims)
{
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        size_t start = line.find_first_not_of(delims, i);
        if (start == std::string_view::npos) {
            break;
        }
        size_t end = line.find_first_of(delims, start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        fields.emplace_back(line.substr(start, end - start));
        i = end;
    }
    return fields;
}

// A size as the tools print it: decimal digits, read up to the unit letter. False without a digit.
inline bool LvmSize(const std::string &field, unsigned long long *pValue)
{
    if (field.empty() || field[0] < '0' || field[0] > '9') {
        return false;
    }
    errno = 0;
    *pValue = std::strtoull(field.c_str(), nullptr, 10);
    return errno == 0;
}

// Copies text into a fixed field; false when it does not fit.
template <size_t N>
inline bool LvmCopy(char (&field)[N], std::string_view text)
{
    if (text.size() >= N) {
        return false;
    }
    if (!text.empty()) {
        std::memcpy(field, text.data(), text.size());
    }
    field[text.size()] = '\0';
    return true;
}

// What the PV query tells of one device: whether pvs lists it, its VG (empty for a PV outside any VG) and the
// first LV on it (empty when it carries none). Returns 1 listed, 0 not listed, -1 when pvs cannot be run or
// the device's line is garbled.
struct LvmPvPlace {
    std::string vg;
    std::string lv;
};
int LvmPvPlaceGet(const char *szDevice, LvmPvPlace *pPlace);

}  // namespace zuvo::storage::detail

namespace zuvo::storage::detail {

// True for "/dev/vg" followed by decimal digits and nothing else: the only paths that are removed whole.
inline bool LvmIsVGPath(const char *szPath)
{
    if (szPath == nullptr || std::strncmp(szPath, "/dev/vg", 7) != 0 || szPath[7] == '\0') {
        return false;
    }
    for (const char *p = szPath + 7; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    return std::strlen(szPath) <= kLvmNameMax;
}

// How a failed change is logged: "Failed to do '<command>'" or "Failed to '<command>'".
enum class LvmFailText { Do, Bare };

// Runs a change and logs its command line when it fails. Returns 0 or -1.
inline int LvmChange(const std::vector<std::string> &args, LvmFailText how, const char *file, int line,
                     LvmOut out = LvmOut::DevNull)
{
    std::string text;
    if (LvmRun(args, &text, out) != 0) {
        if (how == LvmFailText::Do) {
            platform::Log(LOG_ERR, "%s:%d Failed to do '%s'", file, line, text.c_str());
        } else {
            platform::Log(LOG_ERR, "%s:%d Failed to '%s'", file, line, text.c_str());
        }
        return -1;
    }
    return 0;
}

inline void LvmBadParameters(const char *file, int line)
{
    platform::Log(LOG_ERR, "%s:%d Bad parameters", file, line);
}

// vgchange with "-ay" or "-an" on one VG, or on all for NULL. Returns 0 or -1.
inline int LvmVGChange(const char *szFlag, const char *szVGPath, const char *file, int line)
{
    std::vector<std::string> args{"/sbin/vgchange", szFlag};
    if (szVGPath != nullptr) {
        if (!LvmNamesFit({szVGPath})) {
            LvmBadParameters(file, line);
            return -1;
        }
        args.emplace_back(szVGPath);
    }
    return LvmChange(args, LvmFailText::Do, file, line);
}

// Removes, in passes, the PVs that pick chooses from the pvs listing, each with its VG ("/dev/vg" paths
// only). With keepSharedVGs a PV whose VG has PVs that pick does not choose (or that are missing) is left
// alone with its VG and logged. Returns 0 once a pass finds nothing to remove, -1 when the tools cannot be
// run or every removal of a pass failed.
int LvmPVsRemove(const std::function<bool(const LVM_PV_SB &)> &pick, bool keepSharedVGs);

// The leftover PVs and VGs on the members of a deleted space: only devices named exactly in members, and
// never a VG that also lives on other devices.
int LvmMemberPVsRemove(const std::vector<std::string> &members);

}  // namespace zuvo::storage::detail
