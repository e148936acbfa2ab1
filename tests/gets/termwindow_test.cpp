// The term window over hand-made index files: opening, locating, stepping and the reads
// each operation makes, on indexes of one, two and many blocks and of each type.
#include <filesystem>

#include "formats/checkfile.h"
#include "gets_fixture.h"
#include "platform/dosfs.h"

using namespace dk;
using namespace getstest;

namespace {

class TermWindowTest : public GetsTest {
protected:
    // Call it once the layout is complete: add() builds the bytes and the descriptor, and open()
    // writes the files that OpenTermWindow reads.
    void Make(IndexLayout layout) {
        written = db.add(layout);
        db.open(dir);
    }
    // The counters keep running, so a test takes a copy before the operation and looks at the
    // difference.
    IndexReads Since(IndexReads before) const {
        const IndexReads now = TermWindowReads();
        return {now.directory - before.directory, now.blocks - before.blocks};
    }
    // TW.termnum is the place within the entries held in LV2Info, while TW.cur_term is the number
    // within the whole index. Their difference is the number of the first term held.
    std::string Current() const { return std::string(TermText(LV2Info[TW.termnum].Term, 24)); }
    WrittenIndex written;
};

// 70 terms in blocks of 13: six blocks, the last of 5.
IndexLayout SixBlocks() {
    IndexLayout s;
    s.terms = NumberedTerms("T", 70, 3);
    return s;
}

}  // namespace

TEST_F(TermWindowTest, OneBlockIsBrowsedFromMemory) {
    for (const int configured_blocks : {1, 0}) {  // n = 1, or 0 with a block size: one block
        SCOPED_TRACE(configured_blocks);
        // add() appends to the index list and to the file images, so both are emptied; otherwise
        // index 0 would still be the one from the previous pass.
        dk::Index.clear();
        db = HandDb{};
        IndexLayout s;
        s.terms = {"APPLE", "BANANA", "CHERRY", "DATE", "ELDER"};
        s.blocks = configured_blocks;
        Make(s);
        IndexReads before = TermWindowReads();
        ASSERT_TRUE(OpenTermWindow(0));
        EXPECT_EQ(Since(before).directory, 1u);
        EXPECT_EQ(Since(before).blocks, 1u);
        EXPECT_EQ(TW.num_blocks, 1);
        EXPECT_EQ(TW.tot_terms, 5);
        EXPECT_EQ(TW.terms_in_mem, 5);
        before = TermWindowReads();
        // A text need not be a whole term: the first term not below it is found, so C gives
        // CHERRY.
        EXPECT_EQ(LocateTerm("C"), Locate::Found);
        EXPECT_EQ(Current(), "CHERRY");
        EXPECT_EQ(LocateTerm("ELDER"), Locate::Found);
        EXPECT_EQ(StepTermDown(), Step::Stayed);
        EXPECT_EQ(LocateTerm("F"), Locate::Beyond);
        EXPECT_EQ(Current(), "ELDER");
        EXPECT_EQ(LocateTerm(""), Locate::Found);
        EXPECT_EQ(TW.cur_term, 0);
        EXPECT_EQ(StepTermUp(), Step::Stayed);
        // Locating and stepping, even past either end, have read no block since the window was
        // opened.
        EXPECT_EQ(Since(before).blocks, 0u);
        ASSERT_TRUE(GoToLastTerm());
        EXPECT_EQ(Current(), "ELDER");
        EXPECT_EQ(TW.cur_term, 4);
        // Going to the last term reads its block again even though it is already held. The count
        // still starts from the copy taken before the first locate.
        EXPECT_EQ(Since(before).blocks, 1u);
    }
}

TEST_F(TermWindowTest, OneBlockOfFewerThanThirteenTermsOpens) {
    // Only the end size of 5 counts here. The values 5, 0 and 12 are below the 13 that larger
    // indexes need, and 400 is far more than the terms present.
    for (const int stated_top : {5, 0, 12, 400}) {  // one block: its stated block size does not matter
        SCOPED_TRACE(stated_top);
        dk::Index.clear();
        db = HandDb{};
        IndexLayout s;
        s.terms = {"APPLE", "BANANA", "CHERRY", "DATE", "ELDER"};
        s.blocks = 1;
        s.top_size = stated_top;
        s.end_size = 5;
        Make(s);
        ASSERT_TRUE(OpenTermWindow(0)) << TW.problem;
        EXPECT_EQ(TW.tot_terms, 5);
        EXPECT_EQ(LocateTerm("D"), Locate::Found);
        EXPECT_EQ(Current(), "DATE");
        EXPECT_EQ(StepTermDown(), Step::Moved);
        EXPECT_EQ(StepTermDown(), Step::Stayed);
        ASSERT_TRUE(GoToLastTerm());
        EXPECT_EQ(Current(), "ELDER");
    }
}

