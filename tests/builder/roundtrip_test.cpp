// Round trip: a synthetic corpus built through the tagged-text importer reads back, term
// by term and posting by posting, as an independent model of the input predicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "fixture.h"

using namespace dkbuild;
using buildertest::TempDir;

namespace {

// Builds databases from generated corpora and compares them with a simpler computation and with
// each other. make_corpus writes a seeded text file and reads it back into records; model_of turns
// records into expected terms and postings with its own word splitting and address arithmetic. The
// first test holds a built database against that model. The next two hold builds with other
// threads, memory or batch sizes byte for byte against a build on one thread, and the last one
// pins the generator the others draw on.
bool word_byte(unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 0x80 && b <= 0xA5) ||
           (b >= 0xE0 && b <= 0xEB) || b == 0xED || b == 0xEE;
}

std::string up(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The model: for each index, term -> postings, computed from the records alone.
using Model = std::vector<std::map<std::string, std::vector<Posting>>>;

// Skips blanks, takes digits up to the first other byte and trims zeros: "  0042" gives "42",
// "000" gives "0", and a value with no digits there gives "", which model_of takes as no term.
std::string norm_number(const std::string& v) {
    // Integers only in the corpus: drop leading zeros.
    size_t i = 0;
    while (i < v.size() && v[i] == ' ') ++i;
    std::string d;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') d.push_back(v[i++]);
    const size_t nz = d.find_first_not_of('0');
    return nz == std::string::npos ? (d.empty() ? "" : "0") : d.substr(nz);
}

Model model_of(const DbDefinition& def, const std::vector<Record>& records) {
    Model m(def.indexes.size() + (def.year_table ? 1 : 0));
    uint32_t addr = 0;
    for (const Record& r : records) {
        auto fields = r.fields;
        // Fields are ordered by number, then by value, before positions are given out, so
        // positions follow this order and not that of the input.
        std::sort(fields.begin(), fields.end());
        // A record takes 2 bytes, plus 4 and the value's size for each field: values of 5 and 10
        // bytes give 2 + 9 + 14 = 25. Postings carry this length, so it has to be known before the
        // first one is added.
        uint32_t len = 2;
        for (const auto& [f, v] : fields) len += 4 + static_cast<uint32_t>(v.size());
        uint32_t pos = 1;
        for (const auto& [f, v] : fields) {
            std::vector<std::pair<size_t, uint32_t>> words;  // offset, position
            std::vector<std::string> texts;
            for (size_t i = 0; i < v.size();) {
                if (!word_byte(static_cast<unsigned char>(v[i]))) { ++i; continue; }
                size_t j = i;
                while (j < v.size() && word_byte(static_cast<unsigned char>(v[j]))) ++j;
                // Words are numbered through the whole record, in fields of no index too, so a
                // stop word or an unindexed field still moves the words after it on.
                words.emplace_back(i, pos++);
                texts.push_back(v.substr(i, j - i));
                i = j;
            }
            auto add = [&](size_t ix, const std::string& term, uint32_t p) {
                auto& list = m[ix][term];
                const Posting po{addr, static_cast<uint16_t>(p), static_cast<uint16_t>(len)};
                // A posting equal to the last one is dropped. With ';' as separator, "-;-" has no
                // words, so both parts get the same position and give one posting for "-".
                if (list.empty() || !(list.back() == po)) list.push_back(po);
            };
            for (size_t ix = 0; ix < def.indexes.size(); ++ix) {
                const IndexDef& d = def.indexes[ix];
                if (std::find(d.fields.begin(), d.fields.end(), f) == d.fields.end()) continue;
                if (d.mode == TermMode::Words) {
                    for (size_t w = 0; w < words.size(); ++w) {
                        std::string t = up(texts[w]);
                        // Stop words are looked up in capitals and before the cut to 23 bytes, so
                        // a long word is not dropped because its first 23 bytes match one.
                        if (d.stop_words.count(t)) continue;
                        if (t.size() > 23) t.resize(23);
                        add(ix, t, words[w].second);
                    }
                    continue;
                }
                // Whole and number values, split at the separators.
                size_t start = 0;
                // "A; B" at ';' gives "A" and " B". A separator at the end, as in "A;", leads to
                // one more round with an empty part, which adds no term. With no separators the
                // whole value is one part.
                for (;;) {
                    size_t stop = d.split.empty() ? std::string::npos : v.find_first_of(d.split, start);
                    if (stop == std::string::npos) stop = v.size();
                    std::string part = v.substr(start, stop - start);
                    // A part takes the position of the first word at or after its start: in "Red
                    // fox; Dog" the words are at offsets 0, 4 and 9, and the second part starts at
                    // 8, so it takes the third word's position. With no such word it falls back to
                    // the field's first word, or to the next free position if the field has no
                    // words.
                    uint32_t p = words.empty() ? pos : words.front().second;
                    for (const auto& [off, wp] : words)
                        if (off >= start) { p = wp; break; }
                    if (d.mode == TermMode::Whole) {
                        std::string t = up(part);
                        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
                        // The cut can leave a blank at the end, so trailing blanks go after it;
                        // leading ones went before it, or they would use up some of the 23 bytes.
                        if (t.size() > 23) t.resize(23);
                        while (!t.empty() && t.back() == ' ') t.pop_back();
                        if (!t.empty()) add(ix, t, p);
                    } else if (d.mode == TermMode::Number) {
                        const std::string n = norm_number(part);
                        if (!n.empty()) add(ix, n, p);
                    }
                    if (stop >= v.size()) break;
                    start = stop + 1;
                }
            }
            // A gap of 10 parts the fields: after words at 1 to 3 the next field's first word is
            // at 14. A field without words adds no gap.
            if (!words.empty()) pos += 10;
        }
        addr += len;
    }
    return m;
}

std::vector<Record> read_all(const std::string& path, const DbDefinition& def) {
    std::string err;
    auto in = open_input(path, InputFormat::Tagged, def, &err);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. The loop below
    // tests the stream again, so a failed open gives an empty list.
    EXPECT_TRUE(in) << err;
    std::vector<Record> out;
    Record r;
    while (in && in(r)) out.push_back(r);
    return out;
}

struct Corpus {
    TempDir dir;
    DbDefinition def;
    std::vector<Record> records;
};

std::unique_ptr<Corpus> make_corpus(long long n, uint64_t seed) {
    auto c = std::make_unique<Corpus>();
    CorpusOptions opt;
    opt.records = n;
    opt.seed = seed;
    opt.vocabulary = 3000;
    opt.year_table = false;
    std::ofstream out(c->dir.file("corpus.txt"), std::ios::binary);
    generate_corpus(opt, [&](const std::string& s) { out << s; });
    // Closing writes out what is still buffered; read_all opens the same file below and could
    // otherwise miss the end of the corpus.
    out.close();
    auto dr = parse_definition(corpus_definition(opt, "SYN"), "corpus.def");
    EXPECT_TRUE(dr.ok) << dr.error;
    c->def = dr.def;
    c->records = read_all(c->dir.file("corpus.txt"), c->def);
    return c;
}

}  // namespace

