// Building small databases and reading them back through the file formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "fixture.h"

using namespace dkbuild;
using buildertest::TempDir;

namespace {

// The tests depend on these exact values. Two records hold single years and the third holds the
// span 1899-1902, which is what gives the database a year table. "Heart" stands in the title and
// text of the first record and in the title of the third.
std::vector<Record> sample_records() {
    return {
        buildertest::make_record({{0, "The Heart of the Matter"}, {1, "Greene"}, {2, "1948"}, {3, "A story of the heart."}}),
        buildertest::make_record({{0, "Brighton Rock"}, {1, "Greene"}, {2, "1938"}, {3, "Pinkie and the rock."}}),
        buildertest::make_record({{0, "Heart of Darkness"}, {1, "Conrad"}, {2, "1899-1902"}, {3, "Up the river."}}),
    };
}

// Members are destroyed in reverse order, so the reader goes before the directory that holds the
// files it opened. Keep dir first.
struct Built {
    TempDir dir;
    BuildResult result;
    DbReader reader;
};

// A failed build still returns an object, but its reader has never been opened. Callers therefore
// assert result.ok before they touch the reader.
std::unique_ptr<Built> build(const DbDefinition& def, const std::vector<Record>& recs) {
    auto b = std::make_unique<Built>();
    b->result = build_database(def, recs, b->dir.str());
    if (b->result.ok) {
        std::string err;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        // After a failed open the test is marked as failed but goes on.
        EXPECT_TRUE(b->reader.open(b->result.cfg_path, b->dir.str(), &err)) << err;
    }
    return b;
}

// Gives an empty list when the terms of index ix cannot be read, so a caller that compares
// contents fails instead of dereferencing an empty result.
std::vector<std::string> term_texts(const DbReader& r, size_t ix) {
    std::vector<std::string> out;
    const auto terms = r.terms(ix);
    if (!terms) return out;
    for (const auto& t : *terms) out.push_back(t.term);
    return out;
}

}  // namespace

TEST(Build, WritesEveryFileAndAReadableConfiguration) {
    auto b = build(buildertest::small_definition(), sample_records());
    ASSERT_TRUE(b->result.ok) << b->result.error;
    for (const char* f : {"TESTDB.cfg", "TESTDB.PST", "TESTDB.LV2", "TESTDB.LV3", "TESTDB.REC", "TESTDB.HLP", "TESTDB.YRS"})
        EXPECT_TRUE(std::filesystem::exists(b->dir.file(f))) << f;
    const DbConfig& c = b->reader.config();
    EXPECT_EQ(c.paths[0], "\\TESTDB.PST");
    // Slot 0 holds the postings path and slot 3 the record file path, each with a leading
    // backslash.
    EXPECT_EQ(c.paths[3], "\\TESTDB.REC");
    EXPECT_EQ(c.help_path, "\\TESTDB.HLP");
    EXPECT_EQ(c.title, "Test Library");
    ASSERT_EQ(c.fields.size(), 4u);
    EXPECT_EQ(c.fields[0].name, "Title");
    EXPECT_EQ(c.fields[2].type, 'N');
    // The year table brings its own index.
    ASSERT_EQ(c.indexes.size(), 4u);
    // The definition's own three indexes keep positions 0 to 2 and the year table's index follows
    // them.
    EXPECT_EQ(c.indexes[3].name, "YEAR_TABLE");
    ASSERT_EQ(c.formats.size(), 2u);
    // The stored heading has two characters ahead of its text, which substr(2) drops before
    // comparing.
    EXPECT_EQ(c.formats[0].heading.substr(2), "TITLE                          YEAR");
    EXPECT_EQ(c.formats[1].heading.substr(2), "AUTHOR");
    ASSERT_EQ(c.formats[0].triples.size(), 2u);
    // A triple is field number, column and width. Field numbers count from 1 here, so 3 means
    // fields[2], the Year field checked above.
    EXPECT_EQ(c.formats[0].triples[1], (std::array<long, 3>{3, 31, 4}));
    EXPECT_NE(b->result.command_line.find("TESTDB E="), std::string::npos);
}

