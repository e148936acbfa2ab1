// A folder of documents: every readable text file below it, in sorted order, as the values
// Path, Title, Modified, Part and Text.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include <zlib.h>

#include "folder.h"
#include "formats/utf8text.h"
#include "internal.h"
#include "named_input.h"

namespace dkbuild::detail {
namespace {

namespace fs = std::filesystem;

// Turns a folder tree into a stream of named records, one for each part of a document. The source
// walks the tree up front and returns a closure that shares ownership of the state; contents are
// read as records are pulled, so the parts of a single document are held at a time. Walking and
// loading add to the same tally of skips, which is reported once, when the documents run out. The
// database definition made here must list the fields under the names and meanings the records use.
constexpr int kMaxDepth = 256;        // folders nested deeper are not entered
constexpr size_t kNamedSkips = 5;     // skipped files a warning names, per reason
constexpr size_t kMaxTitleBytes = 200;

struct Document {
    std::string relative;  // below the folder, '/' between names
    fs::path real;         // the file itself, links resolved
    uint64_t size = 0;     // on disk, for the progress
};

// Files left out, by reason, with the first few named.
struct Skips {
    struct Reason {
        long long count = 0;
        std::vector<std::string> names;
    };
    std::map<std::string, Reason> by_reason;
    long long total = 0;
    void add(const std::string& reason, const std::string& name) {
        Reason& r = by_reason[reason];
        ++r.count;
        ++total;
        if (r.names.size() < kNamedSkips) r.names.push_back(name);
    }
};

// Whether p lies inside root (both canonical).
bool inside(const fs::path& p, const fs::path& root) {
    // Compares name by name, not as strings, so /data/docs2 does not pass as lying inside
    // /data/docs. The root itself counts as inside.
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *q != *r) return false;
    return true;
}

// The walk: every directory and file once. Real paths come first; then the links, which
// are followed only where they stay inside the folder, to what no other path has reached,
// so nothing loops and nothing is read twice. The documents end in sorted order.
struct Walk {
    fs::path root;    // canonical
    fs::path output;  // canonical, or empty: the database's folder, left out
    // Keyed by canonical path. The walk extends the canonical root by names that are no links, so
    // its paths compare equal to what follow() gets from fs::canonical.
    std::set<fs::path> dirs_seen, files_seen;
    std::vector<Document> documents;
    Skips skips;
    struct Link {
        fs::path path;
        std::string relative;
        int depth;
    };
    std::vector<Link> links;  // met and not yet followed, in the order met

    void run() {
        dirs_seen.insert(root);
        directory(root, "", 0);
        // The size is read again on each round, since following a link to a folder can append the
        // links found there, and this loop handles those too.
        for (size_t k = 0; k < links.size(); ++k) {
            const Link link = links[k];  // a copy: following it may add links
            follow(link);
        }
        // Links were followed last, so their documents sit at the end until this sort. It compares
        // bytes of the whole relative name: "a.txt" comes before "a/b", as '.' sorts before '/'.
        std::sort(documents.begin(), documents.end(),
                  [](const Document& a, const Document& b) { return a.relative < b.relative; });
    }

