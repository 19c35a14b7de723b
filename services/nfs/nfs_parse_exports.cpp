// The reader of exports(5) text behind the built-in export-table reader: lines (joined at a backslash
// before the newline, comments from '#'), a path (quoted or with "\ooo" escapes), optional "-" default
// options and clients "host(options)".
#include <charconv>
#include <cstring>

#include "services/nfs/nfs_internal.h"

namespace zuvo::services::nfs {

namespace {

// Entries with more squash ranges than this are cut: no real export needs them, and the writer's line
// must stay of sensible length.
constexpr size_t kMaxIdPairs = 256;

// Accepts only text that is a decimal number from end to end: "12x", an empty text, a leading
// blank or "+", and a value beyond int all give false. A leading minus is allowed.
bool ParseInt(std::string_view text, int &value)
{
    const char *end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc{} && p == end;
}

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The path token with its escapes undone.
std::string Unescape(std::string_view token)
{
    // A backslash counts as an escape only with three octal digits behind it: "\040" becomes (0 <<
    // 6) | (4 << 3) | 0 = 32, a blank. Any other backslash stays as it is. Plain double quotes are
    // dropped, while one written as "\042" survives, since the escape branch takes it first.
    std::string out;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '\\' && i + 3 < token.size() && IsOctal(token[i + 1]) && IsOctal(token[i + 2]) &&
            IsOctal(token[i + 3])) {
            out += static_cast<char>(((token[i + 1] - '0') << 6) | ((token[i + 2] - '0') << 3) | (token[i + 3] - '0'));
            i += 3;
        } else if (token[i] != '"') {
            out += token[i];
        }
    }
    return out;
}

// Splits a line into tokens at blanks, keeping blanks inside the double quotes of the path (the first).
std::vector<std::string_view> Tokens(std::string_view line)
{
    // The tokens are views into the line, so they are valid only as long as the caller's text is.
    // Each holds at least one character, which ParseLine relies on when it looks at token[0].
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        const size_t start = i;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t' && line[i] != '\r'))) {
            // Quotes count only while no token is finished, that is within the path. An unclosed
            // one makes the path run to the end of the line.
            if (line[i] == '"' && tokens.empty()) {
                quoted = !quoted;
            }
            ++i;
        }
        tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// "1-5" or "7" as a pair.
bool IdRange(std::string_view text, std::vector<int> &pairs)
{
    // The first dash splits the text, so "-2" leaves an empty lower bound and is refused. On false
    // the list is unchanged.
    const size_t dash = text.find('-');
    int lo = 0;
    int hi = 0;
    if (dash == std::string_view::npos) {
        if (!ParseInt(text, lo)) {
            return false;
        }
        hi = lo;
    } else if (!ParseInt(text.substr(0, dash), lo) || !ParseInt(text.substr(dash + 1), hi)) {
        return false;
    }
    // Each range takes two ints, hence the halved size. Ranges beyond the limit are dropped but
    // still return true, so the caller goes on reading them as ranges and not as options.
    if (pairs.size() / 2 < kMaxIdPairs) {
        pairs.push_back(lo);
        pairs.push_back(hi);
    }
    return true;
}

