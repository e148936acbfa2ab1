// The search over postings and the year table, checked against a model of the result: the
// input describes postings (appended to the sound posting file), a year table and a query
// of up to six sets (terms, ranges, adjacency pairs, year ranges). The model computes the
// hit records from the sets' postings by the rules of the query alone.
//
// Postings name real records of the sound database, and some name records beyond the end
// of the record file (all 0xFF bytes among them): the search must then say so, and never
// count a record that does not exist. DKFUZZ_SOUND_POSTINGS=1 in the environment leaves
// the damaged ones out.
#include <algorithm>
#include <set>

#include "fuzz_support.h"
#include "main/main.h"
#include "srch/srch.h"

namespace {

using dkfuzz::Fail;

struct Reader {
    const uint8_t* p;
    size_t n, i = 0;
    uint8_t byte() { return i < n ? p[i++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
};

struct Entry {
    uint32_t addr;
    uint16_t pos, len;
};

bool Sound(const Entry& e, uint64_t record_file_size) {
    return e.addr < record_file_size && uint64_t{e.addr} + e.len <= record_file_size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    static const bool damaged_postings = std::getenv("DKFUZZ_SOUND_POSTINGS") == nullptr;
    const auto& records = SoundRecordAddresses();
    auto files = SoundFiles();
    const uint64_t record_file_size = files[kRecords].size();
    Reader in{data, size};

    // Postings: a record (one of the database's, or with damage allowed, an address beyond
    // the record file) and a word position.
    std::vector<Entry> postings(in.byte() % 64 + in.byte() % 4 * 200);
    for (auto& e : postings) {
        const uint8_t r = in.byte();
        if (damaged_postings && r >= 250) {
            e = {r == 255 ? 0xFFFFFFFFu : static_cast<uint32_t>(record_file_size + in.word()), in.word(), in.word()};
            if (r == 255) e.pos = e.len = 0xFFFF;
        } else {
            const auto& [addr, len] = records[r % records.size()];
            e = {addr, static_cast<uint16_t>(in.byte() % 16), len};
        }
    }
    const size_t base = files[kPostings].size();
    if (base % 8 != 0) Fail("the sound posting file is not whole entries");
    for (const auto& e : postings) {
        const dk::HitEntry h{e.addr, e.pos, e.len};
        files[kPostings].append(reinterpret_cast<const char*>(&h), sizeof h);
    }

    // The year table: every record of the database with its marks.
    const int num_years = in.byte() % 12, start_year = 1990;
    std::vector<std::pair<Entry, std::string>> table;
    std::string years(6, '\0');
    for (size_t r = 0; r < records.size() && in.byte() % 8 != 0; ++r) {
        std::string marks;
        for (int y = 0; y < num_years; ++y) marks += in.byte() % 2 ? '*' : ' ';
        table.push_back({{records[r].first, 0, records[r].second}, marks});
    }
    const auto put16 = [&years](size_t at, int v) {
        years[at] = static_cast<char>(v & 0xFF);
        years[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    put16(0, static_cast<int>(table.size()));
    put16(2, num_years);
    put16(4, start_year);
    for (const auto& [e, marks] : table) {
        const dk::HitEntry h{e.addr, e.pos, e.len};
        years.append(reinterpret_cast<const char*>(&h), sizeof h);
        years += marks;
    }
    files[kYears] = years;

    // The query and its model.
    struct Model {
        std::set<uint32_t> records;
        bool damaged = false;
    };
    const auto slice = [&](uint8_t a, uint8_t b, size_t& first, size_t& count) {
        first = postings.empty() ? 0 : a % postings.size();
        count = postings.empty() ? 0 : b % (postings.size() - first + 1);
    };
    const auto term_records = [&](size_t first, size_t count, Model& m) {
        std::set<uint32_t> out;
        for (size_t k = first; k < first + count; ++k) {
            if (Sound(postings[k], record_file_size)) out.insert(postings[k].addr);
            else m.damaged = true;
        }
        return out;
    };
    std::vector<dk::SearchSetData> sets(in.byte() % 6 + 1);
    Model result;
    for (size_t s = 0; s < sets.size(); ++s) {
        auto& set = sets[s];
        const uint8_t kind = in.byte() % 4;
        const int logic = in.byte() % 3 + 1;
        set.Logic = static_cast<int16_t>(logic);
        set.IndexNum = 1;
        set.IndexName = "WORDS";
        set.Term1 = "ALPHA0";
        set.SearchType = static_cast<int16_t>(logic);
        std::set<uint32_t> hits;
        if (kind == 3) {  // a year range
            set.IndexNum = 4;
            set.IndexName = "year_table";
            set.IndexType = '1';
            const int y1 = start_year - 2 + in.byte() % 16, y2 = y1 - 1 + in.byte() % 8;
            set.Term1 = std::to_string(y1);
            set.Term2 = std::to_string(y2);
            set.SearchType = static_cast<int16_t>(logic + 10);
            const int loops = y2 - y1 + 1, first_flag = y1 - start_year;
            const bool in_table = loops <= 0 || (first_flag >= 0 && first_flag + loops <= num_years);
            for (const auto& [e, marks] : table) {
                bool marked = in_table;
                for (int y = 0; y < loops && marked; ++y) marked = marks[static_cast<size_t>(first_flag + y)] == '*';
                if (marked) hits.insert(e.addr);
            }
        } else {
            size_t first = 0, count = 0;
            slice(in.byte(), in.byte(), first, count);
            set.MainAddr = static_cast<int32_t>(base + 8 * first);
            set.Count = static_cast<int32_t>(count);
            if (kind == 2) {  // an adjacency pair
                size_t first2 = 0, count2 = 0;
                slice(in.byte(), in.byte(), first2, count2);
                set.Term2 = "BRAVO0";
                set.Address2 = static_cast<int32_t>(base + 8 * first2);
                set.Count2 = static_cast<int32_t>(count2);
                set.AdjDist = static_cast<int16_t>(in.byte() % 9 + 1);
                // A pair with an empty side has no hits, and its postings are not read.
                if (count > 0 && count2 > 0) {
                    term_records(first, count, result);
                    term_records(first2, count2, result);
                }
                for (size_t a = first; a < first + count; ++a)
                    for (size_t b = first2; b < first2 + count2; ++b)
                        if (postings[a].addr == postings[b].addr && Sound(postings[a], record_file_size) &&
                            std::abs(int{postings[a].pos} - int{postings[b].pos}) <= set.AdjDist)
                            hits.insert(postings[a].addr);
            } else {
                if (kind == 1) {  // a range of terms reads the same way
                    set.Term2 = "ALPHA3";
                    set.SearchType = static_cast<int16_t>(logic + 10);
                }
                hits = term_records(first, count, result);
            }
        }
        if (s == 0) {
            result.records = hits;
        } else if (logic == 1) {
            std::set<uint32_t> both;
            std::set_intersection(result.records.begin(), result.records.end(), hits.begin(), hits.end(),
                                  std::inserter(both, both.end()));
            result.records = both;
        } else if (logic == 2) {
            result.records.insert(hits.begin(), hits.end());
        } else {
            for (uint32_t a : hits) result.records.erase(a);
        }
    }

    WriteDatabase(files);
    InstallHeadless({}, false);
    if (StartBatchSession() != 0) Fail("the database with appended postings does not start");
    for (size_t s = 0; s < sets.size(); ++s) dk::SearchSet[s] = sets[s];
    dk::NumSets = static_cast<int16_t>(sets.size());
    KeptReport report;
    const int32_t hits = dk::ExecuteSearch(report);
    const bool said = report.said_something();
    if (result.damaged) {
        DKFUZZ_CHECK(said, "postings beyond the record file were searched without a message");
        if (hits >= 0) DKFUZZ_CHECK(static_cast<size_t>(hits) <= result.records.size(), "records that do not exist were counted");
    } else {
        DKFUZZ_CHECK(hits >= 0, "the search failed: " + report.failure_text);
        DKFUZZ_CHECK(static_cast<size_t>(hits) == result.records.size(),
                     "hits " + std::to_string(hits) + ", the model " + std::to_string(result.records.size()));
        DKFUZZ_CHECK(dk::Hits == hits, "Hits differs from the result");
        std::vector<uint32_t> got;
        for (size_t k = 0; k < std::min<size_t>(dk::HitBuffer.size(), static_cast<size_t>(hits)); ++k)
            got.push_back(dk::HitBuffer[k].RecordAddr);
        std::vector<uint32_t> want(result.records.begin(), result.records.end());
        want.resize(got.size());
        DKFUZZ_CHECK(got == want, "the hit records differ from the model's");
    }
    dk::DeleteTempFiles();
    plat::set_backend(nullptr);
    return 0;
}
