// Messages on standard error show control bytes as \xNN: no file or name can send
// control sequences to the terminal through them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "harness.h"
#include "platform/safe_text.h"

namespace {

TEST(SafeText, ControlBytesAreEscapedAndTextShowsAsOnScreen) {
    const std::pair<std::string, std::string> cases[] = {
        {"E:\\DB\\POST.DAT", "E:\\DB\\POST.DAT"},
        {"a\x1b]0;title\x07z", "a\\x1b]0;title\\x07z"},
        {std::string("nul\0tab\tcr\r\x7f", 12), "nul\\x00tab\\x09cr\\x0d\\x7f"},
        {"\x82t\x82", "\xc3\xa9t\xc3\xa9"},                         // code page 437 e-acute
        {"\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},   // box corners, not UTF-8
        {"Jos\xc3\xa9", "Jos\xc3\xa9"},                             // UTF-8 host names stay
        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},                          // C1 CSI as UTF-8
        {"Jos\xc3\xa9 \x82", "Jos\xe2\x94\x9c\xe2\x8c\x90 \xc3\xa9"},     // not all UTF-8: CP437
        {"\x9b" "2J", "\xc2\xa2" "2J"},                             // 0x9B alone is a cent sign
        {"a\xe2\x80\xae" "b", "a\\xe2\\x80\\xaeb"},                    // right-to-left override
        {"\xe2\x80", "\xce\x93\xc3\x87"},                           // cut-off UTF-8: glyphs
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(plat::safe_text(in), out) << in;
}

struct Captured {
    int status = -1;
    std::string err;
};

Captured RunCapturingStderr(const std::string& cmd) {
    Captured c;
    std::FILE* p = ::popen((cmd + " 2>&1 >/dev/null").c_str(), "r");
    if (!p) return c;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) c.err.append(buf, n);
    const int st = ::pclose(p);
    c.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return c;
}

std::string Bin(const char* name) {
    const char* dir = std::getenv("DELVEKIT_BIN");
    return std::string(dir ? dir : "bin") + "/" + name;
}

// A configuration naming a database file with a title-change and a screen-clear sequence
// in its path: the start-up failure repeats the name on stderr with the bytes escaped.
TEST(SafeText, ProblemOpeningFileOnStderrCarriesNoEscapeSequence) {
    dkt::TempDir dir;
    dkt::CfgContents contents;
    dkt::write_cfg(dir, "DB", contents);
    std::string cfg;
    {
        std::FILE* f = std::fopen("DB.cfg", "rb");
        ASSERT_TRUE(f);
        char buf[4096];
        cfg.assign(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    cfg.replace(cfg.find("\\POST.DAT"), 9, "\\P\x1b]0;owned\x07\x1b[2J.DAT");
    dir.write("DB.cfg", cfg);
    const Captured r = RunCapturingStderr(Bin("delvekit-search") + " DB " + dkt::drive_arg(dir) + " NONE.SET");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("PROBLEM OPENING FILE"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x07'), std::string::npos);

    const Captured b = RunCapturingStderr(Bin("delvekit-build") + " help 'in\x1b[2J.txt' -o out.hlp");
    EXPECT_EQ(b.status, 1);
    EXPECT_NE(b.err.find("in\\x1b[2J.txt"), std::string::npos) << b.err;
    EXPECT_EQ(b.err.find('\x1b'), std::string::npos);
}

}  // namespace
