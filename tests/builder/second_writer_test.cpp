// The checker on databases that another writer made, following only the file formats:
// records with gaps and bytes no posting reaches, postings out of order, numeric terms
// without leading blanks, block sizes other than the builder's. They check clean (notes
// allowed); damaged copies of them do not.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "fixture.h"

using namespace dkbuild;
using buildertest::read_file;
using buildertest::TempDir;
using buildertest::write_file;

namespace {

// Low byte first, whatever the machine's own order: 0x0102 is written as 02 01. Higher bits are
// dropped, so callers must keep values within 16 bits.
void put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
// Overwrites in place and leaves the length alone, so the other addresses in the file stay right.
// The four bytes must already exist.
void set32(std::string& s, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) s[at + static_cast<size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// On disk a posting is 8 bytes: the address in 32 bits, then position and length in 16 each. The
// layout's record list uses the same type with position 0.
struct Posting {
    uint32_t addr;
    uint16_t pos, len;
};

// Where the writer put things, for the damage below.
struct Layout {
    std::map<std::string, uint32_t> lv2, lv3, main;  // per index name
    std::vector<Posting> records;                     // address and length of every record
};

// Writes database MINI into dir: fields Title and Year, a text index WORDS, a numeric
// index YEAR_TABLE with unpadded terms, a year table, one browse format, a help file.
Layout write_mini(const std::string& dir, int block, bool shuffle, uint32_t seed) {
    // The gaps and the shuffling draw from one seeded generator, so a run can be repeated with the
    // same seed.
    std::mt19937 rng(seed);
    Layout lay;
    std::string rec;
    std::map<std::string, std::vector<Posting>> words;
    std::map<int, std::vector<Posting>> years;
    const char* vocab[] = {"ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON", "ZETA", "ETA", "THETA", "IOTA", "KAPPA"};
    for (int r = 0; r < 60; ++r) {
        // Records 0, 3, 6 and so on get a gap of 1 to 9 bytes before them.
        if (r % 3 == 0) rec += std::string(1 + rng() % 9, '\x5A');  // a gap nothing points into
        std::string title;
        // Two to five words, three steps apart in a list of ten, so a title never repeats a word.
        // Record 1 starts at 7 and reads THETA ALPHA DELTA.
        for (int w = 0; w < 2 + r % 4; ++w) title += std::string(title.empty() ? "" : " ") + vocab[(r * 7 + w * 3) % 10];
        const std::string year = std::to_string(1990 + r % 12);
        std::string bytes;
        // Field count, then number and length for each field, then the values. For THETA ALPHA
        // DELTA and its year that is 2 + 8 + 17 + 4 = 31 bytes.
        put16(bytes, 2);
        put16(bytes, 0);
        put16(bytes, static_cast<uint32_t>(title.size()));
        put16(bytes, 1);
        put16(bytes, static_cast<uint32_t>(year.size()));
        bytes += title + year;
        // Taken after the gap but before the record is appended, so the address is the record's
        // first byte.
        const Posting at{static_cast<uint32_t>(rec.size()), 0, static_cast<uint16_t>(bytes.size())};
        lay.records.push_back(at);
        rec += bytes;
        uint16_t pos = 1;
        for (size_t b = 0; b < title.size();) {
            // The last word has no blank after it; find then returns npos, and the minimum brings
            // it back to the end of the title.
            const size_t e = std::min(title.find(' ', b), title.size());
            words[title.substr(b, e - b)].push_back({at.addr, pos++, at.len});
            b = e + 1;
        }
        // After the loop pos is one past the last word, so a title of three words puts the year at
        // 14, the same gap of ten that the builder leaves between fields.
        years[1990 + r % 12].push_back({at.addr, static_cast<uint16_t>(pos + 10), at.len});
    }
    rec += std::string(40, '\x01');  // bytes after the last record
    std::string pst(16, '\0'), lv2(64, '\0'), lv3;  // files need not begin with an index
    // Appends one index to all three files and returns its numbers for the configuration line. The
    // start offsets must be noted before anything is appended, since the offsets and addresses
    // below build on them.
    auto write_index = [&](const std::string& name, const std::vector<std::pair<std::string, std::vector<Posting>>>& terms) {
        lay.main[name] = static_cast<uint32_t>(pst.size());
        lay.lv2[name] = static_cast<uint32_t>(lv2.size());
        lay.lv3[name] = static_cast<uint32_t>(lv3.size());
        // The pair is copied, so shuffling the list leaves the caller's terms as they were.
        for (auto [term, list] : terms) {
            std::string e(term);
            // A level 2 entry is 32 bytes: the term padded to 24, the number of postings, and
            // their offset from the start of this index's postings, not from the start of the
            // file.
            e.resize(24, '\0');
            put32(e, static_cast<uint32_t>(list.size()));
            put32(e, static_cast<uint32_t>(pst.size()) - lay.main[name]);
            lv2 += e;
            if (shuffle) std::shuffle(list.begin(), list.end(), rng);
            for (const Posting& p : list) {
                put32(pst, p.addr);
                put16(pst, p.pos);
                put16(pst, p.len);
            }
        }
        const size_t tot = terms.size();
        // Rounded up: 10 terms in blocks of 13 make one block.
        const size_t n = (tot + static_cast<size_t>(block) - 1) / static_cast<size_t>(block);
        auto dir_record = [&](const std::string& term, size_t entry) {
            std::string d(term);
            // A directory entry is 30 bytes: the term padded to 26 and an address counted from the
            // start of the level 2 file, unlike the relative offset in level 2.
            d.resize(26, '\0');
            put32(d, lay.lv2[name] + static_cast<uint32_t>(32 * entry));
            lv3 += d;
        };
        for (size_t k = 0; k < n; ++k) dir_record(terms[k * static_cast<size_t>(block)].first, k * static_cast<size_t>(block));
        // After the first term of each block comes the last term of the index, which is why the
        // count returned is n + 1. The list may not be empty.
        dir_record(terms.back().first, tot - 1);
        // The third number is the size of the last block. With blocks of 13, WORDS gives "2 13 10
        // 0 64 16": two directory entries, ten terms in the last block, and the starts in level 3,
        // level 2 and the postings.
        return std::to_string(n + 1) + " " + std::to_string(block) + " " + std::to_string(tot - (n - 1) * static_cast<size_t>(block)) +
               " " + std::to_string(lay.lv3[name]) + " " + std::to_string(lay.lv2[name]) + " " + std::to_string(lay.main[name]);
    };
    // The maps hand over their terms in ascending order, which the level 2 file needs.
    std::vector<std::pair<std::string, std::vector<Posting>>> word_terms(words.begin(), words.end());
    std::vector<std::pair<std::string, std::vector<Posting>>> year_terms;
    for (const auto& [y, list] : years) year_terms.emplace_back(std::to_string(y), list);
    const std::string words_line = write_index("WORDS", word_terms);
    // Written second, so the last entry of the level 2 file is the year 2001; the damage to a
    // count below relies on that.
    const std::string years_line = write_index("YEAR_TABLE", year_terms);
    // The year table: every record, one flag per year 1990..2001.
    std::string yrs;
    // The header is 6 bytes: records, years, first year. Each entry adds 8 bytes and 12 flags, so
    // the file has 6 + 60 * 20 = 1206 bytes.
    put16(yrs, 60);
    put16(yrs, 12);
    put16(yrs, 1990);
    for (int r = 0; r < 60; ++r) {
        put32(yrs, lay.records[static_cast<size_t>(r)].addr);
        put16(yrs, 0);
        put16(yrs, lay.records[static_cast<size_t>(r)].len);
        std::string flags(12, ' ');
        flags[static_cast<size_t>(r % 12)] = '*';
        yrs += flags;
    }
    const std::string topic = "Mini database.\r\nTwo fields.\r\n";
    std::string hlp;
    // Two addresses of 4 bytes come first, so the topic starts at 8; the second address, 8 + 29 =
    // 37, is where it ends.
    put32(hlp, 8);
    put32(hlp, static_cast<uint32_t>(8 + topic.size()));
    hlp += topic;
    // The paths are in capitals but the directory made below is "data", so on a case-sensitive
    // file system the checker has to match names regardless of case. The year table is not named
    // here at all.
    const std::string cfg = "\\DATA\\MINI.PST~\r\n\\DATA\\MINI.LV2~\r\n\\DATA\\MINI.LV3~\r\n\\DATA\\MINI.REC~\r\n\\DATA\\MINI.HLP~\r\n"
                            "\\NOTHING~\r\n2 2 1\r\nA second writer~\r\nWORDS~ 3 " + words_line + " 0\r\nYEAR_TABLE~ 1 " + years_line +
                            " 1\r\nTitle~ 40 A\r\nYear~ 4 N\r\nTITLE~ 1 0 40\r\n/N=8\r\n";
    std::filesystem::create_directories(dir + "/data");
    write_file(dir + "/MINI.cfg", cfg);
    write_file(dir + "/data/MINI.PST", pst);
    write_file(dir + "/data/MINI.LV2", lv2);
    write_file(dir + "/data/MINI.LV3", lv3);
    write_file(dir + "/data/MINI.REC", rec);
    write_file(dir + "/data/MINI.HLP", hlp);
    write_file(dir + "/data/MINI.YRS", yrs);
    return lay;
}

// The tests search this text for parts of messages, and it is also what a failure prints.
std::string report_text(const CheckReport& r) {
    std::string s;
    for (const auto& p : r.problems) s += "error: " + p + "\n";
    for (const auto& n : r.notes) s += "note: " + n + "\n";
    return s;
}

}  // namespace

TEST(SecondWriter, SoundDatabasesOfAnotherWriterCheckClean) {
    struct Case {
        int block;
        bool shuffle;
    };
    for (const Case c : {Case{13, false}, Case{13, true}, Case{17, true}, Case{100, true}}) {
        SCOPED_TRACE("block " + std::to_string(c.block) + (c.shuffle ? ", shuffled" : ""));
        TempDir dir;
        write_mini(dir.str(), c.block, c.shuffle, 7);
        const CheckReport r = check_database(dir.file("MINI.cfg"), dir.str());
        // Without an argument ok() lets notes pass, and these databases are expected to raise
        // some.
        EXPECT_TRUE(r.ok()) << report_text(r);
        EXPECT_EQ(r.records, 60) << "every record reached from a posting is counted once";
        // Postings out of order are only worth a note, and it must appear just when the lists were
        // shuffled.
        const bool unsorted_noted = report_text(r).find("the search sorts them") != std::string::npos;
        EXPECT_EQ(unsorted_noted, c.shuffle) << report_text(r);
        // The year terms are written without padding in each case, so there is at least one note
        // for the strict check to refuse.
        EXPECT_NE(report_text(r).find("do not begin with three blanks"), std::string::npos);
        EXPECT_FALSE(r.ok(true)) << "--strict turns the notes into errors";
    }
}

TEST(SecondWriter, DamagedCopiesDoNotCheckClean) {
    // Each damage changes one file of a fresh database, and expect is a part of the message that
    // must come of it.
    struct Damage {
        const char* name;
        std::function<void(const std::string&, const Layout&)> apply;
        const char* expect;
    };
    const auto file = [](const std::string& dir, const char* name) { return dir + "/data/" + name; };
    const Damage damages[] = {
        {"a posting into the gap before a record",
         [&](const std::string& d, const Layout& lay) {
             std::string s = read_file(file(d, "MINI.PST"));
             // The first four bytes of an index's postings are the address of its first posting.
             // It now points two bytes short of record 3, one of those with a gap before it, while
             // position and length stay.
             set32(s, lay.main.at("WORDS"), lay.records[3].addr - 2);
             write_file(file(d, "MINI.PST"), s);
         },
         "its record at"},
        {"a record naming a field the configuration lacks",
         [&](const std::string& d, const Layout& lay) {
             std::string s = read_file(file(d, "MINI.REC"));
             // Bytes 0 to 1 hold the field count and 2 to 5 the first field's number and length,
             // so byte 6 is the second field's number. There are only fields 0 and 1.
             s[lay.records[5].addr + 6] = 9;
             write_file(file(d, "MINI.REC"), s);
         },
         "names no field"},
        {"terms out of order",
         [&](const std::string& d, const Layout& lay) {
             std::string s = read_file(file(d, "MINI.LV2"));
             const size_t a = lay.lv2.at("WORDS");
             // Swaps the 24 term bytes of entries 2 and 3, DELTA and EPSILON, and leaves counts
             // and offsets where they were.
             std::swap_ranges(s.begin() + static_cast<long>(a + 32 * 2), s.begin() + static_cast<long>(a + 32 * 2 + 24),
                              s.begin() + static_cast<long>(a + 32 * 3));
             write_file(file(d, "MINI.LV2"), s);
         },
         "not in ascending order"},
        {"numeric terms out of numeric order",
         [&](const std::string& d, const Layout& lay) {
             std::string s = read_file(file(d, "MINI.LV2"));
             s[lay.lv2.at("YEAR_TABLE") + 32 * 4 + 2] = '0';  // 1994 becomes 1904
             write_file(file(d, "MINI.LV2"), s);
         },
         "not in ascending order"},
        {"a directory address wrong",
         [&](const std::string& d, const Layout& lay) {
             std::string s = read_file(file(d, "MINI.LV3"));
             // The address follows the 26 term bytes of the first directory entry. Zero cannot be
             // right, since the level 2 file begins with 64 bytes that belong to no index.
             set32(s, lay.lv3.at("WORDS") + 26, 0);
             write_file(file(d, "MINI.LV3"), s);
         },
         "gives address"},
        {"a count past the posting file",
         [&](const std::string& d, const Layout& lay) {
             std::string s = read_file(file(d, "MINI.LV2"));
             const size_t last = s.size() - 32;
             // The count sits right after the 24 term bytes. A million postings of 8 bytes reach
             // far past the end of the file.
             set32(s, last + 24, 1000000);
             write_file(file(d, "MINI.LV2"), s);
             (void)lay;
         },
         "pass the end of the posting file"},
        {"the year table cut short",
         [&](const std::string& d, const Layout&) {
             std::string s = read_file(file(d, "MINI.YRS"));
             // Leaves 1201 of 1206 bytes, so the last entry is incomplete although the header
             // still announces 60 records.
             s.resize(s.size() - 5);
             write_file(file(d, "MINI.YRS"), s);
         },
         "its header asks for"},
        {"year-table entries out of record order",
         [&](const std::string& d, const Layout&) {
             std::string s = read_file(file(d, "MINI.YRS"));
             // Exchanges the first two entries of 20 bytes behind the header. The size stays
             // right, so only the order of the addresses can give it away.
             std::swap_ranges(s.begin() + 6, s.begin() + 6 + 20, s.begin() + 6 + 20);
             write_file(file(d, "MINI.YRS"), s);
         },
         "not in ascending record order"},
        {"a field length the program refuses",
         [&](const std::string& d, const Layout&) {
             std::string s = read_file(d + "/MINI.cfg");
             // The 11 characters replaced are the whole of "Title~ 40 A". The new length is the
             // smallest 32-bit signed integer, which has no positive counterpart in that type.
             s.replace(s.find("Title~ 40 A"), 11, "Title~ -2147483648 A");
             write_file(d + "/MINI.cfg", s);
         },
         "field length"},
        {"a configuration command the program refuses",
         [&](const std::string& d, const Layout&) {
             std::string s = read_file(d + "/MINI.cfg");
             s.replace(s.find("/N=8"), 4, "/N=13");
             write_file(d + "/MINI.cfg", s);
         },
         "/N=13"},
    };
    for (const Damage& dmg : damages) {
        SCOPED_TRACE(dmg.name);
        TempDir dir;
        const Layout lay = write_mini(dir.str(), 13, true, 11);
        // Shows that the database passes before it is touched, so the failure below comes from the
        // damage alone.
        ASSERT_TRUE(check_database(dir.file("MINI.cfg"), dir.str()).ok());
        dmg.apply(dir.str(), lay);
        const CheckReport r = check_database(dir.file("MINI.cfg"), dir.str());
        EXPECT_FALSE(r.ok());
        // Failing is not enough: the report must name this damage, not some side effect of it.
        EXPECT_NE(report_text(r).find(dmg.expect), std::string::npos) << report_text(r);
    }
}
