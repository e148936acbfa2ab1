// Prepares the search benchmark on a built synthetic database: picks the query terms by
// their frequency, writes one search-set file per query (as the program's File/Save
// would), the same queries for SQLite FTS5, for a full-text scan with grep/rg where the
// query allows, and for the in-memory lower bound, and exports the indexed words of every
// record (one line per record) for FTS5 and the scans.
//
// usage: search_prep CFGBASE DB_DIR OUT_DIR     (run in DB_DIR)
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dkbuild.h"
#include "main/main.h"
#include "query/setfile.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

struct TermRef {
    size_t index = 0;
    size_t pos = 0;  // position in the index's term list
};

// Term lists by index number, filled once in main before any query is built. The positions lo, hi,
// a and b that TermSet and AdjSet take point into terms[ix], and dk::Index[ix] must describe the
// same index.
std::vector<std::vector<dkbuild::TermEntry>> terms;

// Strips spaces only, at both ends. An empty or all-space string finds no first character and
// gives "", so the substr is not reached with npos.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One search set, and how the other systems express it.
struct Set {
    dk::SearchSetData data;
    std::string fts;     // an FTS5 MATCH expression, or empty for the year range
    std::string sql;     // SELECT rowid ... for this set alone
    std::string lower;   // the lower bound's line
    std::string xapian;  // the Xapian peer's line (without the logic)
};

// Builds one set from the inclusive positions lo..hi of index ix's term list, in the forms each
// system reads. Equal positions give a single term, otherwise a range. logic is 0 for a query's
// first set, and for a later one tells how it joins the result so far: 1 AND, 2 OR, 3 NOT.
Set TermSet(size_t ix, size_t lo, size_t hi, int logic) {
    const auto& t = terms[ix];
    const auto& index = dk::Index[ix];
    Set s;
    s.data.IndexName = index.Name;
    s.data.IndexNum = static_cast<int16_t>(ix);
    s.data.DataFieldNum = index.DataFieldNum;
    s.data.IndexType = index.Type;
    s.data.Term1 = t[lo].term;
    // A term's addr counts from the start of its own index's postings, so MainOffset is added to
    // get the address the set and the lower bound use.
    s.data.MainAddr = static_cast<int32_t>(index.MainOffset + t[lo].addr);
    s.data.Logic = static_cast<int16_t>(logic);
    s.data.SearchType = static_cast<int16_t>(logic);
    if (lo == hi) {
        s.data.Count = static_cast<int32_t>(t[lo].count);
    } else {
        s.data.Term2 = t[hi].term;
        s.data.Address2 = static_cast<int32_t>(index.MainOffset + t[hi].addr);
        // A posting takes eight bytes and the terms' lists stand one after another, so the address
        // difference counts the postings before the last term, whose own count is then added. With
        // addresses 800 and 1040 and a last count of 12, that is 240 / 8 + 12 = 42.
        s.data.Count = static_cast<int32_t>((t[hi].addr - t[lo].addr) / 8 + t[hi].count);
        // A range is marked by adding 10 to the logic: an AND range has SearchType 11, while Logic
        // itself stays 1.
        s.data.SearchType = static_cast<int16_t>(logic + 10);
    }
    if (lo == hi) {
        s.lower = "P " + std::to_string(s.data.MainAddr) + " " + std::to_string(s.data.Count);
    } else {  // a range: each term's list, as the index gives it
        // The line gives the number of terms, then an address and a count for each. Positions 7 to
        // 9 start with "R 3", followed by three pairs.
        s.lower = "R " + std::to_string(hi - lo + 1);
        for (size_t k = lo; k <= hi; ++k)
            s.lower += " " + std::to_string(index.MainOffset + t[k].addr) + " " + std::to_string(t[k].count);
    }
    s.xapian = index.Type == '1' ? "Y" : "T";
    for (size_t k = lo; k <= hi; ++k) s.xapian += " " + Lower(Trim(t[k].term));
    // An index of type '1' is queried as a column of years, and BETWEEN takes in both ends, as
    // lo..hi does. fts stays empty here, so such a set can't go into a MATCH expression.
    if (index.Type == '1') {
        s.sql = "SELECT rowid FROM recs WHERE year BETWEEN " + Trim(t[lo].term) + " AND " + Trim(t[hi].term);
    } else {
        // FTS5 knows its operators only in capitals, so a lowercased term such as "or" or "not" is
        // read as a plain word.
        for (size_t k = lo; k <= hi; ++k) s.fts += (k > lo ? " OR " : "") + Lower(Trim(t[k].term));
        if (hi > lo) s.fts = "(" + s.fts + ")";
        s.sql = "SELECT rowid FROM fts WHERE fts MATCH '" + s.fts + "'";
    }
    return s;
}

