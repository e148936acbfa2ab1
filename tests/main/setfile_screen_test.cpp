// File/Save and File/Load as a person uses them: the proposed name, the dialog, the file
// selector, the panel redrawn after a load, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "harness.h"
#include "main/main.h"
#include "query/setfile.h"
#include "session/startup.h"
#include "platform/pckeys.h"
#include "utils/utils.h"

using namespace dk;

namespace {

namespace fs = std::filesystem;

// Runs SaveSetFile and LoadSetFile with a scripted dialog, directly or through the menu, and looks
// at the messages, the files written and the query. SetUp points DbName at four small files, since
// a save stops if a database file cannot be examined. The query in SearchSet and NumSets is
// global, and so is SetName, the name proposed next time, so the session is reset around a test.
// SaveSetFile gives 1 for a saved file and 0 when it is skipped or refused; a cancelled load gives
// 0 and a completed one a positive number.
class SetFileScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        SetDefaultColours();
        const char* names[] = {"", "DB.PST", "DB.LV2", "DB.LV3", "DB.REC"};
        // DbName is filled from 1, and the empty name at 0 keeps the two arrays in step. The sizes
        // run 100, 200, 300 and 400 bytes.
        for (int i = 1; i <= 4; ++i) {
            dir.write(names[i], std::string(size_t(100 * i), 'x'));
            DbName[size_t(i)] = plat::to_dos_path((dir.path() / names[i]).string());
        }
    }
    void TearDown() override { ResetSession(); }
    static SearchSetData Set(const std::string& term1, const std::string& term2 = "") {
        SearchSetData s;
        s.IndexName = "TITLE";
        s.Term1 = term1;
        s.Term2 = term2;
        s.SearchType = 1;
        s.Count = 0;  // selects nothing: loads whether or not the index holds the term
        s.Logic = 1;
        return s;
    }
    // Replaces the whole query: Query(2) leaves the terms T0 and T1 and NumSets at 2.
    static void Query(int n, const std::string& prefix = "T") {
        NumSets = 0;
        for (int i = 0; i < n; ++i) SearchSet[size_t(NumSets++)] = Set(prefix + std::to_string(i));
    }
    std::string Dir() const { return plat::to_dos_path(dir.path().string()); }
    // Binary mode, so line ends are compared just as they were written.
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    dkt::TempDir dir;
};

}  // namespace

TEST_F(SetFileScreenTest, FirstSaveProposesSearchSetInTheCurrentDirectory) {
    Query(2);
    SearchSet[1].Term2 = "";
    dkt::Script s;
    s.check([&] {
        EXPECT_EQ(dkt::text(0, 21, 0, 21), "Saving Search Set to ");
        EXPECT_EQ(dkt::trimmed_row(0, 21), "Saving Search Set to " + Dir() + "\\SEARCH.SET");
        // 21 is the length of the prompt, and the last 1 steps over the backslash.
        EXPECT_EQ(dkt::cursor(0).col, 21 + static_cast<int>(Dir().size()) + 1);  // on the S
    });
    s.enter();
    dkt::install_headless(s);
    EXPECT_EQ(SaveSetFile(), 1);
    const std::string text = Slurp(dir.path() / "SEARCH.SET");
    // The heading has 24 characters, and the newline makes 25.
    EXPECT_EQ(text.substr(0, 25), "DELVEKIT SEARCH SET FILE\n");
    // The empty second term is written as the word NULL, in quotes like the others.
    EXPECT_NE(text.find("\"TITLE\" 0 -1 \"T1\" \"NULL\" 3 1 0 0 0 0 1 0 \n"), std::string::npos);
    // No file with the .$$$ ending may be left beside the saved one.
    EXPECT_FALSE(fs::exists(dir.path() / "SEARCH.SET.$$$"));
    EXPECT_EQ(SetName, Dir() + "\\SEARCH.SET");

    // The next save proposes the same name with the cursor on its last character, and
    // asks before replacing the file (no append offered).
    dkt::Script again;
    // SetName was set by the first save, so it is the proposal here.
    again.check([&] { EXPECT_EQ(dkt::cursor(0).col, 21 + static_cast<int>(SetName.size()) - 1); });
    again.enter().check([] {
        EXPECT_NE(dkt::trimmed_row(0, 21).find(" ALREADY EXISTS."), std::string::npos);
        EXPECT_EQ(dkt::trimmed_row(0, 24), "<ESCape> Skip save         \xB3");
    });
    again.ext(key::AltEnter).esc();
    dkt::install_headless(again);
    EXPECT_EQ(SaveSetFile(), 0);
}

TEST_F(SetFileScreenTest, RootDirectoryProposal) {
    Query(1);
    const fs::path here = fs::current_path();
    // At the root the proposal must have one backslash after C:, not two. The current directory
    // belongs to the whole process, so it is put back at the end of the test.
    fs::current_path("/");
    dkt::Script s;
    s.check([] { EXPECT_EQ(dkt::trimmed_row(0, 21), "Saving Search Set to C:\\SEARCH.SET"); });
    s.esc();
    dkt::install_headless(s);
    EXPECT_EQ(SaveSetFile(), 0);
    fs::current_path(here);
}

