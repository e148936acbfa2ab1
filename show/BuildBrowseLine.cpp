#include <algorithm>

#include "platform/unicode_text.h"
#include "show/show.h"

namespace dk {

namespace {

constexpr int kTriples = 10;
constexpr int kVisible = 78;  // bytes of a browse line on screen

// Walks the browse columns of format f in record: visit(at, end, column, width) gets each
// shown field's bytes [at, end) from the first one shown (fields other than numeric ones
// from their first byte that is neither blank nor zero), its column and its width. Returns
// whether any column of the format has data.
template <typename Visit>
bool ForEachBrowseColumn(std::span<const uint8_t> record, int f, Visit visit) {
    const fmt::RecordLayout layout = fmt::DecodeRecord(record, Fields.size());
    FieldsInRecord = static_cast<int16_t>(layout.count);
    const auto& triples = BFData[static_cast<size_t>(f)];
    bool something = false;
    for (int t = 0; t < kTriples; ++t) {
        const int field = triples[static_cast<size_t>(3 * t)];
        if (t > 0 && field == -1) break;
        const int column = triples[static_cast<size_t>(3 * t + 1)];
        const int width = triples[static_cast<size_t>(3 * t + 2)];
        if (field < 0) continue;
        const fmt::RecordField* rf = layout.find(static_cast<uint16_t>(field));
        if (rf == nullptr) continue;
        if (std::min<int>(width, rf->length) != 0) something = true;
        if (width <= 0 || rf->length == 0 || column < 0 || column >= kVisible) continue;
        size_t at = rf->offset;
        const size_t end = rf->offset + rf->length;
        if (static_cast<size_t>(field) >= Fields.size() || Fields[static_cast<size_t>(field)].Type != 'N')
            while (at < end && (record[at] == ' ' || record[at] == 0)) ++at;
        visit(at, end, column, width);
    }
    return something;
}

}  // namespace

// The browse line of a record: each triple (field, column, width) of format f copies up
// to width bytes of the field's data to the column. Nothing passes the screen.
bool BuildBrowseLine(std::span<const uint8_t> record, int f, std::array<uint8_t, 80>& line) {
    line.fill(' ');
    return ForEachBrowseColumn(record, f, [&](size_t at, size_t end, int column, int width) {
        const size_t n = std::min({static_cast<size_t>(width), end - at, static_cast<size_t>(kVisible - column)});
        std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(at), n, line.begin() + column);
    });
}

namespace {

// The cells of a UTF-8 browse line: each holds the text of the character that starts
// there, or nothing (a blank, or the right half of the double-width character before it).
class CellLine {
public:
    void put(int col, const plat::Cluster& c) {
        clear(col);
        if (c.width == 2) clear(col + 1);
        cells_[static_cast<size_t>(col)] = {c.utf8(), c.width};
        if (c.width == 2) cells_[static_cast<size_t>(col + 1)] = {{}, 0};
    }
    [[nodiscard]] std::string text() const {
        std::string out;
        for (const Cell& c : cells_)
            if (c.width != 0) out += c.text.empty() ? std::string(" ") : c.text;
        return out;
    }

private:
    struct Cell {
        std::string text;
        int width = 1;  // 0: the right half of a double-width character
    };
    // Blanks the character covering col (both halves of a double-width one).
    void clear(int col) {
        Cell& c = cells_[static_cast<size_t>(col)];
        if (c.width == 0 && col > 0) cells_[static_cast<size_t>(col - 1)] = {};
        if (c.width == 2 && col + 1 < kVisible) cells_[static_cast<size_t>(col + 1)] = {};
        c = {};
    }
    std::array<Cell, kVisible> cells_{};
};

}  // namespace

bool BuildBrowseText(std::span<const uint8_t> record, int f, std::string& line) {
    CellLine cells;
    const bool something = ForEachBrowseColumn(record, f, [&](size_t at, size_t end, int column, int width) {
        const int limit = std::min(column + width, kVisible);
        plat::ClusterReader reader({reinterpret_cast<const char*>(record.data()) + at, end - at}, plat::TextForm::Utf8);
        plat::Cluster c;
        for (int col = column; col < limit && NextRecordCluster(reader, c); col += c.width) {
            if (c.width == 0) continue;
            if (col + c.width > limit) {
                cells.put(col, plat::Cluster{});  // half a double-width character: a blank
                break;
            }
            cells.put(col, c);
        }
    });
    line = cells.text();
    return something;
}

}  // namespace dk
