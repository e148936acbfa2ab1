// Shared helpers of the builder tests: a fresh temporary directory per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "dkbuild.h"

namespace buildertest {

// Gives the builder tests a directory of their own, a small known definition, and helpers that
// turn both into a finished database. A TempDir creates its directory when constructed and removes
// it with everything inside when destroyed, so whatever holds one also decides how long the files
// live. BuiltDb keeps such a directory together with the configuration read back from it, which
// tests use to find offsets in the files.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // Two random numbers in the name keep test programs that run at the same time out of each
        // other's directories.
        path_ = std::filesystem::temp_directory_path() / ("dkbuild-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // With an error code a failed removal is ignored. The throwing form could end the program,
        // because an exception must not leave a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // Two copies would share one path, and the first to go would delete the other's files.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string str() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A small database: title, author, year, text; indexes of words, titles, years.
inline dkbuild::DbDefinition small_definition() {
    dkbuild::DbDefinition d;
    d.title = "Test Library";
    d.base = "TESTDB";
    d.fields = {{"Title", 60, 'A', ""}, {"Author", 40, 'A', ""}, {"Year", 4, 'N', ""}, {"Text", 0, 'A', ""}};
    dkbuild::IndexDef words;
    words.name = "WORDS";
    words.fields = {0, 3};
    words.mode = dkbuild::TermMode::Words;
    words.stop_words = {"THE", "A"};
    dkbuild::IndexDef titles;
    titles.name = "TITLE";
    titles.fields = {0};
    titles.mode = dkbuild::TermMode::Whole;
    dkbuild::IndexDef years;
    years.name = "YEAR";
    years.type = '1';
    years.fields = {2};
    years.mode = dkbuild::TermMode::Number;
    d.indexes = {words, titles, years};
    // Format triples count fields from one, so 3 is Year here, while the index fields above and
    // the year table below count from zero and use 2.
    d.formats = {{"TITLE                          YEAR", {{{1, 0, 30}, {3, 31, 4}}}},
                 {"AUTHOR", {{{2, 0, 40}}}}};
    d.year_table = dkbuild::YearTableDef{2};
    d.help_general = "General help of the {test} database.";
    d.help_fields = {"The title.", "", "The year."};
    return d;
}

inline void write_file(const std::string& path, const std::string& bytes) {
    // Binary mode keeps line ends as given, which matters to tests that mix CR LF and LF.
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// A number in the base-64 digits of a dictd index.
inline std::string dictd_b64(size_t v) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Digits are found from the lowest up and put in front. 100 gives 36, "k", then 1, "B", so the
    // result is "Bk". Testing at the end lets 0 yield "A" instead of an empty string.
    do {
        out.insert(out.begin(), digits[v % 64]);
        v /= 64;
    } while (v);
    return out;
}

inline dkbuild::Record make_record(std::initializer_list<std::pair<int, std::string>> fields) {
    dkbuild::Record r;
    r.fields = fields;
    return r;
}

// A database built into a fresh directory, its configuration read back.
struct BuiltDb {
    TempDir dir;
    std::string cfg;
    dkbuild::DbConfig config;
    std::string file(const std::string& name) const { return dir.file(name); }
};

inline std::unique_ptr<BuiltDb> build_db(const dkbuild::DbDefinition& def, const std::vector<dkbuild::Record>& recs) {
    auto db = std::make_unique<BuiltDb>();
    const dkbuild::BuildResult r = dkbuild::build_database(def, recs, db->dir.str());
    // ASSERT cannot be used in a function that returns a value. After a failure the caller still
    // gets an object, with a config that was not filled.
    EXPECT_TRUE(r.ok) << r.error;
    db->cfg = r.cfg_path;
    std::string err;
    if (auto c = dkbuild::read_config(db->cfg, &err)) db->config = *c;
    return db;
}

}  // namespace buildertest