    void directory(const fs::path& real, const std::string& relative, int depth) {
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        // An error part-way ends the loop as well, and the entries gathered so far are dropped:
        // the folder is left out as a whole.
        for (fs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
        if (ec) {
            skips.add("folders that cannot be read (" + ec.message() + ")", relative.empty() ? "." : relative + "/");
            return;
        }
        // The order the file system lists entries in is arbitrary. Sorting fixes which link is met
        // first, and so under which name a file reached by two links is kept.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename().native() < b.path().filename().native(); });
        for (const auto& e : entries) {
            const std::string name = e.path().filename().string();
            const std::string below = relative.empty() ? name : relative + "/" + name;
            // Does not follow links, which is what lets them be told apart and put off until the
            // real tree is done.
            const fs::file_status st = e.symlink_status(ec);
            if (fs::is_symlink(st)) links.push_back({e.path(), below, depth});
            else reach(st, e.path(), below, depth);
        }
    }

    void follow(const Link& link) {
        std::error_code ec;
        const fs::path real = fs::canonical(link.path, ec);
        if (ec) return skips.add("links that lead nowhere", link.relative);
        if (!inside(real, root)) return skips.add("links that lead out of the folder", link.relative);
        // The document keeps the name of the link, not that of its target, and the depth counts
        // from the folder that holds the link.
        reach(fs::status(real, ec), real, link.relative, link.depth);
    }

    void reach(const fs::file_status& st, const fs::path& real, const std::string& relative, int depth) {
        if (fs::is_directory(st)) {
            // Tested before the folder is marked as seen, so the output folder is reported under
            // its own reason by whichever path it is reached.
            if (!output.empty() && real == output) return skips.add("the folder the database is written to", relative + "/");
            if (!dirs_seen.insert(real).second) return skips.add("folders already read by another path", relative + "/");
            // A folder directly below the root arrives here with depth 0, so levels 1 to 256 are
            // entered and level 257 is left out.
            if (depth >= kMaxDepth) return skips.add("folders nested deeper than " + std::to_string(kMaxDepth), relative + "/");
            return directory(real, relative, depth + 1);
        }
        if (!fs::is_regular_file(st)) return skips.add("entries that are no regular file", relative);
        if (!files_seen.insert(real).second) return skips.add("files already read by another path", relative);
        std::error_code ec;
        const uint64_t size = fs::file_size(real, ec);
        // A size that cannot be read counts as 0; the document still stays in the list and is
        // judged when it is loaded.
        documents.push_back({relative, real, ec ? 0 : size});
    }
};

struct GzFileClose {
    void operator()(gzFile f) const { gzclose(f); }
};

// A file's bytes, inflated when its name ends in .gz, at most kMaxDocumentBytes of them;
// "" with *problem (a skip reason) when it cannot be read or is longer.
std::string read_document(const Document& d, std::string* problem) {
    // The name below the folder decides, so for a link it is the link's own suffix that counts,
    // not its target's.
    const bool compressed = d.relative.size() > 3 && upper(d.relative.substr(d.relative.size() - 3)) == ".GZ";
    std::string bytes;
    if (!compressed) {
        // Asks for one byte more than the maximum, so that the check at the end can tell a file of
        // exactly the maximum from a longer one.
        auto read = read_whole_file(d.real.string(), kMaxDocumentBytes + 1);
        if (!read) {
            *problem = "files that cannot be read";
            return "";
        }
        bytes = std::move(*read);
    } else {
        const std::unique_ptr<gzFile_s, GzFileClose> gz(gzopen(d.real.c_str(), "rb"));
        if (!gz) {
            *problem = "files that cannot be read";
            return "";
        }
        std::string buf(1 << 16, '\0');
        // Stops once the maximum is passed, so a small file that inflates enormously costs at most
        // the maximum plus one 64 KiB buffer.
        while (bytes.size() <= kMaxDocumentBytes) {
            const int got = gzread(gz.get(), buf.data(), static_cast<unsigned>(buf.size()));
            if (got < 0) {
                *problem = "compressed files that are damaged";
                return "";
            }
            if (got == 0) break;
            bytes.append(buf, 0, static_cast<size_t>(got));
        }
        // A truncated file can end with a plain 0 from gzread, and the error shows only here. When
        // the loop stopped for length, the status is ignored and the size check below gives the
        // reason.
        int status = Z_OK;
        gzerror(gz.get(), &status);
        if (status != Z_OK && status != Z_STREAM_END && bytes.size() <= kMaxDocumentBytes) {
            *problem = "compressed files that are damaged";
            return "";
        }
    }
    if (bytes.size() > kMaxDocumentBytes) {
        *problem = "files whose text passes " + std::to_string(kMaxDocumentBytes >> 20) + " MiB";
        return "";
    }
    return bytes;
}

// The day the file was last modified (UTC), as 2024-03-05.
std::string modified_date(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec) return "";
    // Rounds down rather than towards zero, so a time before 1970 keeps its own day: one hour
    // before the epoch is day -1, 1969-12-31.
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::file_clock::to_sys(t));
    const std::chrono::year_month_day ymd(days);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return buf;
}

