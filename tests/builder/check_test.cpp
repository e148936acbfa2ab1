// The checker passes sound databases and finds each fault of deliberately damaged ones,
// without crashing on any damage.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "fixture.h"

using namespace dkbuild;
using buildertest::TempDir;

namespace {

// Reads in binary mode so that offsets and the "\r\n" line ends stay as they are in the file. A
// file that cannot be opened gives an empty string, which the random-damage test uses to pass over
// it.
std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}
// Replaces the whole file, so a shortened string also shortens the file. The stream closes on
// return, and the checker then reads the complete new contents.
void spit(const std::string& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << s;
}
// Writes v with its low byte first: 100000, which is 0x000186A0, becomes A0 86 01 00. The string
// is not extended, so at + 3 must lie inside it.
void put32(std::string& s, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}
// Inverse of put32. It starts at the highest byte and shifts it up. The cast to unsigned char
// keeps bytes of 0x80 and above from being sign-extended into the higher bits.
uint32_t get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(s[at + k]);
    return v;
}

using Db = buildertest::BuiltDb;

// A database of 60 records with small blocks, so that every index has several blocks.
std::unique_ptr<Db> make_db() {
    DbDefinition def = buildertest::small_definition();
    // 13 is the smallest block size a definition may have. Small blocks give the level-3 directory
    // several entries per index, which the directory damages below rely on.
    def.block_size = 13;
    std::vector<Record> recs;
    // Every fifth record gets a span and the others a single year: i = 5 gives "1905-1907", i = 6
    // gives "1906". Without spans no year table would be written, and the TESTDB.YRS cases would
    // have nothing to damage. The remainders repeat words and authors across records, so terms
    // have several postings.
    for (int i = 0; i < 60; ++i)
        recs.push_back(buildertest::make_record({{0, "Title number " + std::to_string(i) + " of word" + std::to_string(i % 17)},
                                                 {1, "Author " + std::to_string(i % 7)},
                                                 {2, std::to_string(1900 + i) + (i % 5 ? "" : "-" + std::to_string(1902 + i))},
                                                 {3, "Some text about word" + std::to_string(i * 3 % 29) + " and more."}}));
    return buildertest::build_db(def, recs);
}

// One change to a freshly built database. The apply function edits the files in place, using the
// offsets in db.config to find its index.
struct Damage {
    const char* name;
    std::function<void(Db&)> apply;
    const char* expect;  // a part of some reported problem
};

// Joins the problems one per line, both for searching and for the failure message.
std::string problems_text(const CheckReport& r) {
    std::string s;
    for (const auto& p : r.problems) s += p + "\n";
    return s;
}

}  // namespace

TEST(Check, PassesASoundDatabase) {
    auto db = make_db();
    const CheckReport r = check_database(db->cfg, db->dir.str());
    EXPECT_TRUE(r.ok()) << problems_text(r);
    EXPECT_EQ(r.records, 60);
    // A lower bound only, so the test does not depend on the exact number of words indexed.
    EXPECT_GT(r.postings, 300);
}