TEST(RoundTrip, TermsCountsPostingsAndRecordsMatchTheInput) {
    auto c = make_corpus(400, 11);
    ASSERT_EQ(c->records.size(), 400u);
    const std::string out = c->dir.file("db");
    std::string err;
    auto in = open_input(c->dir.file("corpus.txt"), InputFormat::Tagged, c->def, &err);
    const BuildResult r = build_database_stream(c->def, in, out);
    ASSERT_TRUE(r.ok) << r.error;
    DbReader db;
    ASSERT_TRUE(db.open(r.cfg_path, out, &err)) << err;
    const Model m = model_of(c->def, c->records);
    for (size_t ix = 0; ix < c->def.indexes.size(); ++ix) {
        SCOPED_TRACE(c->def.indexes[ix].name);
        const auto terms = db.terms(ix);
        ASSERT_TRUE(terms);
        ASSERT_EQ(terms->size(), m[ix].size());
        const bool numeric = c->def.indexes[ix].mode == TermMode::Number;
        std::vector<std::string> model_terms;
        for (const auto& [t, p] : m[ix]) model_terms.push_back(t);
        // The map orders digits as text, "10" before "9", but a number index is in order of value.
        // Without leading zeros the shorter number is the smaller one, and equal lengths compare
        // as text.
        if (numeric)
            std::sort(model_terms.begin(), model_terms.end(), [](const std::string& a, const std::string& b) {
                return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
        for (size_t k = 0; k < terms->size(); ++k) {
            const TermEntry& t = (*terms)[k];
            std::string stored = t.term;
            if (numeric) {
                ASSERT_EQ(stored.substr(0, 3), "   ") << "numbers carry leading blanks";
                stored = stored.substr(stored.find_first_not_of(' '));
            }
            ASSERT_EQ(stored, model_terms[k]);
            const auto& want = m[ix].at(model_terms[k]);
            EXPECT_EQ(t.count, want.size()) << stored;
            const auto got = db.postings(ix, t);
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, want) << stored;
        }
    }
    // Records: every posting's record holds the input's fields.
    const auto first = (*db.terms(0))[0];
    // Records lie one after another from address 0, so the walk adds up lengths by the rule
    // model_of uses; the sum must end up as the file's size.
    uint32_t addr = 0;
    for (const Record& rec : c->records) {
        auto want = rec.fields;
        std::sort(want.begin(), want.end());
        uint16_t len = 2;
        for (const auto& [f, v] : want) len = static_cast<uint16_t>(len + 4 + v.size());
        const auto got = db.record(addr, len);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, want);
        addr += len;
    }
    EXPECT_EQ(db.file_size(4), addr);
    EXPECT_TRUE(check_database(r.cfg_path, out).ok());
}