std::string display_name(const Document& d) {
    std::string name = fs::path(d.relative).filename().string();
    // "notes/a.txt.gz" is shown as "a.txt"; a file named just ".gz" keeps its name.
    if (name.size() > 3 && upper(name.substr(name.size() - 3)) == ".GZ") name.resize(name.size() - 3);
    return name;
}

// A title cut to kMaxTitleBytes at a character boundary.
std::string short_title(std::string t) {
    if (t.size() <= kMaxTitleBytes) return t;
    t.resize(dk::fmt::Utf8CutBefore(t, kMaxTitleBytes));
    return t;
}

void warn_skips(const Skips& s, size_t documents, const std::string& dir, const std::function<void(const std::string&)>& warn) {
    if (!warn || s.total == 0) return;
    warn(dir + ": " + std::to_string(documents) + " files read, " + std::to_string(s.total) + " left out:");
    for (const auto& [reason, r] : s.by_reason) {
        std::string names;
        for (const auto& n : r.names) names += (names.empty() ? "" : ", ") + n;
        // With 7 files under one reason, the count says 7, five names follow and ", ..." stands
        // for the other two.
        warn(dir + ": " + std::to_string(r.count) + " left out as " + reason + ": " + names +
             (r.count > static_cast<long long>(r.names.size()) ? ", ..." : ""));
    }
}

// What the source yields, one record at a time: the documents in order, each in its parts.
struct FolderState {
    std::string dir;
    Walk walk;
    size_t next = 0, read = 0;  // documents: the next to load, those read
    std::vector<std::string> parts;  // of the current document, last first
    size_t part_count = 0;
    std::vector<std::pair<std::string, std::string>> head;  // Path, Title, Modified of it
    std::function<void(const std::string&)> warn;
    std::shared_ptr<InputMeter> meter;
    bool finished = false;

    // The next document's parts; false when it is skipped.
    bool load(const Document& d) {
        std::string problem;
        std::string bytes = read_document(d, &problem);
        if (!problem.empty()) {
            walk.skips.add(problem, d.relative);
            return false;
        }
        const DocumentKind kind = document_kind(d.relative);
        if (const std::string why = binary_reason(bytes, kind); !why.empty()) {
            walk.skips.add("binary files (a zero byte, or bytes that are not UTF-8 outside HTML, in the first " +
                               std::to_string(kSniffBytes / 1024) + " KiB)",
                           d.relative + " (" + why + ")");
            return false;
        }
        // A byte order mark left in place would become part of the text and would hide a "#" at
        // the start of a Markdown file from markdown_title.
        if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
        DocumentText doc;
        if (kind == DocumentKind::Html) {
            doc = html_document(bytes);
        } else {
            if (kind == DocumentKind::Markdown) doc.title = markdown_title(bytes);
            doc.text = std::move(bytes);
        }
        if (trim_view(doc.title).empty()) doc.title = display_name(d);
        // An empty text gives one empty part, so a loaded document yields at least one record.
        parts = split_parts(doc.text, kMaxPartBytes);
        std::reverse(parts.begin(), parts.end());
        part_count = parts.size();
        // Path must stay first, because yield() takes the record's origin from head[0]. Blanks are
        // squeezed before the title is cut, so they do not use up its bytes.
        head = {{"Path", d.relative}, {"Title", short_title(squeeze_blanks(doc.title, 0))}, {"Modified", modified_date(d.real)}};
        return true;
    }