TEST_F(SetFileScreenTest, RefusalsLeaveNoFile) {
    {  // A term with a double quote cannot be written in the format.
        Query(2);
        // Terms are stored between double quotes, so a quote inside one would end it early.
        SearchSet[1].Term1 = "SAY \"HI\"";
        dkt::Script s;
        s.check([] {
            EXPECT_EQ(dkt::text(0, 21, 1, 52), " A TERM CONTAINS A DOUBLE QUOTE: IT CANNOT BE SAVED ");
        });
        s.key('x');
        dkt::install_headless(s);
        EXPECT_EQ(SaveSetFile(), 0);
        EXPECT_FALSE(fs::exists(dir.path() / "SEARCH.SET"));
    }
    {  // A database file that cannot be examined: nothing written, and said so.
        Query(1);
        // DbName[3] still names this file, so the save looks for it and does not find it.
        fs::remove(dir.path() / "DB.LV3");
        dkt::Script s;
        s.enter().check([] {
            const std::string m = " CANNOT EXAMINE THE DATABASE FILES; NOTHING SAVED ";
            EXPECT_EQ(dkt::text(0, 21, 1, static_cast<int>(m.size())), m);
        });
        s.key('x');
        dkt::install_headless(s);
        EXPECT_EQ(SaveSetFile(), 0);
        // Makes sure that the loop below has files to go through.
        EXPECT_TRUE(fs::directory_iterator(dir.path()) != fs::directory_iterator());
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().extension() == ".SET" || e.path().extension() == ".$$$", false) << e.path();
    }
    {  // A file that cannot be created: the message with the name after it, the dialog again.
        // The file removed above is put back, so that the save gets past the examination and fails
        // at creating the set file.
        dir.write("DB.LV3", std::string(300, 'x'));
        fs::create_directories(dir.path() / "RO");
        // Without the write bit no file can be created in the directory, except by root, so the
        // script below depends on the user.
        fs::permissions(dir.path() / "RO", fs::perms::owner_read | fs::perms::owner_exec);
        SetName = Dir() + "\\RO\\X.SET";
        dkt::Script s;
        s.enter().check([&] {
            if (::geteuid() == 0) return;  // root writes anywhere
            EXPECT_EQ(dkt::trimmed_row(0, 21), " COULD NOT OPEN " + SetName);
        });
        // The first key closes the message, and Esc closes the dialog that comes back.
        s.key('x').esc();
        // For root the save goes through, so Enter alone is enough.
        if (::geteuid() == 0) s = dkt::Script().enter();
        dkt::install_headless(s);
        SaveSetFile();
        // The write bit is given back so that the directory's contents can be removed.
        fs::permissions(dir.path() / "RO", fs::perms::owner_all);
    }
}

TEST_F(SetFileScreenTest, LoadThroughTheSelector) {
    // A database whose index TITLE the loaded sets are looked up in.
    dkbuild::DbDefinition def;
    def.title = "LOAD TEST";
    def.base = "DB";
    def.fields = {{"Title", 80, 'A', ""}};
    def.indexes = {{"TITLE", '3', {0}, dkbuild::TermMode::Words, {}, -2, ""}};
    def.formats = {{"Title", {{1, 1, 60}}}};
    ASSERT_TRUE(dkt::build_checked(def, {{{{0, "APPLE PIE"}}, ""}}, dir.path().string()).ok);
    ASSERT_NO_THROW(StartUpBatch({"delvekit-search", "DB", "E=" + dir.path().string()}));
    Query(3, "F");
    {
        plat::File f;
        ASSERT_TRUE(f.open("A.SET", "w"));
        // Written without the dialog: A.SET now holds F0, F1 and F2.
        ASSERT_EQ(WriteSetFile(f), 1);
    }
    // A different query of two sets, to tell a load that adds sets from one that replaces them.
    Query(2, "Q");
    SetName = "C:\\KEEP.SET";
    dkt::Script cancel;
    // The selector is drawn on page 1; page 0 is the one shown again after the load.
    cancel.check([] { EXPECT_EQ(dkt::text(1, 0, 0, 41), "QK FILE SELECT 6.6 >> SearchSet File Load"); });
    cancel.esc();
    dkt::install_headless(cancel);
    EXPECT_EQ(LoadSetFile(), 0);
    EXPECT_EQ(SetName, "C:\\KEEP.SET");  // a cancelled load keeps the last name
    EXPECT_EQ(NumSets, 2);

    dkt::Script s;
    s.key('a').enter();
    dkt::install_headless(s);
    EXPECT_GT(LoadSetFile(), 0);
    // The loaded sets go after the two already there: 2 + 3 = 5.
    EXPECT_EQ(NumSets, 5);
    // The first loaded set is joined to the old query by OR, 2, though it was made with Logic 1;
    // the set after it keeps its 1.
    EXPECT_EQ(SearchSet[2].Logic, 2);
    EXPECT_EQ(SearchSet[2].SearchType, 2);
    EXPECT_EQ(SearchSet[3].Logic, 1);
    EXPECT_EQ(SetName, Dir() + "\\A.SET");
    EXPECT_EQ(dkt::displayed_page(), 0);
    // Sets are drawn from row 5 down, so the third one, F0, is on row 7.
    EXPECT_NE(dkt::row_text(0, 7).find("F0"), std::string::npos);  // the new sets are drawn
    EXPECT_TRUE(dkt::cursor(0).hidden());
}

TEST_F(SetFileScreenTest, MainMenuShowsTheLoadMessages) {
    dkt::write_cfg(dir, "DB", dkt::CfgContents{});
    // The text after the heading line is not a search set.
    dir.write("BAD.SET", "DELVEKIT SEARCH SET FILE \nxx\n");
    dkt::Script s;
    // File, then Load, then b to reach BAD.SET in the selector and Enter to take it.
    s.key('f').key('l').key('b').enter().check([] {
        EXPECT_NE(dkt::trimmed_row(0, 0).find(" SET FILE ERROR:  INVALID SEARCH SET FILE "), std::string::npos);
    });
    s.key('x').key('q');
    dkt::run_program({"DB", dkt::drive_arg(dir)}, s);
}