TEST_F(TermWindowTest, TwoBlocksNeverReadOnLocateOrStep) {
    IndexLayout s;
    // Both blocks fit into the window together, so there is no edge at which another block would
    // have to come in.
    s.terms = NumberedTerms("T", 20, 3);  // 13 + 7
    Make(s);
    ASSERT_TRUE(OpenTermWindow(0));
    EXPECT_EQ(TW.terms_in_mem, 20);
    const IndexReads before = TermWindowReads();
    EXPECT_EQ(LocateTerm("T015"), Locate::Found);
    EXPECT_EQ(TW.termnum, 15);
    EXPECT_EQ(LocateTerm("T019"), Locate::Found);
    EXPECT_EQ(StepTermDown(), Step::Stayed);
    EXPECT_EQ(TW.cur_term, 19);
    // Nineteen steps lead from term 19 to term 0; the next one has nowhere to go.
    for (int i = 0; i < 19; ++i) ASSERT_EQ(StepTermUp(), Step::Moved);
    EXPECT_EQ(StepTermUp(), Step::Stayed);
    EXPECT_EQ(Since(before).blocks, 0u);
}

TEST_F(TermWindowTest, ManyBlocksReadOneBlockAtTheWindowEdges) {
    Make(SixBlocks());
    ASSERT_TRUE(OpenTermWindow(0));
    EXPECT_EQ(TW.num_blocks, 6);
    EXPECT_EQ(TW.terms_in_mem, 26);

    // Inside the window nothing is read; past its end one block comes in.
    IndexReads before = TermWindowReads();
    // Blocks 0 and 1 hold terms 0 to 25, so 25 steps reach the last entry held.
    for (int i = 0; i < 25; ++i) ASSERT_EQ(StepTermDown(), Step::Moved);
    EXPECT_EQ(Since(before).blocks, 0u);
    ASSERT_EQ(StepTermDown(), Step::Moved);
    EXPECT_EQ(Since(before).blocks, 1u);
    EXPECT_EQ(TW.cur_term, 26);
    // Block 1 has moved to the front and block 2 follows it, so term 26 stands at entry 26 - 13 =
    // 13.
    EXPECT_EQ(TW.termnum, 13);
    EXPECT_EQ(Current(), "T026");
    EXPECT_EQ(std::string(TermText(LV2Info[0].Term, 24)), "T013");

    // Back up past the window's first entry: block 0 again.
    before = TermWindowReads();
    // Thirteen steps up lead from entry 13 to entry 0, which is term 13. One more needs block 0.
    for (int i = 0; i < 13; ++i) ASSERT_EQ(StepTermUp(), Step::Moved);
    EXPECT_EQ(Since(before).blocks, 0u);
    ASSERT_EQ(StepTermUp(), Step::Moved);
    EXPECT_EQ(Since(before).blocks, 1u);
    EXPECT_EQ(Current(), "T012");
    EXPECT_EQ(TW.termnum, 12);
    EXPECT_EQ(TW.terms_in_mem, 26);

    // Blocks 0 and 1 held: up from the first entry does nothing.
    while (TW.cur_term > 0) ASSERT_EQ(StepTermUp(), Step::Moved);
    EXPECT_EQ(StepTermUp(), Step::Stayed);

    // The last two blocks held: down from the last entry does nothing.
    before = TermWindowReads();
    ASSERT_TRUE(GoToLastTerm());
    EXPECT_EQ(Since(before).blocks, 1u);
    // Blocks 4 and 5 are held: 13 + 5 = 18 terms.
    EXPECT_EQ(TW.terms_in_mem, 18);
    EXPECT_EQ(Current(), "T069");
    EXPECT_EQ(TW.cur_term, 69);
    EXPECT_EQ(StepTermDown(), Step::Stayed);
    // The count includes the read made by GoToLastTerm, so the step down added none.
    EXPECT_EQ(Since(before).blocks, 1u);
}

