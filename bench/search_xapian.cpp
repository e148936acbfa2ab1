// Xapian beside delvekit-search in the search benchmark: builds a Xapian database of the
// same records and tokens, and runs the benchmark's queries as boolean queries with exact
// counts (OP_AND, OP_OR, OP_AND_NOT, OP_NEAR, one boolean term per year).
//
// usage: search_xapian index WORDS.tsv XAPIAN_DIR
//        search_xapian query XAPIAN_DIR QUERY.xq
//   WORDS.tsv: record address, title words, abstract words, year (tab-separated)
//   each line of QUERY.xq: LOGIC T term...  |  LOGIC Y year...  |  LOGIC N DIST term1 term2
//   (LOGIC 0 for the first set, then 1 AND, 2 OR, 3 NOT; T and Y are ORs of their terms)
// The title's words stand at positions 1.., the abstract's 1000 positions further on, so
// that NEAR, like FTS5's NEAR, never pairs words of different fields.
#include <xapian.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int Index(const std::string& tsv, const std::string& dir) {
    std::ifstream in(tsv);
    if (!in) {
        std::cerr << "cannot open " << tsv << "\n";
        return 1;
    }
    Xapian::WritableDatabase db(dir, Xapian::DB_CREATE_OR_OVERWRITE);
    std::string line;
    Xapian::docid id = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
        cols.resize(4);
        Xapian::Document doc;
        Xapian::termpos base = 1;
        for (int field = 1; field <= 2; ++field) {
            std::istringstream words(cols[static_cast<size_t>(field)]);
            Xapian::termpos pos = base;
            for (std::string w; words >> w;) doc.add_posting(Lower(w), pos++);
            base += 1000;
        }
        if (!cols[3].empty()) doc.add_boolean_term("Y" + cols[3]);
        db.replace_document(++id, doc);
        if (id % 100000 == 0) std::cerr << id << " records\n";
    }
    db.commit();
    return 0;
}

Xapian::Query OrOf(const std::vector<std::string>& terms) {
    return Xapian::Query(Xapian::Query::OP_OR, terms.begin(), terms.end());
}

int Query(const std::string& dir, const std::string& file) {
    Xapian::Database db(dir);
    std::ifstream in(file);
    if (!in) {
        std::cerr << "cannot open " << file << "\n";
        return 1;
    }
    Xapian::Query result;
    bool first = true;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ss(line);
        int logic = 0;
        std::string kind;
        ss >> logic >> kind;
        Xapian::Query set;
        if (kind == "N") {
            unsigned dist = 0;
            std::string a, b;
            ss >> dist >> a >> b;
            const std::vector<Xapian::Query> pair{Xapian::Query(a), Xapian::Query(b)};
            set = Xapian::Query(Xapian::Query::OP_NEAR, pair.begin(), pair.end(), dist + 1);
        } else {
            std::vector<std::string> terms;
            for (std::string t; ss >> t;) terms.push_back(kind == "Y" ? "Y" + t : t);
            set = OrOf(terms);
        }
        if (first) {
            result = set;
            first = false;
        } else if (logic == 1) {
            result = Xapian::Query(Xapian::Query::OP_AND, result, set);
        } else if (logic == 2) {
            result = Xapian::Query(Xapian::Query::OP_OR, result, set);
        } else if (logic == 3) {
            result = Xapian::Query(Xapian::Query::OP_AND_NOT, result, set);
        }
    }
    Xapian::Enquire enquire(db);
    enquire.set_weighting_scheme(Xapian::BoolWeight());
    enquire.set_query(result);
    const Xapian::MSet m = enquire.get_mset(0, 0, db.get_doccount());
    if (m.get_matches_lower_bound() != m.get_matches_upper_bound()) {
        std::cerr << "the count is not exact\n";
        return 1;
    }
    std::printf("%u\n", m.get_matches_estimated());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::string(argv[1]) == "index") return Index(argv[2], argv[3]);
        if (argc == 4 && std::string(argv[1]) == "query") return Query(argv[2], argv[3]);
    } catch (const Xapian::Error& e) {
        std::cerr << "search_xapian: " << e.get_description() << "\n";
        return 1;
    }
    std::cerr << "usage: search_xapian index WORDS.tsv XAPIAN_DIR | query XAPIAN_DIR QUERY.xq\n";
    return 2;
}
