// Reading a built database back: the configuration file by the program's rules, and
// bounds-checked access to terms, postings, records and the year table.
#include <cstring>
#include <filesystem>

#include "dkbuild.h"
#include "internal.h"

namespace dkbuild {
namespace {

using namespace detail;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A cursor over the configuration bytes with the three item kinds of the format.
class CfgCursor {
public:
    explicit CfgCursor(const std::string& s) : s_(s) {}
    size_t pos() const { return p_; }
    void seek(size_t p) { p_ = p; }
    bool at_end() const { return p_ >= s_.size(); }
    void skip_space() {
        while (p_ < s_.size() && is_space(s_[p_])) ++p_;
    }
    std::optional<std::string> text_item() {
        const size_t tilde = s_.find('~', p_);
        if (tilde == std::string::npos || tilde == p_) return std::nullopt;
        std::string t = s_.substr(p_, tilde - p_);
        p_ = tilde + 1;
        skip_space();
        return t;
    }
    std::optional<long long> number() {
        size_t q = p_;
        while (q < s_.size() && is_space(s_[q])) ++q;
        bool neg = false;
        if (q < s_.size() && (s_[q] == '-' || s_[q] == '+')) neg = s_[q++] == '-';
        const size_t digits = q;
        long long v = 0;
        while (q < s_.size() && s_[q] >= '0' && s_[q] <= '9') {
            if (v < 100000000000LL) v = v * 10 + (s_[q] - '0');
            ++q;
        }
        if (q == digits) return std::nullopt;
        p_ = q;
        return neg ? -v : v;
    }
    std::optional<char> nonblank_char() {
        skip_space();
        if (at_end()) return std::nullopt;
        return s_[p_++];
    }
    void skip_line() {
        const size_t nl = s_.find('\n', p_);
        p_ = nl == std::string::npos ? s_.size() : nl + 1;
    }
    std::optional<std::string> word() {
        skip_space();
        if (at_end()) return std::nullopt;
        const size_t b = p_;
        while (p_ < s_.size() && !is_space(s_[p_])) ++p_;
        std::string w = s_.substr(b, p_ - b);
        skip_space();
        return w;
    }

private:
    const std::string& s_;
    size_t p_ = 0;
};

}  // namespace

std::optional<DbConfig> read_config(const std::string& cfg_path, std::string* error) {
    auto err = [&](const std::string& m) -> std::optional<DbConfig> {
        if (error) *error = cfg_path + ": " + m;
        return std::nullopt;
    };
    const auto bytes = read_whole_file(cfg_path);
    if (!bytes) return err("cannot be read");
    CfgCursor c(*bytes);
    DbConfig cfg;
    const char* path_names[] = {"posting file", "level-2 index file", "level-3 index file", "record file"};
    for (int k = 0; k < 4; ++k) {
        auto t = c.text_item();
        if (!t) return err(std::string("the path of the ") + path_names[k] + " is missing (a text item ending in \"~\")");
        cfg.paths[static_cast<size_t>(k)] = *t;
    }
    auto help = c.text_item();
    if (!help) return err("the path of the help file is missing");
    cfg.help_path = *help;
    auto other = c.text_item();
    if (!other) return err("the sixth path is missing");
    cfg.other_path = *other;
    auto nf = c.number(), ni = c.number(), nb = c.number();
    if (!nf || !ni || !nb) return err("the numbers of fields, indexes and browse formats are missing");
    cfg.declared_fields = *nf;
    cfg.declared_indexes = *ni;
    cfg.declared_formats = *nb;
    if (*nf < 0 || *nf > 512) return err("the number of fields " + std::to_string(*nf) + " is not 0 to 512");
    if (*ni < 0 || *ni > 512) return err("the number of indexes " + std::to_string(*ni) + " is not 0 to 512");
    if (*nb < 0 || *nb > 5) return err("the number of browse formats " + std::to_string(*nb) + " is not 0 to 5");
    c.skip_space();
    auto title = c.text_item();
    if (!title) return err("the title is missing");
    cfg.title = *title;
    for (long long i = 0; i < *ni; ++i) {
        CfgIndex ix;
        auto name = c.text_item();
        if (!name) return err("index line " + std::to_string(i + 1) + ": the name is missing");
        ix.name = *name;
        auto type = c.nonblank_char();
        long long v[7];
        bool ok = static_cast<bool>(type);
        for (long long& x : v) {
            auto n = ok ? c.number() : std::nullopt;
            ok = ok && n;
            x = n ? *n : 0;
        }
        if (!ok) return err("index line " + std::to_string(i + 1) + " (" + ix.name + ") ends early");
        ix.type = *type;
        ix.blocks_plus_one = static_cast<long>(v[0]);
        ix.top = static_cast<long>(v[1]);
        ix.end = static_cast<long>(v[2]);
        if (v[3] < 0 || v[3] > 0xFFFFFFFFLL || v[4] < 0 || v[4] > 0xFFFFFFFFLL || v[5] < 0 || v[5] > 0xFFFFFFFFLL)
            return err("index line " + std::to_string(i + 1) + " (" + ix.name + ") has an address outside 32 bits");
        ix.lv3 = static_cast<uint32_t>(v[3]);
        ix.lv2 = static_cast<uint32_t>(v[4]);
        ix.main = static_cast<uint32_t>(v[5]);
        ix.data_field = static_cast<long>(v[6]);
        cfg.indexes.push_back(ix);
        c.skip_space();
    }
    for (long long i = 0; i < *nf; ++i) {
        CfgField f;
        auto name = c.text_item();
        if (!name) return err("field line " + std::to_string(i + 1) + ": the name is missing");
        f.name = *name;
        auto len = c.number();
        auto type = c.nonblank_char();
        if (!len || !type) return err("field line " + std::to_string(i + 1) + " (" + f.name + ") ends early");
        f.length = static_cast<long>(*len);
        f.type = *type;
        c.skip_line();
        cfg.fields.push_back(f);
    }
    for (long long k = 0; k < *nb; ++k) {
        CfgFormat fm;
        auto heading = c.text_item();
        if (!heading) return err("browse format " + std::to_string(k + 1) + ": the heading is missing");
        fm.heading = *heading;
        for (int t = 0; t < 10; ++t) {
            const size_t mark = c.pos();
            auto a = c.number();
            auto b = a ? c.number() : std::nullopt;
            auto d = b ? c.number() : std::nullopt;
            if (!d) {
                c.seek(mark);
                break;
            }
            fm.triples.push_back({static_cast<long>(*a), static_cast<long>(*b), static_cast<long>(*d)});
        }
        c.skip_space();
        cfg.formats.push_back(fm);
    }
    while (auto w = c.word()) cfg.commands.push_back(*w);
    return cfg;
}

std::string host_path(const std::string& root_dir, const std::string& dos_path) {
    namespace fs = std::filesystem;
    fs::path p(root_dir);
    std::string rest = dos_path;
    if (rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t sep = rest.find('\\', start);
        if (sep == std::string::npos) sep = rest.size();
        const std::string part = rest.substr(start, sep - start);
        start = sep + 1;
        if (part.empty() || part == ".") {
            if (sep >= rest.size()) break;
            continue;
        }
        fs::path exact = p / part;
        std::error_code ec;
        if (!fs::exists(exact, ec) && fs::is_directory(p, ec)) {
            for (const auto& e : fs::directory_iterator(p, ec))
                if (upper(e.path().filename().string()) == upper(part)) {
                    exact = e.path();
                    break;
                }
        }
        p = exact;
        if (sep >= rest.size()) break;
    }
    return p.string();
}

bool DbReader::open(const std::string& cfg_path, const std::string& root_dir, std::string* error) {
    auto cfg = read_config(cfg_path, error);
    if (!cfg) return false;
    cfg_ = *cfg;
    root_ = root_dir;
    for (int k = 0; k < 4; ++k) host_[static_cast<size_t>(k) + 1] = host_path(root_dir, cfg_.paths[static_cast<size_t>(k)]);
    host_[0] = host_path(root_dir, cfg_.help_path);
    for (int k = 1; k <= 4; ++k) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(host_[static_cast<size_t>(k)], ec)) {
            if (error) *error = "database file " + cfg_.paths[static_cast<size_t>(k) - 1] + " (" + host_[static_cast<size_t>(k)] + ") does not exist";
            return false;
        }
    }
    return true;
}