TEST_F(TermWindowTest, LocateInManyBlocks) {
    IndexLayout s = SixBlocks();
    // Block 1's last terms and block 2's first share the prefix "T02".
    Make(s);
    ASSERT_TRUE(OpenTermWindow(0));
    struct Case {
        const char* text;
        const char* found;
        int32_t first_held;  // term number of LV2Info entry 0
    };
    // The window holds two neighbouring blocks. A term inside a block makes that block the lower
    // one: T050 lies in block 3, terms 39 to 51, so the window starts at 39. The first term of a
    // block is reached with that block as the upper one, so T052 also gives 39. The last block can
    // only be the upper one, so T069 gives 52.
    const Case cases[] = {
        {"T026", "T026", 13},  // the first term of block 2: start of the upper block
        {"T02", "T020", 13},   // a prefix shared across blocks 1 and 2: the first in block 1
        {"T0", "T000", 0},
        {"", "T000", 0},
        {"T013", "T013", 0},   // first term of block 1 with the pair 0, 1
        {"T0135", "T014", 13},  // between two terms: the next one
        {"T050", "T050", 39},  // blocks 3 and 4
        {"T052", "T052", 39},  // the first term of block 4: start of the upper block
        {"T069", "T069", 52},
        {"T06", "T060", 52},
        {"A", "T000", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const IndexReads before = TermWindowReads();
        ASSERT_EQ(LocateTerm(c.text), Locate::Found);
        // The counter counts reads, not term blocks: going from blocks 1 and 2 to blocks 3 and 4
        // brings in two and counts as one. A locate reads even when its pair is already held, as
        // the three cases in a row that start at 0 show.
        EXPECT_EQ(Since(before).blocks, 1u);
        EXPECT_EQ(Current(), c.found);
        EXPECT_EQ(TW.cur_term - TW.termnum, c.first_held);
        // The number is padded to three digits, so 0 gives T000 and 13 gives T013.
        EXPECT_EQ(std::string(TermText(LV2Info[0].Term, 24)),
                  "T0" + std::string(c.first_held < 10 ? "0" : "") + std::to_string(c.first_held));
    }
    EXPECT_EQ(TW.terms_in_mem, 26);
    // A text above the last term must leave the window and the current term as they were, without
    // reading a block.
    const int32_t cur = TW.cur_term;
    const IndexReads before = TermWindowReads();
    EXPECT_EQ(LocateTerm("T070"), Locate::Beyond);
    EXPECT_EQ(LocateTerm("U"), Locate::Beyond);
    EXPECT_EQ(Since(before).blocks, 0u);
    EXPECT_EQ(TW.cur_term, cur);
}

TEST_F(TermWindowTest, NumericIndexComparesValues) {
    IndexLayout s;
    s.type = '1';
    for (int v = 5; v <= 400; v += 5) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%6d", v);  // right-aligned, as a numeric index stores
        s.terms.push_back(buf);
    }
    Make(s);  // 80 terms, 7 blocks
    ASSERT_TRUE(OpenTermWindow(0));
    // Texts compare as numbers, not character by character, and a text between two values finds
    // the next higher one: 12.5 gives 15 and 99.99 gives 100. An empty text gives the first term.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"15", 15}, {"12", 15}, {"12.5", 15}, {"100", 100}, {"99.99", 100},
                 {"1", 5},   {"", 5},    {"400", 400}, {"399.", 400}, {".5", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(LocateTerm(c.text), Locate::Found);
        // The conversion skips the blanks in front of a right-aligned term.
        EXPECT_EQ(std::stoi(Current()), c.value);
    }
    EXPECT_EQ(LocateTerm("400.1"), Locate::Beyond);
    EXPECT_EQ(LocateTerm("1000"), Locate::Beyond);
}

TEST_F(TermWindowTest, OtherTypesAlwaysGoToTheFirstTerm) {
    IndexLayout s = SixBlocks();
    // For this type the text is ignored: even ZZZ, which lies above the last term, is Found and
    // not Beyond.
    s.type = '8';
    Make(s);
    ASSERT_TRUE(OpenTermWindow(0));
    for (const char* text : {"T050", "ZZZ", "", "T0"}) {
        ASSERT_EQ(LocateTerm(text), Locate::Found);
        EXPECT_EQ(TW.cur_term, 0);
        EXPECT_EQ(Current(), "T000");
    }
}

