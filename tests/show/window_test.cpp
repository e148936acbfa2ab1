// The record window: loads forwards and backwards, positioning, buffer boundaries, hits
// past the hit buffer, reads per move, damaged records.
#include <filesystem>

#include "show_fixture.h"

using namespace dk;
using namespace showtest;

namespace {

// The tests move the window over hits whose first field is their own number, so a slot's text
// shows which hit was loaded into it.
class WindowTest : public ShowTest {
protected:
    // This override replaces the base setup, so it has to call it: the session reset and the field
    // list come from there. The headless screen lets a test check that a load draws nothing.
    void SetUp() override {
        ShowTest::SetUp();
        dkt::install_headless({});
        SETVMODE(3);
    }
    // Slot s holds hit TopRec + s - MinRec, for every slot of the window.
    static void ExpectWindow(int32_t top, int32_t bottom) {
        EXPECT_EQ(TopRec, top);
        EXPECT_EQ(BtmRec, bottom);
        // Hits and slots must span the same distance: hits 5 to 19 differ by 14, as slots 0 to 14
        // do.
        EXPECT_EQ(BtmRec - TopRec, MaxRec - MinRec);
        for (int s = MinRec; s <= MaxRec; ++s) EXPECT_EQ(FirstField(s), Numbered(TopRec + s - MinRec)) << "slot " << s;
    }
};

}  // namespace

// Nine hits fit in one window of 15, so neither direction has anything left to load, and both
// calls must leave window and screen as they were.
TEST_F(WindowTest, FewHitsFillOneWindowAndForwardLoadsChangeNothing) {
    NumberedRecords(9);
    StartAtFirstHit();
    EXPECT_EQ(CurRec, 1);
    EXPECT_EQ(MinRec, 0);
    EXPECT_EQ(MaxRec, 8);
    ExpectWindow(1, 9);
    SHOWSTR(0, 10, 5, 0x12, "KEEP");
    LoadNextRecs();
    ExpectWindow(1, 9);
    EXPECT_EQ(dkt::text(0, 10, 5, 4), "KEEP");  // the screen is untouched too
    LoadPrevRecs();
    ExpectWindow(1, 9);
    EXPECT_EQ(dkt::attr(0, 10, 5), 0x12);
}

TEST_F(WindowTest, GoingToHitFiveThenBackLeavesSlotZeroEmpty) {
    NumberedRecords(40);
    GoToHit(5);
    ExpectWindow(5, 19);
    EXPECT_EQ(CurRec, 5);
    FreeRecs();
    // Four hits precede hit 5. They go into slots 1 to 4, and slot 0 stays unloaded, so code that
    // walks the window must start at MinRec rather than 0.
    LoadPrevRecs();
    EXPECT_EQ(MinRec, 1);
    EXPECT_EQ(MaxRec, 4);
    ExpectWindow(1, 4);
    EXPECT_FALSE(RecAddr[0].loaded);
    EXPECT_EQ(MinBuff, 0);
    EXPECT_EQ(MinOffset, 0);
}

// A position in the hit list is a block of 8000 entries and a byte offset in it, at 8 bytes an
// entry. MinBuff and MinOffset give the window's first hit, MaxBuff and MaxOffset the entry after
// its last. For hits 7995 to 8009 the next entry has index 8009, which is block 1, offset 9 * 8.
TEST_F(WindowTest, LastHitAtABufferEndAndLoadsAcrossTheBoundary) {
    NumberedRecords(8000);
    GoToLastHit();
    EXPECT_EQ(MaxBuff, 1);  // the entry after the last hit
    EXPECT_EQ(MaxOffset, 0);
    EXPECT_EQ(CurRec, 8000);
    EXPECT_EQ(NumInMem, 14);
    ExpectWindow(7986, 8000);
    EXPECT_EQ(MinBuff, 0);
    EXPECT_EQ(MinOffset, 7985 * 8);

    NumberedRecords(8020);
    GoToHit(7995);
    ExpectWindow(7995, 8009);  // hits 8000 and 8001 in one window
    EXPECT_EQ(MaxBuff, 1);
    EXPECT_EQ(MaxOffset, 9 * 8);
    LoadNextRecs();
    ExpectWindow(8010, 8020);
    LoadPrevRecs();
    ExpectWindow(7995, 8009);
    EXPECT_EQ(MinBuff, 0);
    EXPECT_EQ(MinOffset, 7994 * 8);
}