uint64_t DbReader::file_size(int file) const {
    if (file < 0 || file > 4) return 0;
    std::error_code ec;
    const auto n = std::filesystem::file_size(host_[static_cast<size_t>(file)], ec);
    return ec ? 0 : n;
}

std::optional<std::string> DbReader::read_bytes(int file, uint64_t offset, uint64_t len) const {
    if (file < 0 || file > 4) return std::nullopt;
    if (offset > file_size(file) || len > file_size(file) - offset) return std::nullopt;
    FilePtr f = open_file(host_[static_cast<size_t>(file)], "rb");
    if (!f || std::fseek(f.get(), static_cast<long>(offset), SEEK_SET) != 0) return std::nullopt;
    std::string out(len, '\0');
    if (len && std::fread(out.data(), 1, len, f.get()) != len) return std::nullopt;
    return out;
}

std::optional<std::vector<TermEntry>> DbReader::terms(size_t index) const {
    if (index >= cfg_.indexes.size()) return std::nullopt;
    const CfgIndex& ix = cfg_.indexes[index];
    long n = ix.blocks_plus_one - 1;
    if (n == 0 && ix.top != 0) n = 1;
    if (ix.blocks_plus_one <= 0) return std::vector<TermEntry>{};
    if (n < 1 || ix.top < 1 || ix.end < 0) return std::nullopt;
    const long long tot = static_cast<long long>(n - 1) * ix.top + ix.end;
    const auto bytes = read_bytes(2, ix.lv2, static_cast<uint64_t>(tot) * 32);
    if (!bytes) return std::nullopt;
    std::vector<TermEntry> out;
    out.reserve(static_cast<size_t>(tot));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
    for (long long k = 0; k < tot; ++k, p += 32) {
        TermEntry t;
        const auto* z = static_cast<const unsigned char*>(std::memchr(p, 0, 24));
        t.term.assign(reinterpret_cast<const char*>(p), z ? static_cast<size_t>(z - p) : 24);
        t.count = get32(p + 24);
        t.addr = get32(p + 28);
        out.push_back(std::move(t));
    }
    return out;
}

