// The progress of an import: the line it shows, and how far each importer says it has read.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"

using namespace dkbuild;
using buildertest::TempDir;
using buildertest::write_file;

// Checks the progress text against fixed lines, then runs the importers over small generated
// inputs and reads the byte counts they leave in a shared meter. The text test needs no files:
// records, seconds and bytes go in, a line comes out. The importer test opens one input after
// another with a meter, compares the total at once, before a record is read, and looks at the
// bytes done when the stream has ended.
TEST(ImportProgress, LineGivesRecordsRateShareAndTimeLeft) {
    struct Case {
        long long records;
        double seconds;
        uint64_t done, total;
        std::string line;
    };
    // A total of 0 drops the share. With 25 of 100 bytes read in 10 s the other 75 take 30 s,
    // hence 0:30; 1 byte in 100 s leaves 99 * 100 = 9,900 s, or 2:45:00. In the last case done is
    // past total: the share stops at 100% and no time is shown.
    const std::vector<Case> cases = {
        {1, 0.1, 0, 0, "reading: 1 record"},  // too early for a rate
        {12345, 3, 0, 0, "reading: 12,345 records, 4,115/s"},
        {1000, 0.5, 10, 100, "reading: 1,000 records, 2,000/s, 10%"},  // too early to say how long
        {1000, 10, 25, 100, "reading: 1,000 records, 100/s, 25%, 0:30 left"},
        {1234567, 100, 1, 100, "reading: 1,234,567 records, 12,346/s, 1%, 2:45:00 left"},
        {50, 2, 120, 100, "reading: 50 records, 25/s, 100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(import_progress_line(c.records, c.seconds, c.done, c.total), c.line);
}

TEST(ImportProgress, EveryImporterMetersTheBytesItHasRead) {
    TempDir dir;
    constexpr int kRecords = 200;  // more than the records between two looks at a file's position
    std::string tagged, csv = "Title,Body\n", jsonl, index, dict;
    for (int k = 0; k < kRecords; ++k) {
        const std::string title = "title" + std::to_string(k);
        tagged += "Title: " + title + "\nBody: some body text\n\n";
        csv += title + ",some body text\n";
        jsonl += "{\"Title\": \"" + title + "\", \"Body\": \"some body text\"}\n";
        const std::string entry = title + "\n   some body text\n";
        // dict.size() is the offset of the entry about to be added, so the index line has to be
        // made before dict grows.
        index += title + "\t" + buildertest::dictd_b64(dict.size()) + "\t" + buildertest::dictd_b64(entry.size()) + "\n";
        dict += entry;
    }
    write_file(dir.file("in.txt"), tagged);
    write_file(dir.file("in.csv"), csv);
    write_file(dir.file("in.jsonl"), jsonl);
    write_file(dir.file("in.index"), index);
    write_file(dir.file("in.dict"), dict);
    std::filesystem::create_directories(dir.file("docs"));
    for (int k = 0; k < 3; ++k) write_file(dir.file("docs/d" + std::to_string(k) + ".txt"), "document text\n");
    const std::vector<std::pair<std::string, uint64_t>> inputs = {
        {"in.txt", tagged.size()}, {"in.csv", csv.size()}, {"in.jsonl", jsonl.size()},
        {"in.index", dict.size()},  // the dictionary file, which the entries are read from
        {"docs", 3 * std::string("document text\n").size()}};
    for (const auto& [name, size] : inputs) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        const InputFormat format = *input_format_for(path);
        const DefinitionResult dr = infer_definition(path, format);
        ASSERT_TRUE(dr.ok) << dr.error;
        auto meter = std::make_shared<InputMeter>();
        std::string error;
        auto in = open_input(path, format, dr.def, &error, {}, meter);
        ASSERT_TRUE(in) << error;
        EXPECT_EQ(meter->total, size);
        long long records = 0;
        for (Record rec; in(rec);) ++records;
        EXPECT_GT(records, 0);
        EXPECT_GT(meter->done, 0u);
        EXPECT_LE(meter->done, meter->total);
    }
}
