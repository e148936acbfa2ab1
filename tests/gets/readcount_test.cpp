// An index of 100,000 terms browsed key by key: no keystroke reads more than one block
// pair, and only opening and Home read the directory.
#include "gets_fixture.h"

using namespace dk;
using namespace getstest;

// The read counters are sampled after every key, so the limit is checked for each key by itself
// and not for the total. With 13 rows and blocks of 50, a page touches at most two neighbouring
// blocks.
TEST_F(GetsTest, EveryKeystrokeReadsAtMostOneBlockPair) {
    IndexLayout big;
    big.name = "BIG";
    big.top = 50;  // 2000 blocks
    big.terms = NumberedTerms("W", 100000, 6);
    db.add(big);
    db.open(dir);

    struct Key {
        int extent, code;
        bool directory;  // Home reads the directory again
    };
    std::vector<Key> keys;
    for (char c : std::string("W05")) keys.push_back({0, static_cast<unsigned char>(c), false});
    for (char c : std::string("4321")) keys.push_back({0, static_cast<unsigned char>(c), false});
    for (int i = 0; i < 3; ++i) keys.push_back({0, 8, false});
    for (int code : {80, 81, 81, 81, 73, 73, 141, 145, 72, 79, 72, 73, 73, 71, 80, 81, 81, 81, 81})
        keys.push_back({1, code, code == 71});
    // 60 pages of 12 terms cover about 720 terms, or some 14 blocks, so the blocks held must
    // change on the way.
    for (int i = 0; i < 60; ++i) keys.push_back({1, 81, false});  // across many blocks
    for (int i = 0; i < 60; ++i) keys.push_back({1, 73, false});

    dkt::Script s;
    // The checks run later and each compares with the one before, so they share this one value
    // through the pointer.
    auto last = std::make_shared<IndexReads>();
    // The first sample is taken once the browser is up, so the directory read on opening is not
    // charged to the first key.
    s.check([last] { *last = TermWindowReads(); });
    for (const Key& k : keys) {
        if (k.extent == 0) s.key(k.code);
        else s.ext(k.code);
        s.check([last, k] {
            const IndexReads now = TermWindowReads();
            EXPECT_LE(now.blocks - last->blocks, 1u) << "key " << k.extent << "/" << k.code;
            EXPECT_EQ(now.directory - last->directory, k.directory ? 1u : 0u) << "key " << k.code;
            *last = now;
        });
    }
    s.check([] { EXPECT_EQ(TW.terms_in_mem <= 100, true); });
    s.keys("W099999").check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "W099999"); });
    s.key(9).ext(71).check([last] { *last = TermWindowReads(); }).enter();
    auto& b = StartScreen(s);
    const IndexReads before = TermWindowReads();
    EXPECT_EQ(Drive(b, [] { return GetTerm(0, 0, "", 0); }), 0);
    const IndexReads after = TermWindowReads();
    EXPECT_EQ(after.blocks - last->blocks, 0u);  // a range's count needs no reads
    EXPECT_EQ(SearchSet[0].Term1, "W000000");
    EXPECT_EQ(SearchSet[0].Term2, "W099999");
    // This shows that the counter moves at all; otherwise the limits above would prove nothing.
    EXPECT_GT(after.blocks - before.blocks, 0u);
}
