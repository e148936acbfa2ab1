// The program's own help file, as the build installs it beside the program: every topic
// the screens ask for is there, fits the viewer, and the viewer shows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "help/help.h"
#include "main/main.h"
#include "platform/dosfs.h"
#include "utils/utils.h"

using namespace dk;

namespace {

// Without DELVEKIT_BIN the path is relative to the current directory, so a test that changes
// directory has to make it absolute first.
std::filesystem::path InstalledHelp() {
    const char* bin = std::getenv("DELVEKIT_BIN");
    return std::filesystem::path(bin != nullptr ? bin : "bin") / "DELVEKIT.HLP";
}

// Binary mode keeps the CR LF pairs and the byte offsets of the table exact. A file that can't be
// opened gives an empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads the little-endian 32-bit entry k, highest byte first: bytes 2C 00 00 00 give 44. The
// caller must know that 4 * k + 4 bytes exist. The cast keeps bytes above 7F from being
// sign-extended.
uint32_t Entry(const std::string& file, size_t k) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(file[4 * k + static_cast<size_t>(i)]);
    return v;
}

// The text of topic k read straight from the table (independently of the viewer).
std::optional<std::string> Topic(const std::string& file, size_t k) {
    if (4 * k + 4 > file.size() || Entry(file, k) == 0) return std::nullopt;
    const uint32_t start = Entry(file, k);
    // The topic ends at the next nonzero entry, since topics without text hold 0. The table can't
    // reach past this topic's own start, so the scan stops there rather than read text as offsets:
    // with start 44, the last entry tried is n = 10.
    for (size_t n = k + 1; 4 * n + 4 <= std::min<size_t>(file.size(), start); ++n) {
        const uint32_t end = Entry(file, n);
        if (end == 0) continue;
        if (end < start || end > file.size()) return std::nullopt;
        return file.substr(start, end - start);
    }
    return std::nullopt;
}

// Lines of a topic: CR LF ends every line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    // A final CR LF adds no empty line: "A\r\nB\r\n" gives A and B. A last line without CR LF is
    // kept, and a lone CR or LF stays inside its line.
    while (begin < text.size()) {
        const size_t end = text.find("\r\n", begin);
        lines.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) break;
        begin = end + 2;
    }
    return lines;
}

// Characters a line shows: count bytes 1..7 are not drawn.
int Visible(const std::string& line) {
    int n = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto ch = static_cast<uint8_t>(line[i]);
        if (ch >= 1 && ch <= 7) {
            // Steps over the count byte, and the byte after it counts as one character whatever
            // its value. "\004<F1>" gives 4.
            if (++i >= line.size()) break;
        }
        ++n;
    }
    return n;
}

constexpr int kProgramTopics = 10;  // 0 start-up, 1 main menu ... 9 distance menu

}  // namespace

TEST(ProgramHelp, EveryTopicExistsAndFitsTheViewer) {
    const auto path = InstalledHelp();
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing: the build compiles it";
    const std::string file = ReadAll(path);
    for (int k = 0; k < kProgramTopics; ++k) {
        SCOPED_TRACE("topic " + std::to_string(k));
        const auto text = Topic(file, static_cast<size_t>(k));
        ASSERT_TRUE(text.has_value());
        ASSERT_FALSE(text->empty());
        // This limit and the 511 lines below are those past which the viewer reports a damaged
        // file.
        EXPECT_LE(text->size(), 65535u);
        EXPECT_EQ(text->substr(text->size() - 2), "\r\n");
        const auto lines = Lines(*text);
        EXPECT_GE(lines.size(), 5u) << "a topic explains its screen";
        EXPECT_LE(lines.size(), 511u);
        for (size_t i = 0; i < lines.size(); ++i) {
            // The viewer draws text in columns 2 to 78, so a longer line would be cut.
            EXPECT_LE(Visible(lines[i]), 77) << "line " << i + 1;
            for (const char c : lines[i]) {
                const auto b = static_cast<uint8_t>(c);
                // A CR or LF left here is a lone one, which the viewer would take as a further
                // line end.
                EXPECT_TRUE(b != 0 && b != '\r' && b != '\n') << "line " << i + 1 << " byte " << int(b);
            }
        }
    }
}

TEST(ProgramHelp, TheViewerShowsEveryTopicFromItsFirstToItsLastLine) {
    const auto path = std::filesystem::absolute(InstalledHelp());
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::string file = ReadAll(path);
    dkt::TempDir dir;  // the current directory changes here
    for (int k = 0; k < kProgramTopics; ++k) {
        SCOPED_TRACE("topic " + std::to_string(k));
        const auto text = Topic(file, static_cast<size_t>(k));
        ASSERT_TRUE(text.has_value());
        const auto lines = Lines(*text);
        ResetSession();
        ExitMessages().clear();
        QKHelp = plat::to_dos_path(path.string());
        const int page = k == 0 ? 0 : 1;
        // A line as the viewer draws it: count bytes dropped.
        auto shown = [](const std::string& line) {
            std::string s;
            for (size_t i = 0; i < line.size(); ++i) {
                const auto ch = static_cast<uint8_t>(line[i]);
                if (ch >= 1 && ch <= 7 && ++i >= line.size()) break;
                s += line[i];
            }
            // Padding needs at most 77 characters in s, or the unsigned subtraction wraps.
            return s + std::string(77 - s.size(), ' ');
        };
        dkt::Script s;
        s.check([&, page] {
            EXPECT_EQ(dkt::text(page, 0, 31, 13), "DELVEKIT HELP");  // no error message
            EXPECT_EQ(dkt::text(page, 4, 2, 77), shown(lines.front()));
        });
        s.ext(79).check([&, page] {
            // Short topics end above row 23: 5 lines give 23 - 15 = row 8, while 20 or more end on
            // row 23 after End.
            EXPECT_EQ(dkt::text(page, 23 - (lines.size() < 20 ? 20 - static_cast<int>(lines.size()) : 0), 2, 77),
                      shown(lines.back()));
        });
        s.esc();
        dkt::install_headless(s);
        Mouse = 0;
        SETVMODE(3);
        // With -1 for the database topic no menu opens, so the first check already sees the help
        // page.
        HelpScreens(k, -1);
        if (k == 0) {
            // Topic 0 is also left for the shell, one message per line, which is why the messages
            // are cleared on each pass.
            EXPECT_EQ(ExitMessages().size(), lines.size());
        }
    }
}

TEST(ProgramHelp, TheUsageTopicNamesTheCommandLineAndEveryCommand) {
    const std::string file = ReadAll(InstalledHelp());
    const auto text = Topic(file, 0);
    ASSERT_TRUE(text.has_value());
    // Dropping the count bytes rejoins words split by highlighting. Line ends stay, so each needle
    // must stand within one line.
    std::string plain;
    for (const char c : *text)
        if (static_cast<uint8_t>(c) > 7) plain += c;
    for (const char* needle : {"delvekit CFGBASE DRIVE", "CFGBASE.cfg", "X=DIR", "DELVEKIT_DRIVE_X=DIR",
                               "/B", "/M=n", "/D=c", "/P=path", "/G=path", "/L=n", "/N=n",
                               "1 to 1000", "0 to 7", "0 to 12", "DELVEKIT_NOMOUSE=1", "escape-time"})
        EXPECT_NE(plain.find(needle), std::string::npos) << needle;
}