    bool yield(NamedRecord& rec) {
        while (parts.empty()) {
            if (next >= walk.documents.size()) {
                // A caller may ask again after the end; the flag keeps the warnings from being
                // given twice.
                if (!finished) warn_skips(walk.skips, read, dir, warn);
                finished = true;
                return false;
            }
            const Document& d = walk.documents[next++];
            if (load(d)) ++read;
            // Skipped documents count as well, since the total was summed over the whole list;
            // otherwise the progress would not reach it.
            if (meter) meter->done += d.size;
        }
        rec = NamedRecord{};
        rec.origin = dir + "/" + head[0].second;
        rec.line = 0;
        rec.values = head;
        if (part_count > 1)
            rec.values.emplace_back("Part", std::to_string(part_count - parts.size() + 1) + " of " + std::to_string(part_count));
        // The part number above relies on this part still being in the list: with 3 parts, 3 left
        // gives "1 of 3" and 2 left gives "2 of 3". Hence the removal comes last.
        rec.values.emplace_back("Text", std::move(parts.back()));
        parts.pop_back();
        return true;
    }
};

}  // namespace

DbDefinition folder_definition() {
    DbDefinition d;
    for (const char* n : {"Path", "Title", "Modified", "Part", "Text"}) d.fields.push_back({n, 0, 'A', "", false});
    // Positions in the field list above; a field inserted or moved there needs these changed as
    // well.
    constexpr int kPath = 0, kTitle = 1, kModified = 2, kText = 4;
    IndexDef words;
    words.name = "WORDS";
    words.fields = {kTitle, kText};
    words.data_field = kText;
    IndexDef title;
    title.name = "TITLE";
    title.fields = {kTitle};
    title.mode = TermMode::Whole;
    IndexDef path;
    path.name = "PATH";
    path.fields = {kPath};
    IndexDef year;
    year.name = "MODIFIED";
    year.type = '1';
    year.fields = {kModified};
    year.mode = TermMode::Years;
    d.indexes = {words, title, path, year};
    // Formats number the fields from 1, while the indexes above count from 0. Here the first
    // column covers 0 to 38 and the second starts at 40, which leaves a blank between them.
    d.formats.push_back({"PATH                                    TITLE", {{{kPath + 1, 0, 39}, {kTitle + 1, 40, 38}}}});
    d.formats.push_back({"TITLE                                                        MODIFIED",
                         {{{kTitle + 1, 0, 60}, {kModified + 1, 61, 10}}}});
    d.help_fields = {"The file's name below the folder.", "The page's title or first heading, else the file name.",
                     "The day of the file's last change (UTC).", "Which part of a long text the record holds.",
                     "The document's text."};
    return d;
}

NamedSource folder_source(const std::string& dir, std::string* error, std::function<void(const std::string&)> warn,
                          std::shared_ptr<InputMeter> meter, const std::string& output_dir) {
    std::error_code ec;
    auto state = std::make_shared<FolderState>();
    state->dir = dir;
    state->warn = std::move(warn);
    state->meter = std::move(meter);
    state->walk.root = fs::canonical(dir, ec);
    if (ec || !fs::is_directory(state->walk.root, ec)) {
        *error = dir + ": is not a folder that can be read";
        return {};
    }
    if (!output_dir.empty()) {
        std::error_code missing;  // a folder not made yet holds nothing to leave out
        state->walk.output = fs::canonical(output_dir, missing);
        // Only the root itself is refused. An output folder further down is skipped by the walk,
        // and one that does not exist leaves this path empty, which turns that test off.
        if (state->walk.output == state->walk.root) {
            *error = dir + ": the database would be written into the folder it reads; give -o another folder";
            return {};
        }
    }
    std::error_code probe;
    // Opened once just to test it: inside the walk an unreadable root would be a mere skip, and
    // the result an empty database instead of an error.
    fs::directory_iterator first(state->walk.root, probe);
    if (probe) {
        *error = dir + ": cannot be read (" + probe.message() + ")";
        return {};
    }
    state->walk.run();
    // The walk is complete at this point, so the total is known before the first record is pulled.
    if (state->meter) {
        uint64_t total = 0;
        for (const Document& d : state->walk.documents) total += d.size;
        state->meter->total = total;
    }
    // Copies of the returned function share one state, and so one position in the documents.
    return [state](NamedRecord& rec) { return state->yield(rec); };
}

}  // namespace dkbuild::detail