TEST(Build, WordTermsAreSortedUpperCaseWithoutStopWords) {
    auto b = build(buildertest::small_definition(), sample_records());
    ASSERT_TRUE(b->result.ok) << b->result.error;
    const auto terms = term_texts(b->reader, 0);
    EXPECT_TRUE(std::is_sorted(terms.begin(), terms.end()));
    EXPECT_EQ(std::count(terms.begin(), terms.end(), "THE"), 0);
    // An empty term list would satisfy the two checks before this one, but not this one.
    EXPECT_EQ(std::count(terms.begin(), terms.end(), "HEART"), 1);
    const auto all = *b->reader.terms(0);
    // The count is of occurrences, not of records: two in the first record plus one in the third
    // make 3, where counting records would give 2.
    const auto heart = *std::find_if(all.begin(), all.end(), [](const TermEntry& t) { return t.term == "HEART"; });
    // "heart" twice in record 0 (title and text), once in record 2.
    EXPECT_EQ(heart.count, 3u);
}

TEST(Build, NumericTermsAreRightAlignedAndInNumericOrder) {
    auto b = build(buildertest::small_definition(), sample_records());
    ASSERT_TRUE(b->result.ok) << b->result.error;
    // Each term is padded on the left to seven characters, three blanks and four digits here, so
    // that plain byte order agrees with numeric order. The span "1899-1902" contributes only its
    // first year.
    EXPECT_EQ(term_texts(b->reader, 2), (std::vector<std::string>{"   1899", "   1938", "   1948"}));
}

TEST(Build, AYearTableMarksEveryYearOfEachSpanAndIsLeftOutForSingleYears) {
    // Spans: every year of each span marked, single years of other records too.
    auto spans = build(buildertest::small_definition(), sample_records());
    ASSERT_TRUE(spans->result.ok) << spans->result.error;
    const auto yt = spans->reader.year_table();
    ASSERT_TRUE(yt);
    // The table starts at the earliest year of the records, and flag k of an entry stands for year
    // 1899 + k.
    ASSERT_EQ(yt->start_year, 1899);
    ASSERT_EQ(yt->entries.size(), 3u);
    std::vector<std::string> marked;
    // Turns each entry's flags back into a list of years. Flags 0 to 3 marked with '*' become
    // "1899 1900 1901 1902".
    for (const auto& flags : yt->flags) {
        std::string years;
        for (size_t k = 0; k < flags.size(); ++k)
            if (flags[k] == '*') years += (years.empty() ? "" : " ") + std::to_string(1899 + static_cast<int>(k));
        marked.push_back(years);
    }
    // Sorting makes the comparison independent of the order of the entries.
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<std::string>{"1899 1900 1901 1902", "1938", "1948"}));

    // Single years only: no table, no year-table index, and a warning that says why.
    auto single = build(buildertest::small_definition(),
                        {buildertest::make_record({{0, "A"}, {2, "1948"}}), buildertest::make_record({{0, "B"}, {2, "1938"}})});
    ASSERT_TRUE(single->result.ok) << single->result.error;
    EXPECT_FALSE(std::filesystem::exists(single->dir.file(database_file_names("TESTDB").years)));
    for (const auto& ix : single->reader.config().indexes) EXPECT_NE(ix.name, "YEAR_TABLE");
    EXPECT_EQ(single->reader.config().indexes.size(), 3u);
    // Fatal, because the next lines read warnings[0].
    ASSERT_EQ(single->result.warnings.size(), 1u);
    EXPECT_NE(single->result.warnings[0].find("field \"Year\" holds single years"), std::string::npos) << single->result.warnings[0];
    EXPECT_NE(single->result.warnings[0].find("the numeric index YEAR answers ranges"), std::string::npos);
    // The strict form also refuses notes, so leaving out the table must not cause even a note.
    EXPECT_TRUE(check_database(single->result.cfg_path, single->dir.str()).ok(true));
}