TEST(Check, FindsEachDamage) {
    const std::vector<Damage> damages = {
        {"two level-2 entries exchanged",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.LV2"));
             // A level-2 entry takes 32 bytes: 24 for the term, then the count at offset 24 and
             // the posting address at offset 28. The index's entries begin at lv2, so this is its
             // sixth.
             const size_t a = db.config.indexes[0].lv2 + 32 * 5;
             // Exchanges only the 24 term bytes of two neighbouring entries. Counts and addresses
             // stay in place, so the fault is confined to the order of the terms.
             std::swap_ranges(s.begin() + static_cast<long>(a), s.begin() + static_cast<long>(a + 24), s.begin() + static_cast<long>(a + 32));
             spit(db.file("TESTDB.LV2"), s);
         },
         "not in ascending order"},
        {"a term's count too large",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.LV2"));
             const size_t at = db.config.indexes[0].lv2 + 32 * 3 + 24;
             // Postings of successive terms adjoin, 8 bytes each. One more in the count moves the
             // expected start of the next term 8 bytes past its stored address, which is how the
             // fault shows.
             put32(s, at, get32(s, at) + 1);
             spit(db.file("TESTDB.LV2"), s);
         },
         "right after the previous term's"},
        {"a posting address not a multiple of 8",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.LV2"));
             const size_t at = db.config.indexes[1].lv2 + 32 * 2 + 28;
             // Moves the third term's address by half a posting, so it no longer meets the end of
             // the second term's postings.
             put32(s, at, get32(s, at) + 4);
             spit(db.file("TESTDB.LV2"), s);
         },
         "right after the previous term's"},
        {"a posting beyond the record file",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.PST"));
             // Overwrites the record address in the second posting, which begins 8 bytes into the
             // index. The upper 16 bits are 0x00FF, so this does not become the all-ones case
             // tested further down.
             put32(s, db.config.indexes[0].main + 8, 0x00FFFFFF);
             spit(db.file("TESTDB.PST"), s);
         },
         "passes the end of the record file"},
        {"a posting into the middle of a record",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.PST"));
             // A small shift keeps the address near a real record, so it has to be caught by
             // comparing it with the record starts and not by the size of the file.
             put32(s, db.config.indexes[0].main, get32(s, db.config.indexes[0].main) + 2);
             spit(db.file("TESTDB.PST"), s);
         },
         "is not the start of a record"},
        {"a record address with all-ones high bits",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.PST"));
             // The upper 16 bits are 0xFFFF, the pattern that is refused whatever the lower half
             // says.
             put32(s, db.config.indexes[2].main, 0xFFFF0010);
             spit(db.file("TESTDB.PST"), s);
         },
         "all ones"},
        {"a wrong record length in a posting",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.PST"));
             // Byte 6 of a posting belongs to the record length. Adding 1 changes it whatever it
             // was, since 255 wraps to 0, and the record address in the first four bytes stays
             // valid.
             s[db.config.indexes[1].main + 6] = static_cast<char>(s[db.config.indexes[1].main + 6] + 1);
             spit(db.file("TESTDB.PST"), s);
         },
         "the length is wrong"},
        {"a directory address wrong",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.LV3"));
             // A level-3 entry takes 30 bytes: the term first, then at offset 26 the address of a
             // level-2 block. This is the second entry, moved on by the size of one level-2 entry.
             const size_t at = db.config.indexes[0].lv3 + 30 * 1 + 26;
             put32(s, at, get32(s, at) + 32);
             spit(db.file("TESTDB.LV3"), s);
         },
         "gives address"},
        {"a directory term wrong",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.LV3"));
             // The indexed words here begin with letters or digits, so '!' cannot match the term
             // the directory should repeat.
             s[db.config.indexes[0].lv3 + 30 * 2] = '!';
             spit(db.file("TESTDB.LV3"), s);
         },
         "instead of"},
        {"the directory cut short",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.LV3"));
             // Ten bytes are less than one 30-byte entry, so the directory ends in the middle of
             // an entry.
             s.resize(s.size() - 10);
             spit(db.file("TESTDB.LV3"), s);
         },
         "pass the end of the level-3 file"},
        {"a record's field table longer than the file",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.REC"));
             // The first two bytes of a record, low byte first, become 0x7FFF or 32767, far more
             // than the record can hold. The field entries themselves begin at byte 2.
             s[0] = '\xFF';
             s[1] = '\x7F';
             spit(db.file("TESTDB.REC"), s);
         },
         "passes the record's length"},
        {"the year table cut short",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.YRS"));
             s.resize(s.size() - 3);
             spit(db.file("TESTDB.YRS"), s);
         },
         "year table: the file has"},
        {"the year table missing",
         [](Db& db) { std::filesystem::remove(db.file("TESTDB.YRS")); },
         "cannot be read, but an index named year_table"},
        {"the year table out of record order",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.YRS"));
             // The file has a 6-byte header: the number of records at 0, of years at 2 and the
             // start year at 4, each 16 bits with the low byte first. An entry is then 8 bytes
             // plus one flag per year.
             const size_t rec = 8 + static_cast<unsigned char>(s[2]) + 256 * static_cast<unsigned char>(s[3]);
             // Exchanges the first two entries whole, so that each keeps its own flags and only
             // their order is wrong.
             std::swap_ranges(s.begin() + 6, s.begin() + 6 + static_cast<long>(rec), s.begin() + 6 + static_cast<long>(rec));
             spit(db.file("TESTDB.YRS"), s);
         },
         "not in ascending record order"},
        {"the help table pointing past the end",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.HLP"));
             put32(s, 4, 100000);
             spit(db.file("TESTDB.HLP"), s);
         },
         "help file"},
        {"a database file missing",
         [](Db& db) { std::filesystem::remove(db.file("TESTDB.LV3")); },
         "cannot be opened"},
        {"the configuration cut off in the index lines",
         [](Db& db) {
             std::string s = slurp(db.cfg);
             // Keeps "TITLE~" and three more characters, then drops the rest of the file. The
             // search is case-sensitive and so passes over the field line, which spells it
             // "Title~".
             s.resize(s.find("TITLE~") + 9);
             spit(db.cfg, s);
         },
         "the file ends before an index name"},
        {"an index whose block count passes the level-2 file",
         [](Db& db) {
             std::string s = slurp(db.cfg);
             const size_t at = s.find("WORDS~ 3 ");
             // The ten characters replaced are "WORDS~ 3 " and the first digit of the block count.
             // Further digits stay behind the 2000, so a count of 12 would become 20002: too large
             // in either case.
             s.replace(at, 10, "WORDS~ 3 2000");
             spit(db.cfg, s);
         },
         "pass the end of the level-2 file"},
        {"a field length the program refuses",
         [](Db& db) {
             std::string s = slurp(db.cfg);
             const size_t at = s.find("Title~ 60 A");
             s.replace(at, 11, "Title~ 65535 A");
             spit(db.cfg, s);
         },
         "field length"},
        {"year-table years past 16 bits",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.YRS"));
             s[4] = '\xFF';
             // The year after 32767 no longer fits a signed 16-bit number.
             s[5] = '\x7F';  // start year 32767, and more than one year
             spit(db.file("TESTDB.YRS"), s);
         },
         "do not lie within 0 to 32767"},
        {"a browse format naming a missing field",
         [](Db& db) {
             std::string s = slurp(db.cfg);
             // The line end in the pattern ties the match to the start of a line, so the 2 is a
             // whole field number. The definition has four fields, so 9 names none of them.
             const size_t at = s.find("\r\n2 0 40");
             s.replace(at, 8, "\r\n9 0 40");
             spit(db.cfg, s);
         },
         "does not exist"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Each damage gets a new database, so one change cannot hide or cause the problem expected
        // of another.
        auto db = make_db();
        d.apply(*db);
        const CheckReport r = check_database(db->cfg, db->dir.str());
        EXPECT_FALSE(r.ok());
        EXPECT_NE(problems_text(r).find(d.expect), std::string::npos) << problems_text(r);
    }
}