// Starts from the single-term set for a, then adds b as the second term and replaces the FTS5,
// Xapian, SQL and lower-bound forms. Count stays the postings of a, and Count2 holds those of b.
// The nonzero AdjDist is what tells this set from a range, which fills Term2 as well.
Set AdjSet(size_t ix, size_t a, size_t b, int dist, int logic) {
    Set s = TermSet(ix, a, a, logic);
    const auto& t = terms[ix];
    s.data.Term2 = t[b].term;
    s.data.Address2 = static_cast<int32_t>(dk::Index[ix].MainOffset + t[b].addr);
    s.data.Count2 = static_cast<int32_t>(t[b].count);
    s.data.AdjDist = static_cast<int16_t>(dist);
    // FTS5 counts the words between the two terms, while dist counts the step from one to the
    // other. A distance of 5 therefore allows four words between and becomes NEAR(a b, 4).
    s.fts = "NEAR(" + Lower(Trim(t[a].term)) + " " + Lower(Trim(t[b].term)) + ", " + std::to_string(dist - 1) + ")";
    s.xapian = "N " + std::to_string(dist) + " " + Lower(Trim(t[a].term)) + " " + Lower(Trim(t[b].term));
    s.sql = "SELECT rowid FROM fts WHERE fts MATCH '" + s.fts + "'";
    s.lower = "A " + std::to_string(s.data.MainAddr) + " " + std::to_string(s.data.Count) + " " +
              std::to_string(s.data.Address2) + " " + std::to_string(s.data.Count2) + " " + std::to_string(dist);
    return s;
}

struct Query {
    std::string name;
    std::vector<Set> sets;
    std::string fts_sql;  // the natural FTS5 form of the whole query
    std::string scan;     // a grep/rg pipeline over words.txt, or empty
};

// Any logic other than 1 or 2 comes out as NOT, even 0, so callers must leave out the first set's
// logic.
const char* Op(int logic) { return logic == 1 ? "AND" : logic == 2 ? "OR" : "NOT"; }
const char* Compound(int logic) { return logic == 1 ? "INTERSECT" : logic == 2 ? "UNION" : "EXCEPT"; }

// Joins the sets' SELECTs in their order. SQLite gives UNION, INTERSECT and EXCEPT equal
// precedence and groups them from the left, so each set acts on the result of all before it, with
// no parentheses needed. The list must hold at least one set.
std::string CompoundSql(const std::vector<Set>& sets) {
    std::string sql = "SELECT count(*) FROM (" + sets[0].sql;
    for (size_t i = 1; i < sets.size(); ++i) sql += " " + std::string(Compound(sets[i].data.Logic)) + " " + sets[i].sql;
    return sql + ");";
}