// Works through the comma-separated options from left to right on top of what the entry already
// holds, so a later option overrides an earlier one and a client's options override the line's
// defaults. Unknown options are skipped.
void ApplyOptions(std::string_view options, ParsedEntry &e)
{
    std::vector<int> *ids = nullptr; // a squash list whose further ranges follow after commas
    while (!options.empty()) {
        const size_t comma = options.find(',');
        const std::string_view opt = options.substr(0, comma);
        options = comma == std::string_view::npos ? std::string_view{} : options.substr(comma + 1);
        // The comma separates both options and ranges. In "squash_uids=0-15,20,ro" the first piece
        // sets ids, "20" starts with a digit and joins the same list, and "ro" ends the list and
        // is read as an option.
        if (ids != nullptr && !opt.empty() && opt[0] >= '0' && opt[0] <= '9' && IdRange(opt, *ids)) {
            continue;
        }
        ids = nullptr;
        const size_t eq = opt.find('=');
        const std::string_view name = opt.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view{} : opt.substr(eq + 1);
        struct Flag {
            const char *name;
            int set;
            int clear;
        } static constexpr kFlags[] = {
            {"ro", ZUVO_NFSEXP_READONLY, 0},         {"rw", 0, ZUVO_NFSEXP_READONLY},
            {"async", ZUVO_NFSEXP_ASYNC, 0},         {"sync", 0, ZUVO_NFSEXP_ASYNC},
            {"nohide", ZUVO_NFSEXP_NOHIDE, 0},       {"hide", 0, ZUVO_NFSEXP_NOHIDE},
            {"crossmnt", ZUVO_NFSEXP_CROSSMOUNT, 0}, {"nocrossmnt", 0, ZUVO_NFSEXP_CROSSMOUNT},
            {"insecure", ZUVO_NFSEXP_INSECURE_PORT, 0}, {"secure", 0, ZUVO_NFSEXP_INSECURE_PORT},
            {"root_squash", ZUVO_NFSEXP_ROOTSQUASH, 0}, {"no_root_squash", 0, ZUVO_NFSEXP_ROOTSQUASH},
            {"all_squash", ZUVO_NFSEXP_ALLSQUASH, 0}, {"no_all_squash", 0, ZUVO_NFSEXP_ALLSQUASH},
            {"no_subtree_check", ZUVO_NFSEXP_NOSUBTREECHECK, 0}, {"subtree_check", 0, ZUVO_NFSEXP_NOSUBTREECHECK},
            {"insecure_locks", ZUVO_NFSEXP_NOAUTHNLM, 0}, {"no_auth_nlm", ZUVO_NFSEXP_NOAUTHNLM, 0},
            {"secure_locks", 0, ZUVO_NFSEXP_NOAUTHNLM}, {"auth_nlm", 0, ZUVO_NFSEXP_NOAUTHNLM},
            {"noacl", ZUVO_NFSEXP_NOACL, 0},         {"no_acl", ZUVO_NFSEXP_NOACL, 0},
            {"acl", 0, ZUVO_NFSEXP_NOACL},
        };
        bool known = false;
        for (const Flag &f : kFlags) {
            // Flag words match only without a value: "ro=1" sets nothing here.
            if (eq == std::string_view::npos && name == f.name) {
                e.flags = (e.flags | f.set) & ~f.clear;
                known = true;
            }
        }
        if (known) {
            continue;
        }
        int number = 0;
        if (name == "anonuid" && ParseInt(value, number)) {
            e.anonuid = number;
        } else if (name == "anongid" && ParseInt(value, number)) {
            e.anongid = number;
        } else if (name == "fsid" && !value.empty()) {
            // A value that is a whole number becomes the numeric id and sets the flag; other text
            // is kept as the uuid and leaves the flag alone.
            if (ParseInt(value, number)) {
                e.fsid = number;
                e.flags |= ZUVO_NFSEXP_FSID;
            } else {
                e.hasUuid = true;
                e.uuid = value;
            }
        } else if (name == "mountpoint" || name == "mp") {
            e.hasMountpoint = true;
            e.mountpoint = value;
        } else if (name == "refer" || name == "replicas") {
            e.fslocmethod = name == "refer" ? 1 : 2;
            e.fslocdata = value;
        } else if (name == "sec") {
            // A flavour list replaces the inherited one instead of adding to it. Names not in
            // kFlavours are passed over, and the order of the text is kept.
            e.flavours.clear();
            while (!value.empty()) {
                const size_t colon = value.find(':');
                const std::string_view flavour = value.substr(0, colon);
                value = colon == std::string_view::npos ? std::string_view{} : value.substr(colon + 1);
                for (const ZUVO_NFS_FLAVOUR &f : kFlavours) {
                    if (flavour == f.szName && e.flavours.size() < ZUVO_NFS_SEC_MAX) {
                        e.flavours.push_back(&f);
                    }
                }
            }
        } else if (name == "squash_uids" || name == "squash_gids") {
            ids = name == "squash_uids" ? &e.squids : &e.sqgids;
            // Ranges are added behind those inherited from the defaults. If the first one does not
            // parse, ids is reset so that following numbers are not taken as its continuation.
            if (!IdRange(value, *ids)) {
                ids = nullptr;
            }
        }
    }
}

// Turns one joined, comment-free line into one entry per client, all starting from the same path
// and defaults. A blank line, or one whose path is empty or too long for e_path, adds nothing.
void ParseLine(std::string_view line, std::vector<ParsedEntry> &entries)
{
    const std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.empty()) {
        return;
    }
    ParsedEntry defaults;
    defaults.path = Unescape(tokens[0]);
    if (defaults.path.empty() || defaults.path.size() >= sizeof(ZUVO_EXPORTENT{}.e_path)) {
        return;
    }
    defaults.flags = ZUVO_NFSEXP_READONLY | ZUVO_NFSEXP_ROOTSQUASH | ZUVO_NFSEXP_NOSUBTREECHECK;
    defaults.flavours.push_back(&kFlavours[0]);
    bool client = false;
    for (size_t i = 1; i < tokens.size(); ++i) {
        std::string_view token = tokens[i];
        // Defaults reach only the clients to their right, because each client copies them at its
        // own turn. Several such tokens add up.
        if (token[0] == '-') {
            ApplyOptions(token.substr(1), defaults);
            continue;
        }
        // A copy per client keeps the options of one host from leaking into the next.
        ParsedEntry e = defaults;
        const size_t open = token.find('(');
        if (open != std::string_view::npos) {
            const size_t close = token.rfind(')');
            if (close == std::string_view::npos || close < open) {
                continue;
            }
            ApplyOptions(token.substr(open + 1, close - open - 1), e);
            token = token.substr(0, open);
        }
        // Options without a host, as in "(rw)", apply to every host.
        e.host = token.empty() ? "*" : std::string(token);
        client = true;
        entries.push_back(std::move(e));
    }
    // A path standing alone, or with defaults only, is exported to every host.
    if (!client) {
        defaults.host.assign(1, '*');
        entries.push_back(std::move(defaults));
    }
}

} // namespace

std::vector<ParsedEntry> ParseExports(std::string_view text)
{
    std::vector<ParsedEntry> entries;
    std::string line;
    bool quoted = false;
    bool comment = false;
    // The loop runs one step past the end and supplies a newline there, so a last line without one
    // is still parsed.
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\n';
        // The joined newline becomes a blank, so the words on either side stay separate tokens.
        // The quote and comment states carry over: a comment ending in a backslash swallows the
        // next line too.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            line += ' ';
            continue;
        }
        if (c == '\n') {
            ParseLine(line, entries);
            line.clear();
            // Both states end with the line, so an unclosed quote cannot hide the "#" of later
            // lines.
            quoted = comment = false;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '#' && !quoted) {
            // A "#" inside quotes belongs to the path; elsewhere it starts a comment even in the
            // middle of a word.
            comment = true;
        }
        if (!comment) {
            line += c;
        }
    }
    return entries;
}

} // namespace zuvo::services::nfs