TEST(Check, WhatTheProgramHandlesIsANoteThatOnlyStrictRefuses) {
    // The same structure as above, but here expect is looked for in the report's notes instead of
    // its problems.
    const std::vector<Damage> notes = {
        {"postings of a term out of order",
         [](Db& db) {
             // Term "AUTHOR"? No: the WORDS term with the most postings; exchange its first two.
             DbReader r;
             std::string err;
             ASSERT_TRUE(r.open(db.cfg, db.dir.str(), &err));
             const auto terms = *r.terms(0);
             // The term with the most postings is sure to have two to exchange, since many words
             // recur across the 60 records.
             const auto most = *std::max_element(terms.begin(), terms.end(),
                                                  [](const TermEntry& a, const TermEntry& b) { return a.count < b.count; });
             std::string s = slurp(db.file("TESTDB.PST"));
             // A term's address counts from the start of its index's postings, so the index's own
             // offset is added.
             const size_t at = db.config.indexes[0].main + most.addr;
             std::swap_ranges(s.begin() + static_cast<long>(at), s.begin() + static_cast<long>(at + 8), s.begin() + static_cast<long>(at + 8));
             spit(db.file("TESTDB.PST"), s);
         },
         "not in (record address, word position) order; the search sorts them"},
        {"a record's field numbers descending",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.REC"));
             s[2] = 3;  // first field entry now names field 3, the next ones 1, 2, 3
             spit(db.file("TESTDB.REC"), s);
         },
         "the field numbers do not ascend"},
        {"absent years marked with a byte other than a blank",
         [](Db& db) {
             std::string s = slurp(db.file("TESTDB.YRS"));
             const size_t recs = static_cast<unsigned char>(s[0]) + 256 * static_cast<unsigned char>(s[1]);
             const size_t years = static_cast<unsigned char>(s[2]) + 256 * static_cast<unsigned char>(s[3]);
             // Visits each flag through the entry layout. With 60 years an entry is 68 bytes, so
             // the third year of the second entry is at 6 + 68 + 8 + 2 = 84. Only blanks change
             // and the '*' marks stay, so the table still says the same.
             for (size_t k = 0; k < recs; ++k)
                 for (size_t y = 0; y < years; ++y)
                     if (char& flag = s[6 + k * (8 + years) + 8 + y]; flag == ' ') flag = '-';
             spit(db.file("TESTDB.YRS"), s);
         },
         "mark absent years with a byte other than a blank"},
    };
    for (const Damage& d : notes) {
        SCOPED_TRACE(d.name);
        auto db = make_db();
        d.apply(*db);
        // This has to come after the change and before the check, so that the check file describes
        // the files as they now are.
        ASSERT_TRUE(write_check_file(db->cfg, db->dir.str()).ok);  // the database as changed is the sound one
        const CheckReport r = check_database(db->cfg, db->dir.str());
        EXPECT_TRUE(r.ok()) << problems_text(r);
        // Notes alone leave ok() true, while ok(true) counts them as a refusal.
        EXPECT_FALSE(r.ok(true));
        std::string notes_text;
        for (const auto& n : r.notes) notes_text += n + "\n";
        EXPECT_NE(notes_text.find(d.expect), std::string::npos) << notes_text;
    }
}

