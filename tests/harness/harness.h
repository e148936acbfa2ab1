// Test support: the scripted headless platform, screen reading, temporary directories
// and small hand-made configurations.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dkbuild.h"
#include "platform/headless.h"

namespace dkt {

// A whole file's bytes (empty when it cannot be read), and a file written whole.
std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, std::string_view bytes);

// ---------------------------------------------------------------- the screen as seen
std::string text(int page, int row, int col, int len);  // code page 437 bytes
std::string row_text(int page, int row);                 // all 80 characters of a row
// What `len` cells from (row, col) show, in UTF-8 (code page 437 bytes as their glyphs; a
// double-width character once, for its two cells).
std::string shown(int page, int row, int col, int len);
int attr(int page, int row, int col);
int displayed_page();
const plat::CursorState& cursor(int page);
// The row text with trailing blanks removed.
std::string trimmed_row(int page, int row);

// ---------------------------------------------------------------- input scripts
class Script {
public:
    Script& key(int code);
    Script& keys(std::string_view chars);
    Script& ext(int scan);
    // Characters typed, from UTF-8 text: each as the keyboard delivers it (its code page
    // 437 byte, or the TypedUnicode key).
    Script& typed(std::string_view utf8);
    Script& enter() { return key(13); }
    Script& esc() { return key(27); }
    // A checkpoint: runs when the program next asks for input.
    Script& check(std::function<void()> fn, std::string label = {});
    Script& mouse(int row, int col, int buttons);  // pointer over a cell, buttons held
    Script& click(int row, int col);                // left press, then release
    // Press and release in one step (one read), as a touchpad tap arrives.
    Script& tap(int row, int col, int buttons = 1);
    Script& right_click(int row = 0, int col = 0);
    Script& wait(int ms);                           // advance the virtual clock
    // Lets the program poll n times without input (a step that does nothing).
    Script& idle(int n = 1);

    std::deque<plat::ScriptStep> steps;
};

struct RunResult {
    int status = 0;
    int beeps = 0;
    bool script_ran_out = false;
    uint64_t clock_ms = 0;
};

// Installs a headless back-end with the script and runs a whole session of the program.
// A test fails when the program asks for input after the script's end.
RunResult run_program(const std::vector<std::string>& args, Script script, bool with_mouse = false);

// Installs a headless back-end with the script (for calling one screen routine directly).
plat::HeadlessBackend& install_headless(Script script, bool with_mouse = false);

// ---------------------------------------------------------------- files
// A fresh temporary directory that is the current directory for the test's lifetime.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
    std::filesystem::path old_;
};

// A configuration file (BASE.cfg) whose four database files exist (empty) in dir, with
// the given index lines, field lines, browse formats and trailing commands. Paths in the
// file are "\NAME"; run with drive "E=<dir>".
struct CfgContents {
    std::string title = "TEST DATABASE";
    std::vector<std::string> index_lines{"TITLE~ 3 2 13 5 0 0 0 0"};
    std::vector<std::string> field_lines{"Title~ 80 A"};
    std::vector<std::string> formats{"Title~ 1 1 60"};
    std::string commands;
    bool create_files = true;
};
void write_cfg(const TempDir& dir, const std::string& base, const CfgContents& layout);
std::string drive_arg(const TempDir& dir);  // "E=<dir>"

// Builds a database with the builder and runs the checker over it; a test fails when the
// build fails or the checker finds anything.
dkbuild::BuildResult build_checked(const dkbuild::DbDefinition& def,
                                   const std::vector<dkbuild::Record>& records,
                                   const std::string& out_dir);

// Runs a routine over the script; fails the test when the routine asks for input after the
// script's end or leaves steps of it unused.
template <typename F>
auto Drive(plat::HeadlessBackend& backend, F&& f) {
    try {
        auto r = f();
        EXPECT_TRUE(backend.script.empty()) << backend.script.size() << " script steps unused";
        return r;
    } catch (const plat::ScriptExhausted&) {
        ADD_FAILURE() << "the routine asked for more input than the script holds";
        return decltype(f())();
    }
}

}  // namespace dkt