TEST(RoundTrip, ExternalSortAndThreadsGiveTheSameFilesAsOneThreadInMemory) {
    // A budget of one byte (4 KB at least) writes a run every record on one thread (more
    // runs than one merge pass takes) and every batch of records on several.
    auto c = make_corpus(900, 5);
    DbDefinition one = c->def;
    one.threads = 1;
    DbDefinition small_alone = c->def;
    small_alone.memory_budget = 1;
    small_alone.threads = 1;
    DbDefinition small = c->def;
    small.memory_budget = 1;
    small.threads = 4;
    DbDefinition threaded = c->def;
    threaded.threads = 6;
    const BuildResult a = build_database(one, c->records, c->dir.file("a"));
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_GT(a.postings, 256 * 300) << "the corpus must need a second merge pass";
    for (const auto& [def, dir] : {std::pair{small_alone, "s"}, std::pair{small, "b"}, std::pair{threaded, "c"}}) {
        SCOPED_TRACE(dir);
        const BuildResult b = build_database(def, c->records, c->dir.file(dir));
        ASSERT_TRUE(b.ok) << b.error;
        // SYN.cfg is compared too, so neither the output directory nor the thread count may show
        // in it.
        for (const char* f : {"SYN.PST", "SYN.LV2", "SYN.LV3", "SYN.REC", "SYN.cfg", "SYN.HLP", "SYN.YRS", "SYN.SKP"}) {
            const std::string name = std::string("/") + f;
            EXPECT_EQ(buildertest::read_file(c->dir.file("a") + name), buildertest::read_file(c->dir.file(dir) + name)) << f;
        }
        for (const auto& e : std::filesystem::directory_iterator(c->dir.file(dir)))
            EXPECT_NE(e.path().extension(), ".run") << "sort files left behind";
    }
}

TEST(RoundTrip, BatchesClosedByBytesGiveTheSameFilesAndRecordNumbers) {
    // Long records (values repeated up to 12 times) in batches cut by bytes, down to one
    // record a batch: the files are those of one thread, and a record without an origin
    // that is refused is named by its number in the input.
    auto c = make_corpus(300, 7);
    std::vector<Record> records = c->records;
    for (size_t k = 0; k < records.size(); ++k) {
        records[k].origin.clear();
        for (auto& [field, value] : records[k].fields) {
            // value grows in the loop, so each step appends this copy; appending value to itself
            // would double it. k % 12 runs from 0 to 11, which gives 1 to 12 copies.
            const std::string once = value;
            for (size_t r = 0; r < k % 12; ++r) value += " " + once;
        }
    }
    DbDefinition one = c->def;
    one.threads = 1;
    const BuildResult a = build_database(one, records, c->dir.file("a"));
    ASSERT_TRUE(a.ok) << a.error;
    std::vector<Record> refused = records;
    refused[250].fields.emplace_back(400, "no such field");
    const BuildResult refused_alone = build_database(one, refused, c->dir.file("ra"));
    ASSERT_FALSE(refused_alone.ok);
    EXPECT_NE(refused_alone.error.find("record 251:"), std::string::npos) << refused_alone.error;
    // The output directory is named after the thread count, so each count may occur once here; a
    // second pair with the same count would write over the first one's files.
    for (const auto& [threads, bytes] : {std::pair{4u, size_t{20000}}, std::pair{6u, size_t{3000}}, std::pair{3u, size_t{1}}}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, batches of " + std::to_string(bytes) + " bytes");
        DbDefinition def = c->def;
        def.threads = threads;
        def.batch_bytes = bytes;
        const std::string dir = c->dir.file("t" + std::to_string(threads));
        const BuildResult b = build_database(def, records, dir);
        ASSERT_TRUE(b.ok) << b.error;
        for (const char* f : {"SYN.PST", "SYN.LV2", "SYN.LV3", "SYN.REC", "SYN.cfg", "SYN.SKP"}) {
            const std::string name = std::string("/") + f;
            EXPECT_EQ(buildertest::read_file(c->dir.file("a") + name), buildertest::read_file(dir + name)) << f;
        }
        const BuildResult r = build_database(def, refused, dir + "r");
        EXPECT_FALSE(r.ok);
        // The text must not depend on the batches: a number counted from the start of a batch
        // would differ, and with one record a batch it would be 1.
        EXPECT_EQ(r.error, refused_alone.error);
    }
}

TEST(RoundTrip, TheGeneratorIsDeterministic) {
    auto text = [](uint64_t seed) {
        CorpusOptions o;
        o.records = 50;
        o.seed = seed;
        std::string s;
        generate_corpus(o, [&](const std::string& t) { s += t; });
        return s;
    };
    EXPECT_EQ(text(3), text(3));
    EXPECT_NE(text(3), text(4));
    // These texts must turn up among the 50 records of seed 3; another seed or a smaller count
    // could lose one without the generator being wrong.
    const std::string t = text(3);
    EXPECT_NE(t.find("\n .\n"), std::string::npos) << "paragraph breaks";
    EXPECT_NE(t.find("Table:\n"), std::string::npos) << "pre-formatted fields";
    EXPECT_NE(t.find("-19"), std::string::npos) << "year ranges";
}