// The first 24,000 hits are in memory and later ones come from the hit file. A page may read at
// most one block of it. 30000 is a multiple of 15, so the last window is full.
TEST_F(WindowTest, ThirtyThousandHitsPagedToTheEndAndBack) {
    NumberedRecords(30000);
    StartAtFirstHit();
    int32_t expect_top = 1;
    while (BtmRec < Hits) {
        const uint64_t blocks = HitBlocksRead();
        FreeRecs();
        LoadNextRecs();
        EXPECT_LE(HitBlocksRead() - blocks, 1u);
        expect_top += 15;
        ASSERT_EQ(TopRec, expect_top);
    }
    ExpectWindow(29986, 30000);
    while (TopRec > 1) {
        const uint64_t blocks = HitBlocksRead();
        FreeRecs();
        LoadPrevRecs();
        EXPECT_LE(HitBlocksRead() - blocks, 1u);
        // expect_top still holds the top of the window just left, so the new window must end one
        // hit before it.
        ASSERT_EQ(BtmRec, expect_top - 1);
        expect_top = TopRec;
    }
    ExpectWindow(1, 15);
    EXPECT_EQ(MinBuff, 0);
    EXPECT_EQ(MinOffset, 0);
}

TEST_F(WindowTest, TheLastOfThirtyThousandAndBackOneByOne) {
    NumberedRecords(30000);
    const uint64_t before = HitBlocksRead();
    GoToLastHit();
    EXPECT_EQ(HitBlocksRead() - before, 1u);
    for (int32_t want = 30000; want >= 29950; --want) {
        ASSERT_EQ(CurRec, want);
        // While stepping back, the current record is in the last slot, NumInMem, not the first.
        EXPECT_EQ(FirstField(NumInMem), Numbered(want));
        const uint64_t blocks = HitBlocksRead();
        PrevRecordFromFull();
        EXPECT_LE(HitBlocksRead() - blocks, 1u);
    }
    GoToHit(24000);  // the last entry of the hit buffer, then the hit file
    ExpectWindow(24000, 24014);
    for (int i = 0; i < 20; ++i) NextRecordFromFull();
    EXPECT_EQ(CurRec, 24020);
    EXPECT_EQ(FirstField(NumInMem), Numbered(24020));
}

TEST_F(WindowTest, RecordsThatCannotBeReadInFullAreMarkedShort) {
    const std::string a = fmt::EncodeRecord({{0, "AAAA"}});
    const std::string b = fmt::EncodeRecord({{0, "BBBB"}});
    // A length of -1 makes the fixture use the record's true size. For hit 2 the bytes that exist
    // are kept, and short_read reports the missing 50.
    Records({a, b}, {-1, static_cast<int>(b.size()) + 50});  // hit 2 claims more than the file has
    StartAtFirstHit();
    EXPECT_FALSE(RecAddr[0].short_read);
    EXPECT_TRUE(RecAddr[1].short_read);
    EXPECT_EQ(RecAddr[1].bytes.size(), b.size());
    EXPECT_EQ(FirstField(1), "BBBB");
}

TEST_F(WindowTest, HitsPastTheBufferWithoutAHitFileAreMarkedShort) {
    NumberedRecords(24010);
    ASSERT_TRUE(std::filesystem::remove(dir.path() / "leftside.gbg"));
    // Slots 0 to 2 hold hits 23998 to 24000, which are in memory. Slot 3 needs hit 24001 from the
    // removed file, so it is marked short and has no bytes.
    GoToHit(23998);
    EXPECT_EQ(FirstField(0), Numbered(23998));
    EXPECT_FALSE(RecAddr[2].short_read);
    EXPECT_TRUE(RecAddr[3].short_read);
    EXPECT_TRUE(RecAddr[3].bytes.empty());
}

TEST_F(WindowTest, AHitFileCutShortStillGivesTheEntriesItHolds) {
    NumberedRecords(24030);
    // The file ends after entry 24020. Slot 10 (24010 + 10) must still load from the incomplete
    // block, and slot 11 is the first marked short.
    std::filesystem::resize_file(dir.path() / "leftside.gbg", 24020 * 8);
    GoToHit(24010);
    EXPECT_EQ(FirstField(0), Numbered(24010));
    EXPECT_EQ(FirstField(10), Numbered(24020));
    EXPECT_FALSE(RecAddr[10].short_read);
    EXPECT_TRUE(RecAddr[11].short_read);
}