TEST_F(TermWindowTest, FirstAndLastTermsLeaveTheWindowAlone) {
    Make(SixBlocks());
    ASSERT_TRUE(OpenTermWindow(0));
    ASSERT_EQ(LocateTerm("T030"), Locate::Found);
    LV2Struct first{}, last{};
    ASSERT_TRUE(ReadFirstTerm(first));
    ASSERT_TRUE(ReadLastTerm(last));
    EXPECT_STREQ(first.Term, "T000");
    EXPECT_STREQ(last.Term, "T069");
    // The address is relative to MainOffset. Term 69 has 69 % 7 + 1 = 7 postings, and the 273
    // postings before it take 8 bytes each, so its address is 2184.
    EXPECT_EQ(last.LV1Addr, written.addrs.back());
    EXPECT_EQ(last.Count, written.counts.back());
    EXPECT_EQ(Current(), "T030");
}

TEST_F(TermWindowTest, DamagedIndexesAreRefusedWhenOpened) {
    struct Case {
        const char* what;
        std::function<void(IndexLayout&)> shape;
        std::function<void(HandDb&)> damage;
        const char* problem;
    };
    const auto none = [](HandDb&) {};
    const auto keep = [](IndexLayout&) {};
    // A shape changes the descriptor before the index is built, a damage the bytes afterwards.
    // Both TOO LARGE cases need 2046 entries for a pair of blocks: 2 * 1023 and 1000 + 1046. Nine
    // blocks would mean 8 * 13 + 5 = 109 terms where the file has 70. Directory records take 30
    // bytes with the address in the last 4, term entries 32 with the count at 24 to 27. Numbers
    // are stored low byte first, so bytes 29 and 27 are the highest of theirs.
    const Case cases[] = {
        {"block size 12", [](IndexLayout& s) { s.top = 12; }, none, "FEWER THAN 13"},
        {"two blocks do not fit", [](IndexLayout& s) { s.top_size = 1023; }, none, "TOO LARGE"},
        {"top + end too large", [](IndexLayout& s) { s.top_size = 1000; s.end_size = 1046; }, none, "TOO LARGE"},
        {"2170 blocks", [](IndexLayout& s) { s.blocks = 2170; }, none, "MORE THAN 2169"},
        {"no blocks", [](IndexLayout& s) { s.blocks = 0; s.top_size = 0; }, none, "NO TERM BLOCKS"},
        {"negative blocks", [](IndexLayout& s) { s.blocks = -3; }, none, "NO TERM BLOCKS"},
        {"empty last block", [](IndexLayout& s) { s.end_size = 0; }, none, "EMPTY"},
        {"more terms than the file", [](IndexLayout& s) { s.blocks = 9; }, none, "DO NOT FIT THE TERM FILE"},
        {"directory beyond its file", keep, [](HandDb& d) { d.lv3.resize(d.lv3.size() - 1); }, "DIRECTORY DOES NOT FIT"},
        {"directory term without end", keep, [](HandDb& d) { std::fill_n(d.lv3.begin() + 30, 26, 'X'); }, "DIRECTORY TERM WITHOUT"},
        {"directory address outside", keep, [](HandDb& d) { d.lv3[30 * 3 + 29] = 0x7F; }, "DIRECTORY ADDRESS OUTSIDE"},
        {"term without end", keep, [](HandDb& d) { std::fill_n(d.lv2.begin() + 32 * 4, 24, 'Y'); }, "TERM WITHOUT ITS END"},
        {"postings beyond the file", keep, [](HandDb& d) { d.lv2[32 * 2 + 27] = 0x10; }, "POSTINGS LIE BEYOND"},
        {"short posting file", keep, [](HandDb& d) { d.post.resize(8); }, "POSTINGS LIE BEYOND"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dk::Index.clear();
        // The files of the previous case are closed before the same names are written and opened
        // again.
        for (int f = 1; f <= 3; ++f) dk::DBFile[f].close();
        db = HandDb{};
        IndexLayout s = SixBlocks();
        c.shape(s);
        db.add(s);
        c.damage(db);
        db.open(dir);
        EXPECT_FALSE(OpenTermWindow(0));
        EXPECT_NE(TW.problem.find(c.problem), std::string::npos) << TW.problem;
    }
}

TEST_F(TermWindowTest, DamageFoundLaterIsReportedAndLeavesTheWindow) {
    IndexLayout s = SixBlocks();
    db.add(s);
    // Term 40 lies in block 3, terms 39 to 51. Opening reads only the first blocks, so the damage
    // stays unnoticed until block 3 is needed.
    std::fill_n(db.lv2.begin() + 32 * 40, 24, 'Z');  // a term of block 3 without its end
    db.open(dir);
    ASSERT_TRUE(OpenTermWindow(0));
    while (TW.cur_term < 25) ASSERT_EQ(StepTermDown(), Step::Moved);
    ASSERT_EQ(StepTermDown(), Step::Moved);  // block 2 comes in
    while (TW.cur_term < 38) ASSERT_EQ(StepTermDown(), Step::Moved);
    // The failed step must leave the old window whole, so term 38, the last of block 2, stays
    // current and readable.
    EXPECT_EQ(StepTermDown(), Step::Failed);  // block 3 is damaged
    EXPECT_NE(TW.problem.find("WITHOUT ITS END"), std::string::npos);
    EXPECT_EQ(TW.cur_term, 38);
    EXPECT_EQ(Current(), "T038");
    EXPECT_EQ(LocateTerm("T045"), Locate::Failed);

    // A file that shrinks under the program: the read fails and says so.
    DBFile[2].close();
    // Twenty entries of 32 bytes remain, while the last two blocks begin at entry 52. The window
    // is not opened again, so it still expects 70 terms.
    std::filesystem::resize_file(dir.path() / "LV2.DAT", 32 * 20);
    ASSERT_TRUE(DBFile[2].open_host((dir.path() / "LV2.DAT").string(), "rb"));
    EXPECT_FALSE(GoToLastTerm());
    EXPECT_NE(TW.problem.find("CANNOT READ"), std::string::npos);
}

// With a check file, a term block that does not match it is refused, naming the file and
// the bytes; the directory records and the other blocks read as before.
TEST_F(TermWindowTest, ATermBlockThatDoesNotMatchTheCheckFileIsRefused) {
    db.add(SixBlocks());
    // The span only points into the string, so the string must stay unchanged while it is in use.
    const auto bytes = [](const std::string& s, size_t from) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()) + from, s.size() - from);
    };
    std::vector<fmt::CheckPartEntry> parts;
    // The term file is checked in pieces of 13 * 32 = 416 bytes, one full block each, so a damaged
    // block does not affect the others. The directory is one single piece.
    parts.emplace_back(fmt::CheckedFile::Level2, 13 * 32, Index[0].LV2Addr);
    parts.back().add(bytes(db.lv2, Index[0].LV2Addr));
    parts.emplace_back(fmt::CheckedFile::Level3, static_cast<uint32_t>(db.lv3.size() - Index[0].LV3Addr), Index[0].LV3Addr);
    parts.back().add(bytes(db.lv3, Index[0].LV3Addr));
    dir.write("POST.CRC", fmt::EncodeCheckFile(parts));
    // The check file has the name of the posting file with another extension, so the session must
    // know that file's path before the window is opened.
    DbName[kPostingFile] = plat::to_dos_path((dir.path() / "POST.DAT").string());
    // Changed after the sums were taken. T066 becomes T166, which still has its end and the same
    // length, so only the check file can reveal it.
    db.lv2[Index[0].LV2Addr + 32 * 66 + 1] ^= 1;  // a term of the last block
    db.open(dir);
    // Opening reads blocks 0 and 1 and the directory, which all match.
    ASSERT_TRUE(OpenTermWindow(0)) << TW.problem;
    EXPECT_FALSE(GoToLastTerm());
    EXPECT_NE(TW.problem.find("DOES NOT MATCH ITS CHECK FILE"), std::string::npos) << TW.problem;
    // The range named is that of the whole block: block 5 starts at term 65, so at byte 65 * 32 =
    // 2080 of this index.
    EXPECT_NE(TW.problem.find("IN BYTES " + std::to_string(Index[0].LV2Addr + 32 * 65)), std::string::npos) << TW.problem;
}
