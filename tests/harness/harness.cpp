/*
 * Runs the program under test against a scripted input source and reads back what it drew. A
 * Script collects steps in order; install_headless moves them into a back-end and makes that the
 * current platform, and run_program then plays a whole session on it. The screen readers look at
 * plat::video() at the moment of the call, so tests mostly call them from check steps, while the
 * page is still up. TempDir and write_cfg lay out the files a session reads, and build_checked
 * makes a real database for it.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "main/main.h"
#include "platform/platform.h"

namespace dkt {

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string text(int page, int row, int col, int len) {
    std::string s;
    const auto& v = plat::video();
    for (int i = 0; i < len; ++i) {
        // Cells are counted across the whole page, so a run past the row's end goes on in the next
        // row: with 80 columns, row 0, column 78 and length 4 read columns 78 and 79, then 0 and 1
        // of row 1. At the page's end the string simply stops, shorter than len.
        const int pos = row * plat::kCols + col + i;
        if (pos >= plat::kRows * plat::kCols) break;
        s += static_cast<char>(v.ch(page, pos / plat::kCols, pos % plat::kCols));
    }
    return s;
}

std::string row_text(int page, int row) { return text(page, row, 0, plat::kCols); }

std::string shown(int page, int row, int col, int len) {
    return plat::video().shown_text(page, row, col, len);
}

std::string trimmed_row(int page, int row) {
    std::string s = row_text(page, row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int attr(int page, int row, int col) { return plat::video().attr(page, row, col); }

int displayed_page() { return plat::video().displayed; }

// The reference is to the live state; copy it to compare a cursor before and after a step.
const plat::CursorState& cursor(int page) { return plat::video().cursor[static_cast<size_t>(page)]; }

Script& Script::typed(std::string_view utf8) {
    plat::ClusterReader reader(utf8, plat::TextForm::Utf8);
    plat::Cluster c;
    while (reader.next(c)) {
        // One step per code point, base first: a base with two marks becomes three steps.
        std::u32string chars(1, c.base);
        for (int i = 0; i < c.mark_count; ++i) chars += c.marks[static_cast<size_t>(i)];
        if (c.mark_count > 0 && c.base == U' ') chars.erase(0, 1);  // a lone mark
        for (const char32_t ch : chars) {
            plat::ScriptStep s;
            s.kind = plat::ScriptStep::Kind::Typed;
            s.code = static_cast<int>(ch);
            steps.push_back(std::move(s));
        }
    }
    return *this;
}

Script& Script::key(int code) {
    plat::ScriptStep s;
    s.kind = plat::ScriptStep::Kind::Key;
    s.code = code;
    steps.push_back(std::move(s));
    return *this;
}

Script& Script::keys(std::string_view chars) {
    // Through unsigned char, so that byte 0x82 is key 130 and not a negative code where char is
    // signed.
    for (char c : chars) key(static_cast<unsigned char>(c));
    return *this;
}

Script& Script::ext(int scan) {
    plat::ScriptStep s;
    s.kind = plat::ScriptStep::Kind::ExtKey;
    s.code = scan;
    steps.push_back(std::move(s));
    return *this;
}

// fn runs long after this call returns, so whatever it captures by reference must outlive the
// session.
Script& Script::check(std::function<void()> fn, std::string label) {
    plat::ScriptStep s;
    s.kind = plat::ScriptStep::Kind::Check;
    s.check = std::move(fn);
    s.label = std::move(label);
    steps.push_back(std::move(s));
    return *this;
}

// Sets a state, not an event: the buttons stay down through later wait steps until a step with
// buttons 0.
Script& Script::mouse(int row, int col, int buttons) {
    plat::ScriptStep s;
    s.kind = plat::ScriptStep::Kind::Mouse;
    s.row = row;
    s.col = col;
    s.buttons = buttons;
    steps.push_back(std::move(s));
    return *this;
}

Script& Script::click(int row, int col) { return mouse(row, col, 1).mouse(row, col, 0); }

Script& Script::tap(int row, int col, int buttons) {
    plat::ScriptStep s;
    s.kind = plat::ScriptStep::Kind::Tap;
    s.row = row;
    s.col = col;
    s.buttons = buttons;
    steps.push_back(std::move(s));
    return *this;
}

Script& Script::right_click(int row, int col) { return mouse(row, col, 2).mouse(row, col, 0); }

Script& Script::wait(int ms) {
    plat::ScriptStep s;
    s.kind = plat::ScriptStep::Kind::Wait;
    s.code = ms;
    steps.push_back(std::move(s));
    return *this;
}

Script& Script::idle(int n) {
    // Separate steps, because each one answers a single poll; one longer wait would not do.
    for (int i = 0; i < n; ++i) wait(0);
    return *this;
}

plat::HeadlessBackend& install_headless(Script script, bool with_mouse) {
    auto backend = std::make_unique<plat::HeadlessBackend>(with_mouse);
    backend->script = std::move(script.steps);
    // Taken before the move empties the pointer. It is good only while this back-end stays
    // installed, so don't use it after installing another.
    auto& ref = *backend;
    plat::set_backend(std::move(backend));
    return ref;
}

RunResult run_program(const std::vector<std::string>& args, Script script, bool with_mouse) {
    auto& backend = install_headless(std::move(script), with_mouse);
    RunResult r;
    try {
        std::vector<std::string> full{"C:\\DK\\DELVEKIT"};
        full.insert(full.end(), args.begin(), args.end());
        r.status = dk::RunDelvekit(full);
    } catch (const plat::ScriptExhausted&) {
        // The session was cut short here, so status keeps its initial 0 and says nothing about
        // success.
        r.script_ran_out = true;
        ADD_FAILURE() << "the program asked for more input than the script holds";
    }
    r.beeps = backend.beeps;
    r.clock_ms = backend.clock_ms;
    // Leftover steps may include checks that never ran, which would otherwise pass unnoticed.
    if (!backend.script.empty())
        ADD_FAILURE() << "the program ended with " << backend.script.size() << " script steps unused";
    return r;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    old_ = std::filesystem::current_path();
    // The process id separates test processes running at once, the counter the objects within one:
    // "dk-test-4711-0", then "dk-test-4711-1".
    path_ = std::filesystem::temp_directory_path() /
            ("dk-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left its directory behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Leave the directory before removing it, as some systems refuse to delete the current one.
    // The error_code forms keep the destructor from throwing.
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_cfg(const TempDir& dir, const std::string& base, const CfgContents& layout) {
    std::string cfg = "\\POST.DAT~\n\\LV2.DAT~\n\\LV3.DAT~\n\\RECS.DAT~\n\\DB.HLP~\n\\X~\n";
    // The counts go fields, indexes, formats, but the index lines come before the field lines
    // below. Two fields, one index and three formats give "2 1 3", then one index line, two field
    // lines and three format lines.
    cfg += std::to_string(layout.field_lines.size()) + " " + std::to_string(layout.index_lines.size()) +
           " " + std::to_string(layout.formats.size()) + "\n";
    cfg += layout.title + "~\n";
    for (const auto& l : layout.index_lines) cfg += l + "\n";
    for (const auto& l : layout.field_lines) cfg += l + "\n";
    for (const auto& l : layout.formats) cfg += l + "\n";
    // Added as it stands, so the caller supplies the line ends.
    cfg += layout.commands;
    dir.write(base + ".cfg", cfg);
    // Writing truncates, so put data into these files after this call, or turn create_files off.
    if (layout.create_files)
        for (const char* f : {"POST.DAT", "LV2.DAT", "LV3.DAT", "RECS.DAT"}) dir.write(f, "");
}

std::string drive_arg(const TempDir& dir) { return "E=" + dir.path().string(); }

}  // namespace dkt

namespace dkt {

dkbuild::BuildResult build_checked(const dkbuild::DbDefinition& def,
                                   const std::vector<dkbuild::Record>& records,
                                   const std::string& out_dir) {
    auto result = dkbuild::build_database(def, records, out_dir);
    if (!result.ok) {
        ADD_FAILURE() << "build failed: " << result.error;
        // Nothing to check after a failed build. The failures here don't stop the test, so a
        // caller that needs the database must look at ok.
        return result;
    }
    const auto report = dkbuild::check_database(result.cfg_path, out_dir);
    for (const auto& problem : report.problems) ADD_FAILURE() << "checker: " << problem;
    return result;
}

}  // namespace dkt