std::optional<std::vector<Posting>> DbReader::postings(size_t index, const TermEntry& term) const {
    if (index >= cfg_.indexes.size()) return std::nullopt;
    const uint64_t at = static_cast<uint64_t>(cfg_.indexes[index].main) + term.addr;
    const auto bytes = read_bytes(1, at, static_cast<uint64_t>(term.count) * 8);
    if (!bytes) return std::nullopt;
    std::vector<Posting> out(term.count);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
    for (auto& po : out) {
        po = {get32(p), get16(p + 4), get16(p + 6)};
        p += 8;
    }
    return out;
}

std::optional<std::vector<std::pair<int, std::string>>> DbReader::record(uint32_t addr, uint16_t len) const {
    const auto bytes = read_bytes(4, addr, len);
    if (!bytes || len < 2) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
    const size_t n = get16(p);
    if (2 + 4 * n > len) return std::nullopt;
    size_t data = 2 + 4 * n;
    std::vector<std::pair<int, std::string>> out;
    for (size_t k = 0; k < n; ++k) {
        const size_t num = get16(p + 2 + 4 * k), flen = get16(p + 4 + 4 * k);
        if (data + flen > len) return std::nullopt;
        out.emplace_back(static_cast<int>(num), bytes->substr(data, flen));
        data += flen;
    }
    return out;
}

std::optional<YearTable> DbReader::year_table() const {
    const size_t dot = cfg_.help_path.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    const auto bytes = read_whole_file(host_path(root_, cfg_.help_path.substr(0, dot) + ".YRS"));
    if (!bytes || bytes->size() < 6) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
    YearTable yt;
    yt.num_recs = static_cast<int16_t>(get16(p));
    yt.num_years = static_cast<int16_t>(get16(p + 2));
    yt.start_year = static_cast<int16_t>(get16(p + 4));
    if (yt.num_recs < 0 || yt.num_years < 0) return std::nullopt;
    const size_t rec = 8 + static_cast<size_t>(yt.num_years);
    if (bytes->size() != 6 + rec * static_cast<size_t>(yt.num_recs)) return std::nullopt;
    for (int k = 0; k < yt.num_recs; ++k) {
        const auto* r = p + 6 + rec * static_cast<size_t>(k);
        yt.entries.push_back({get32(r), get16(r + 4), get16(r + 6)});
        yt.flags.emplace_back(reinterpret_cast<const char*>(r + 8), static_cast<size_t>(yt.num_years));
    }
    return yt;
}

}  // namespace dkbuild
