// Hand-made index files for the query-building tests: level-2 entries, level-3 directory
// and postings of any block shape, written into the test's directory and opened as the
// session's database files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "gets/gets.h"
#include "query/termwindow.h"
#include "harness.h"
#include "runstate.h"
#include "utils/utils.h"

namespace getstest {

struct IndexLayout {
    std::string name = "WORDS";
    char type = '3';
    int top = 13;
    std::vector<std::string> terms;  // ascending
    std::vector<uint32_t> counts;    // empty: term i has i % 7 + 1 postings
    int16_t data_field = 0;
    // Shapes written into the descriptor instead of the true ones (damaged indexes).
    std::optional<int> blocks, top_size, end_size;
};

struct WrittenIndex {
    std::vector<uint32_t> counts, addrs;  // per term; addresses relative to MainOffset
};

inline void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string Fixed(const std::string& s, size_t n) {
    std::string r = s.substr(0, n - 1);
    r.resize(n, '\0');
    return r;
}

// Terms "PREFIX000001" ... in ascending order.
inline std::vector<std::string> NumberedTerms(const std::string& prefix, int n, int width = 6) {
    std::vector<std::string> t;
    for (int i = 0; i < n; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*d", width, i);
        t.push_back(prefix + buf);
    }
    return t;
}

class HandDb {
public:
    // Appends one index to the three files and to dk::Index.
    WrittenIndex add(const IndexLayout& layout) {
        WrittenIndex w;
        const int total = static_cast<int>(layout.terms.size());
        const int top = layout.top;
        const int blocks = total == 0 ? 0 : (total + top - 1) / top;
        dk::IndexData ix;
        ix.Name = layout.name;
        ix.Type = layout.type;
        ix.LV2NumBlks = static_cast<int16_t>(layout.blocks.value_or(blocks));
        ix.LV2TopBlkSize = static_cast<int16_t>(layout.top_size.value_or(top));
        ix.LV2EndBlkSize = static_cast<int16_t>(layout.end_size.value_or(total - (blocks - 1) * top));
        ix.LV3Addr = static_cast<uint32_t>(lv3.size());
        ix.LV2Addr = static_cast<uint32_t>(lv2.size());
        ix.MainOffset = static_cast<uint32_t>(post.size());
        ix.DataFieldNum = layout.data_field;
        uint32_t addr = 0;
        for (int i = 0; i < total; ++i) {
            const uint32_t count = layout.counts.empty() ? static_cast<uint32_t>(i % 7 + 1)
                                                       : layout.counts[static_cast<size_t>(i)];
            lv2 += Fixed(layout.terms[static_cast<size_t>(i)], 24);
            Put32(lv2, count);
            Put32(lv2, addr);
            w.counts.push_back(count);
            w.addrs.push_back(addr);
            addr += count * 8;
        }
        post.append(addr, '\0');
        for (int k = 0; k < blocks; ++k) {
            lv3 += Fixed(layout.terms[static_cast<size_t>(k * top)], 26);
            Put32(lv3, ix.LV2Addr + static_cast<uint32_t>(k * top * 32));
        }
        if (total > 0) {
            lv3 += Fixed(layout.terms.back(), 26);
            Put32(lv3, ix.LV2Addr + static_cast<uint32_t>((total - 1) * 32));
        }
        dk::Index.push_back(ix);
        dk::NumIndexes = static_cast<int16_t>(dk::Index.size());
        return w;
    }

    // Writes the files into the current (temporary) directory and opens them.
    void open(const dkt::TempDir& dir) {
        dir.write("POST.DAT", post);
        dir.write("LV2.DAT", lv2);
        dir.write("LV3.DAT", lv3);
        const std::string base = dir.path().string() + "/";
        ASSERT_TRUE(dk::DBFile[1].open_host(base + "POST.DAT", "rb"));
        ASSERT_TRUE(dk::DBFile[2].open_host(base + "LV2.DAT", "rb"));
        ASSERT_TRUE(dk::DBFile[3].open_host(base + "LV3.DAT", "rb"));
    }

    std::string post, lv2, lv3;
};

// The indexes of the term browser tests: NUMBERED "T000".."T069" (six blocks, data field
// 3), WORDS (short text terms with blanks and digits), YEAR (numeric "  1980".."  1999"),
// after a little posting data so that MainOffset is not 0.
struct BrowserIndexes {
    WrittenIndex numbered, text, numeric;
};
inline BrowserIndexes AddBrowserIndexes(HandDb& db) {
    IndexLayout numbered;
    numbered.name = "NUMBERED";
    numbered.terms = NumberedTerms("T", 70, 3);
    numbered.data_field = 3;
    IndexLayout text;
    text.name = "WORDS";
    text.terms = {"0ABC", "1",    "10",       "15",  "19",   "190",  "2",
                  "A",    "APPLE PIE", "B", "NEW YORK", "NEWS", "ZETA"};
    IndexLayout numeric;
    numeric.name = "YEAR";
    numeric.type = '1';
    for (int y = 1980; y < 2000; ++y) numeric.terms.push_back("  " + std::to_string(y));
    db.post.assign(64, '\0');
    BrowserIndexes w;
    w.numbered = db.add(numbered);
    w.text = db.add(text);
    w.numeric = db.add(numeric);
    return w;
}

// A fresh session with the default colours and a headless screen.
inline plat::HeadlessBackend& StartScreen(dkt::Script script, bool mouse = false) {
    auto& backend = dkt::install_headless(std::move(script), mouse);
    dk::ResetRunState();          // each screen as in a new run: no dialog memory of earlier cases
    plat::mouse().feed(0, 0, 0);  // no button left held by an earlier test
    dk::SETVMODE(3);
    dk::Mouse = mouse ? static_cast<int16_t>(dk::M_EXIST()) : 0;
    return backend;
}

inline std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

// The term shown on a row of the term browser (right-aligned in columns 36-58).
inline std::string TermOnRow(int row) { return Trim(dkt::text(0, row, 36, 23)); }
inline int CountOnRow(int row) { return std::stoi(dkt::text(0, row, 71, 7)); }
inline int HighlightedTermRow() {
    for (int r = 7; r <= 19; ++r)
        if (dkt::attr(0, r, 40) == 0x70) return r;
    return -1;
}

using dkt::Drive;

class GetsTest : public ::testing::Test {
protected:
    void SetUp() override { dk::ResetSession(); }
    void TearDown() override { dk::ResetSession(); }
    dkt::TempDir dir;
    HandDb db;
};

}  // namespace getstest