// Most frequent first: positions in the term list of the WORDS index by count.
std::vector<size_t> ByFrequency(size_t ix) {
    std::vector<size_t> order(terms[ix].size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps terms of equal count in term-list order, so the same database gives
    // the same queries on each run.
    std::stable_sort(order.begin(), order.end(), [ix](size_t a, size_t b) { return terms[ix][a].count > terms[ix][b].count; });
    return order;
}

// Walks the record file (number 4) from address 0, finding each record's length from its own field
// table. A line holds the record's address, one column per entry of word_fields, and the year,
// separated by tabs. A failed read ends the export with false, and the lines written until then
// stay in the file.
bool ExportWords(const dkbuild::DbReader& reader, const std::string& path, size_t year_ix,
                 const std::vector<int>& word_fields) {
    // Year of every record, from the YEAR index's postings.
    std::map<uint32_t, std::string> year_of;
    for (const auto& t : terms[year_ix]) {
        auto p = reader.postings(year_ix, t);
        if (!p) return false;
        // A record posted under several years keeps the last one in term order. A record under
        // none gets no entry, and its year column stays empty.
        for (const auto& e : *p) year_of[e.record_addr] = Trim(t.term);
    }
    std::ofstream out(path, std::ios::binary);
    const uint64_t size = reader.file_size(4);
    uint64_t addr = 0;
    std::string line;
    // The two-byte field count must fit before the end of the file; a single byte left over ends
    // the walk.
    while (addr + 2 <= size) {
        const auto head = reader.read_bytes(4, addr, 2);
        if (!head) return false;
        // The record starts with its number of fields, low byte first.
        const size_t n = static_cast<unsigned char>((*head)[0]) | static_cast<unsigned char>((*head)[1]) << 8;
        const auto table = reader.read_bytes(4, addr, 2 + 4 * n);
        if (!table) return false;
        size_t len = 2 + 4 * n;
        // Each four-byte table entry holds the field's length in its last two bytes. With two
        // fields, the lengths stand at bytes 4 and 8. Bytes 20, 0 and 44, 1 give 20 and 300, so
        // the record takes 10 + 320 = 330 bytes and the next starts 330 further on.
        for (size_t k = 0; k < n; ++k)
            len += static_cast<unsigned char>((*table)[4 + 4 * k]) | static_cast<unsigned char>((*table)[5 + 4 * k]) << 8;
        const auto rec = reader.record(static_cast<uint32_t>(addr), static_cast<uint16_t>(len));
        if (!rec) return false;
        line = std::to_string(addr);
        for (int f : word_fields) {
            // The tab is written even when the record lacks the field, so the later columns keep
            // their places.
            line += '\t';
            for (const auto& [num, value] : *rec) {
                if (num != f) continue;
                // Starting afresh for each value keeps words apart when a field occurs more than
                // once: its values share the column, with a space between.
                bool in_word = false;
                for (char c : value) {
                    const bool w = std::isalnum(static_cast<unsigned char>(c)) != 0;
                    // A space is written only when a new word starts and the column already has
                    // text, so runs of other characters shrink to one space and none stands at
                    // either end. "(Heat-transfer, 2nd)" becomes "HEAT TRANSFER 2ND".
                    if (w && !in_word && line.back() != '\t') line += ' ';
                    if (w) line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    in_word = w;
                }
            }
        }
        const auto y = year_of.find(static_cast<uint32_t>(addr));
        line += '\t' + (y == year_of.end() ? std::string("") : y->second) + '\n';
        out << line;
        addr += len;
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: search_prep CFGBASE DB_DIR OUT_DIR (run in DB_DIR)\n";
        return 2;
    }
    const std::string base = argv[1], db = argv[2], out = argv[3];
    plat::set_backend(std::make_unique<plat::HeadlessBackend>(false));
    dk::ResetSession();
    try {
        // The session is started with arguments shaped like a command line, the program's name
        // first. A failed start arrives as ProgramExit. The index and field tables of dk are read
        // only after this has succeeded.
        dk::StartUpBatch({"search_prep", base, "E=" + db});
    } catch (const plat::ProgramExit&) {
        for (const auto& m : dk::ExitMessages()) std::cerr << m << "\n";
        return 1;
    }
    dkbuild::DbReader reader;
    std::string error;
    if (!reader.open(db + "/" + base + ".cfg", db, &error)) {
        std::cerr << error << "\n";
        return 1;
    }
    size_t words = 0, year = 0;
    // reader.terms(i) and dk::Index[i] are paired by number from here on, so both must count the
    // indexes alike.
    terms.resize(static_cast<size_t>(dk::NumIndexes));
    for (size_t i = 0; i < terms.size(); ++i) {
        auto t = reader.terms(i);
        if (!t) return 1;
        terms[i] = *t;
        if (Trim(dk::Index[i].Name) == "WORDS") words = i;
        if (Trim(dk::Index[i].Name) == "YEAR") year = i;
    }
    const auto freq = ByFrequency(words);
    // A year range holding about a third of the postings of the YEAR index.
    uint64_t all = 0;
    // The range starts a quarter into the year list and grows until it holds a third of the
    // postings or the list ends. With 40 years of 100 postings each, ylo is 10 and the target
    // 1333, so the sum stops at 1400 with yhi at 23.
    for (const auto& t : terms[year]) all += t.count;
    const size_t ylo = terms[year].size() / 4;
    size_t yhi = ylo;
    for (uint64_t sum = terms[year][ylo].count; sum < all / 3 && yhi + 1 < terms[year].size();) sum += terms[year][++yhi].count;
    // Subtracting 5 leaves room for the ranks mid to mid + 4 used below: with 100 terms, mid is 95
    // and the last rank 99.
    const size_t mid = std::min<size_t>(freq.size() - 5, 200);

    std::vector<Query> queries;
    auto fts_count = [](const std::string& match) { return "SELECT count(*) FROM fts WHERE fts MATCH '" + match + "';"; };
    // The rank is a place in freq, 0 being the most frequent term; freq turns it into a position
    // in the term list.
    auto w = [&](size_t rank) { return Lower(Trim(terms[words][freq[rank]].term)); };
    // $RG is left for the shell that runs the line. Since words.tsv has one line per record, -c
    // counts records; -i is needed because the export is in capitals and the terms are lowercase,
    // and -w keeps a term from matching inside a longer word.
    auto rg = [](const std::string& args) { return "$RG -c -i -w " + args + " words.tsv"; };
    {
        Query q{"most frequent term", {TermSet(words, freq[0], freq[0], 0)}, fts_count(w(0)), rg(w(0))};
        queries.push_back(q);
    }
    {
        Query q{"AND of two frequent terms", {TermSet(words, freq[1], freq[1], 0), TermSet(words, freq[2], freq[2], 1)},
                fts_count(w(1) + " AND " + w(2)), "$RG -i -w " + w(1) + " words.tsv | $RG -c -i -w " + w(2)};
        queries.push_back(q);
    }
    {
        Query q{"OR of five mid-frequency terms", {}, "", ""};
        std::string m, e;
        for (size_t k = 0; k < 5; ++k) {
            q.sets.push_back(TermSet(words, freq[mid + k], freq[mid + k], k ? 2 : 0));
            m += (k ? " OR " : "") + w(mid + k);
            e += " -e " + w(mid + k);
        }
        q.fts_sql = fts_count(m);
        // Each term was added as " -e term"; substr(1) drops the first space. Several -e patterns
        // match a line holding any of them, which is the OR.
        q.scan = rg(e.substr(1));
        queries.push_back(q);
    }
    {
        // The first scan keeps the records with the frequent term; -v in the second counts those
        // of them without the other.
        Query q{"NOT", {TermSet(words, freq[0], freq[0], 0), TermSet(words, freq[3], freq[3], 3)},
                fts_count(w(0) + " NOT " + w(3)), "$RG -i -w " + w(0) + " words.tsv | $RG -v -c -i -w " + w(3)};
        queries.push_back(q);
    }
    {
        Set s = TermSet(year, ylo, yhi, 0);
        Query q{"numeric range (a third of the records)", {s}, "SELECT count(*) FROM (" + s.sql + ");", ""};
        queries.push_back(q);
    }
    {
        Set s = AdjSet(words, freq[0], freq[1], 5, 0);
        Query q{"adjacency of two frequent terms", {s}, fts_count(s.fts), ""};
        queries.push_back(q);
    }
    {
        Query q{"14 sets", {}, "", ""};
        q.sets.push_back(TermSet(words, freq[4], freq[4], 0));
        q.sets.push_back(TermSet(words, freq[5], freq[5], 2));
        q.sets.push_back(TermSet(words, freq[6], freq[6], 2));
        q.sets.push_back(TermSet(year, ylo, yhi, 1));
        q.sets.push_back(TermSet(words, freq[30], freq[30], 3));
        q.sets.push_back(AdjSet(words, freq[7], freq[8], 3, 2));
        q.sets.push_back(TermSet(words, freq[0], freq[0], 1));
        // freq[40] is a position in the term list, so adding 4 takes its neighbours in term order,
        // not the next in frequency. The min keeps the range inside the list.
        q.sets.push_back(TermSet(words, freq[40], std::min(freq[40] + 4, terms[words].size() - 1), 2));
        q.sets.push_back(TermSet(words, freq[9], freq[9], 1));
        q.sets.push_back(TermSet(words, freq[50], freq[50], 3));
        q.sets.push_back(TermSet(words, freq[10], freq[10], 2));
        q.sets.push_back(TermSet(words, freq[11], freq[11], 1));
        q.sets.push_back(TermSet(words, freq[60], freq[60], 3));
        q.sets.push_back(TermSet(words, freq[1], freq[1], 2));
        // The year range has no MATCH form, so this query is put together from the sets' own
        // SELECTs.
        q.fts_sql = CompoundSql(q.sets);
        queries.push_back(q);
    }

    {
        Set s = AdjSet(words, freq[mid], freq[mid + 1], 3, 0);
        Query q{"adjacency of two mid-frequency terms", {s}, fts_count(s.fts), ""};
        queries.push_back(q);
    }
    {
        // The prefix whose terms come nearest to 1,000 (two or three letters).
        const auto& t = terms[words];
        size_t best_lo = 0, best_hi = 0;
        std::string best;
        for (size_t len : {size_t{2}, size_t{3}}) {
            // Each round takes the run of neighbouring terms with the same prefix and goes on
            // after it, which relies on the list being in term order.
            for (size_t lo = 0; lo < t.size();) {
                const std::string p = Trim(t[lo].term).substr(0, len);
                size_t hi = lo;
                while (hi + 1 < t.size() && Trim(t[hi + 1].term).rfind(p, 0) == 0) ++hi;
                // The sizes are unsigned, so the smaller is always subtracted from the larger. A
                // run of 940 terms is 60 away and one of 1,080 is 80 away, so the first wins.
                const auto dist = [](size_t n) { return n > 1000 ? n - 1000 : 1000 - n; };
                if (p.size() == len && (best.empty() || dist(hi - lo + 1) < dist(best_hi - best_lo + 1))) {
                    best = p;
                    best_lo = lo;
                    best_hi = hi;
                }
                lo = hi + 1;
            }
        }
        Set s = TermSet(words, best_lo, best_hi, 0);
        // TermSet spelled out every term of the range with OR; the prefix form takes its place for
        // FTS5. The Xapian and lower-bound lines keep the separate terms.
        s.fts = Lower(best) + "*";
        s.sql = "SELECT rowid FROM fts WHERE fts MATCH '" + s.fts + "'";
        Query q{"prefix of " + std::to_string(best_hi - best_lo + 1) + " terms (" + best + "*)", {s},
                fts_count(s.fts), ""};
        queries.push_back(q);
    }
    {
        // A rare term: the first with 50 to 100 postings.
        size_t rare = freq.size() - 1;
        // Ranks run from high counts to low, so the first hit is the most frequent term within the
        // bounds: of 130, 104, 97 and 60 it is 97. If none fits, the least frequent term stands.
        for (size_t r = 0; r < freq.size(); ++r)
            if (terms[words][freq[r]].count <= 100 && terms[words][freq[r]].count >= 50) {
                rare = r;
                break;
            }
        Query q{"AND of a frequent and a rare term",
                {TermSet(words, freq[0], freq[0], 0), TermSet(words, freq[rare], freq[rare], 1)},
                fts_count(w(0) + " AND " + w(rare)), ""};
        queries.push_back(q);
    }

    {
        // As many sets as a query holds, of more records than the search's memory budget
        // holds at a few million records: the search then runs through the temporary hit files.
        Query q{"OR of the fourteen most frequent terms", {}, "", ""};
        std::string m;
        for (size_t k = 0; k < static_cast<size_t>(dk::kMaxSets) && k < freq.size(); ++k) {
            q.sets.push_back(TermSet(words, freq[k], freq[k], k ? 2 : 0));
            m += (k ? " OR " : "") + w(k);
        }
        q.fts_sql = fts_count(m);
        queries.push_back(q);
    }

    {
        // Over the search's memory budget at a few million records: the one-letter prefix
        // whose terms hold the most postings (a range read out of order and sorted, so its
        // entries, not its records, fill the memory); the search then runs through the hit
        // files.
        const auto& t = terms[words];
        size_t best_lo = 0, best_hi = 0;
        uint64_t best_postings = 0;
        std::string best;
        for (size_t lo = 0; lo < t.size();) {
            const std::string p = Trim(t[lo].term).substr(0, 1);
            size_t hi = lo;
            uint64_t postings = t[lo].count;
            while (hi + 1 < t.size() && Trim(t[hi + 1].term).rfind(p, 0) == 0) postings += t[++hi].count;
            // The choice goes by postings, not by terms: a letter with 300 terms and 90,000
            // postings beats one with 900 terms and 40,000. On a tie the earlier letter stays.
            if (!p.empty() && postings > best_postings) {
                best = p;
                best_lo = lo;
                best_hi = hi;
                best_postings = postings;
            }
            lo = hi + 1;
        }
        Set s = TermSet(words, best_lo, best_hi, 0);
        s.fts = Lower(best) + "*";
        s.sql = "SELECT rowid FROM fts WHERE fts MATCH '" + s.fts + "'";
        Query q{"over the budget: prefix of " + std::to_string(best_hi - best_lo + 1) + " terms (" + best + "*)", {s},
                fts_count(s.fts), ""};
        queries.push_back(q);
    }

    std::ofstream list(out + "/queries.tsv");
    for (size_t i = 0; i < queries.size(); ++i) {
        const Query& q = queries[i];
        const std::string stem = out + "/Q" + std::to_string(i + 1);
        // WriteSetFile is given only the file, so the query is handed over through the session's
        // NumSets and SearchSet, which must be filled first.
        dk::NumSets = static_cast<int16_t>(q.sets.size());
        for (size_t s = 0; s < q.sets.size(); ++s) dk::SearchSet[s] = q.sets[s].data;
        plat::File f;
        if (!f.open_host(stem + ".SET", "w") || dk::WriteSetFile(f) != 1) {
            std::cerr << "cannot write " << stem << ".SET\n";
            return 1;
        }
        std::ofstream(stem + ".sql") << q.fts_sql << "\n";
        std::ofstream lower(stem + ".low");
        for (const Set& s : q.sets) lower << s.data.Logic << " " << s.lower << "\n";
        // A query without a scan gets a file with just an empty line, so each query has the same
        // set of files.
        std::ofstream(stem + ".scan") << q.scan << "\n";
        std::ofstream xq(stem + ".xq");
        for (const Set& s : q.sets) xq << s.data.Logic << " " << s.xapian << "\n";
        std::string desc;
        for (const Set& s : q.sets) {
            desc += (s.data.Logic ? std::string(" ") + Op(s.data.Logic) + " " : "") + Trim(s.data.Term1);
            // Term2 is filled for ranges and adjacencies alike, and AdjDist tells them apart:
            // "HEAT ADJ5 FLOW" against "1980 TO 1990".
            if (!s.data.Term2.empty()) desc += (s.data.AdjDist ? " ADJ" + std::to_string(s.data.AdjDist) + " " : " TO ") + Trim(s.data.Term2);
        }
        list << "Q" << i + 1 << "\t" << q.name << "\t" << desc << "\n";
    }
    // The fields the WORDS index is built from.
    std::vector<int> word_fields;
    // The columns of words.tsv follow the order of dk::Fields. search_xapian reads the title,
    // abstract and year from columns 1, 2 and 3, so it needs just these two fields, in that order.
    for (size_t f = 0; f < dk::Fields.size(); ++f)
        if (Trim(dk::Fields[f].Name) == "Title" || Trim(dk::Fields[f].Name) == "Abstract") word_fields.push_back(int(f));
    if (!ExportWords(reader, out + "/words.tsv", year, word_fields)) {
        std::cerr << "cannot export the records' words\n";
        return 1;
    }
    return 0;
}
