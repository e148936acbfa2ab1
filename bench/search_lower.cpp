// In-memory lower bound for the search benchmark: the same query done the direct way,
// with everything in memory and no temporary files: read each set's postings with one
// read, sort them when they are not in order, reduce them to record addresses, and
// combine the sorted address lists with the set operations.
//
// usage: search_lower POSTING_FILE QUERY.low
//   each line of QUERY.low: LOGIC P OFFSET COUNT  |  LOGIC A OFFSET1 COUNT1 OFFSET2 COUNT2 DIST
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    uint32_t addr;
    uint16_t pos;
    uint16_t len;
};
static_assert(sizeof(Entry) == 8);

bool Before(const Entry& a, const Entry& b) { return a.addr != b.addr ? a.addr < b.addr : a.pos < b.pos; }

std::vector<Entry> Read(std::FILE* f, long long offset, long long count) {
    std::vector<Entry> v(static_cast<size_t>(count));
    if (count > 0 && (fseeko(f, offset, SEEK_SET) != 0 || std::fread(v.data(), 8, v.size(), f) != v.size())) {
        std::cerr << "short read of the posting file\n";
        std::exit(1);
    }
    if (!std::is_sorted(v.begin(), v.end(), Before)) std::sort(v.begin(), v.end(), Before);
    return v;
}

std::vector<uint32_t> Records(const std::vector<Entry>& v) {
    std::vector<uint32_t> r;
    r.reserve(v.size());
    for (const Entry& e : v)
        if (r.empty() || r.back() != e.addr) r.push_back(e.addr);
    return r;
}

std::vector<uint32_t> Adjacent(const std::vector<Entry>& a, const std::vector<Entry>& b, int dist) {
    std::vector<uint32_t> r;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].addr < b[j].addr) { ++i; continue; }
        if (a[i].addr > b[j].addr) { ++j; continue; }
        const uint32_t rec = a[i].addr;
        bool hit = false;
        for (; i < a.size() && a[i].addr == rec; ++i) {
            if (hit) continue;
            while (j < b.size() && b[j].addr == rec && b[j].pos + dist < a[i].pos) ++j;
            if (j < b.size() && b[j].addr == rec && b[j].pos <= a[i].pos + dist) hit = true;
        }
        while (j < b.size() && b[j].addr == rec) ++j;
        if (hit) r.push_back(rec);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: search_lower POSTING_FILE QUERY.low\n";
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    std::ifstream q(argv[2]);
    if (!f || !q) {
        std::cerr << "cannot open the inputs\n";
        return 1;
    }
    std::vector<uint32_t> result;
    bool first = true;
    for (std::string line; std::getline(q, line);) {
        std::istringstream in(line);
        int logic = 0;
        char kind = 0;
        long long off = 0, count = 0;
        in >> logic >> kind >> off >> count;
        std::vector<uint32_t> set;
        if (kind == 'A') {
            long long off2 = 0, count2 = 0;
            int dist = 0;
            in >> off2 >> count2 >> dist;
            set = Adjacent(Read(f, off, count), Read(f, off2, count2), dist);
        } else {
            set = Records(Read(f, off, count));
        }
        if (first) {
            result = std::move(set);
            first = false;
            continue;
        }
        std::vector<uint32_t> next;
        if (logic == 1) std::set_intersection(result.begin(), result.end(), set.begin(), set.end(), std::back_inserter(next));
        else if (logic == 2) std::set_union(result.begin(), result.end(), set.begin(), set.end(), std::back_inserter(next));
        else if (logic == 3) std::set_difference(result.begin(), result.end(), set.begin(), set.end(), std::back_inserter(next));
        else next = std::move(result);
        result = std::move(next);
    }
    std::printf("%zu\n", result.size());
    return 0;
}