TEST(Check, NeverCrashesOnRandomDamage) {
    // The fixed seed gives the same damage in every run, so a crash can be repeated.
    std::mt19937 rng(12345);
    const char* files[] = {"TESTDB.cfg", "TESTDB.PST", "TESTDB.LV2", "TESTDB.LV3",
                           "TESTDB.REC", "TESTDB.YRS", "TESTDB.HLP", "TESTDB.SKP"};
    auto db = make_db();
    ASSERT_TRUE(write_skip_file(db->cfg, db->dir.str(), 10, 4).ok);  // a skip file with lists to damage
    std::map<std::string, std::string> originals;
    // Taken after the skip file is written, so that its contents are among the originals too.
    for (const char* f : files) originals[f] = slurp(db->file(f));
    for (int round = 0; round < 300; ++round) {
        const std::string f = files[rng() % std::size(files)];
        std::string s = originals[f];
        if (s.empty()) continue;
        // Three kinds of damage: scattered single bytes, a file cut short, and one 32-bit value
        // replaced, the last aimed at counts and addresses.
        const int kind = static_cast<int>(rng() % 3);
        if (kind == 0) {
            // Overwrites at least one byte and at most eight. The limit is drawn again before each
            // pass, so the loop ends at the first draw that does not exceed k.
            for (int k = 0; k < 1 + static_cast<int>(rng() % 8); ++k) s[rng() % s.size()] = static_cast<char>(rng());
        } else if (kind == 1) {
            // The remainder is below the old size, so the file always becomes shorter and may
            // become empty.
            s.resize(rng() % s.size());
        } else {
            const size_t at = rng() % s.size();
            // The position is held back so that all four bytes fit: in a file of 10 bytes,
            // position 8 becomes 6.
            put32(s, std::min(at, s.size() >= 4 ? s.size() - 4 : 0), static_cast<uint32_t>(rng()));
        }
        spit(db->file(f), s);
        (void)check_database(db->cfg, db->dir.str());  // must return, whatever it finds
        // Putting the original back means each round has exactly one damaged file.
        spit(db->file(f), originals[f]);
    }
    // Confirms that the rounds left nothing behind, and that a database with a skip file passes.
    EXPECT_TRUE(check_database(db->cfg, db->dir.str()).ok());
}
