// Lays a record out into the display's lines: one or more lines per shown field, the
// field's name on the first, long text wrapped at the panel's width.
#include <algorithm>
#include <string_view>
#include <vector>

#include "show/show.h"

namespace dk {

// Turns a record into a table of display lines, each a pair of name and text, and returns the
// index of the last one. LayoutRecord first fixes the column widths, then the fields are taken in
// record order and split at zero bytes or wrapped by bytes or by UTF-8 cells, depending on their
// content and the database's text form. The table holds pointers, not copies, so the record, the
// field names and Blank must stay in place while the lines are in use. There is one table, so a
// new layout replaces the previous one.
std::array<std::array<LineFormat, 2>, kMaxRecLines> RecLine{};
// The starting value fits names of 12 characters; LayoutRecord works it out again for each record.
int16_t ChPerPnl = 63;

namespace {

// Ends a paragraph in text too wide for one line: the byte itself is dropped and an empty line
// follows.
constexpr uint8_t kParagraph = 0xFF;
constexpr size_t kLookBack = 31;  // bytes searched backwards for a blank at a wrap
constexpr std::string_view kCutMark = "--- RECORD CUT: ONLY ITS FIRST LINES ARE SHOWN ---";

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The methods that add lines return false once the table is full, and their callers stop at once.
// cut_ then stays set, so Run can see it without checking each result.
class Layout {
public:
    explicit Layout(const RecordCopy& rec) : rec_(rec) {}

    int Run();

private:
    const std::string& BlankName() const { return Blank; }
    // Adds a line; false when only the line kept for the cut mark is left.
    bool Add(const std::string& name, const uint8_t* txt, size_t len) {
        if (n_ >= kMaxRecLines - 1) {
            cut_ = true;
            return false;
        }
        // A UTF-8 name whole: it is drawn in FD_NameLen cells.
        const size_t shown = DbTextBytes() == plat::TextForm::Utf8 ? name.size()
                                                                    : std::min<size_t>(static_cast<size_t>(FD_NameLen), name.size());
        RecLine[static_cast<size_t>(n_)][0] = {Bytes(name), static_cast<uint16_t>(shown)};
        RecLine[static_cast<size_t>(n_)][1] = {txt, static_cast<uint16_t>(len)};
        ++n_;
        return true;
    }
    void Mark(std::string_view text) {
        // Unlike Add, this may use the table's last line. After a cut the cut mark takes it, and a
        // damage mark then finds no room.
        if (n_ >= kMaxRecLines) return;
        RecLine[static_cast<size_t>(n_)][0] = {Bytes(Blank), static_cast<uint16_t>(FD_NameLen)};
        RecLine[static_cast<size_t>(n_)][1] = {Bytes(text), static_cast<uint16_t>(text.size())};
        ++n_;
    }
    bool Field(const fmt::RecordField& f);
    bool Preformatted(const std::string* name, const uint8_t* d, size_t len);
    bool Wrapped(const std::string* name, const uint8_t* d, size_t len);
    bool WrappedUtf8(const std::string* name, const uint8_t* d, size_t len);

    const RecordCopy& rec_;
    int n_ = 0;
    bool cut_ = false;
};

bool Layout::Preformatted(const std::string* name, const uint8_t* d, size_t len) {
    size_t start = 0;
    for (size_t i = 0; i < len; ++i) {
        if (d[i] != 0) continue;
        // "ab", zero, "cd" gives a line of 3 bytes and one of 2. These lines are not wrapped, so
        // they can be wider than the panel and need sideways scrolling.
        if (!Add(*name, d + start, i - start + 1)) return false;  // the line counts its zero byte
        // The field's name stands on its first line; the following ones get blanks.
        name = &BlankName();
        start = i + 1;
    }
    return start >= len || Add(*name, d + start, len - start);
}

bool Layout::Wrapped(const std::string* name, const uint8_t* d, size_t len) {
    const size_t w = static_cast<size_t>(ChPerPnl);
    size_t start = 0;
    while (len - start > w) {
        const uint8_t* ff = std::find(d + start, d + start + w, kParagraph);
        if (ff != d + start + w) {
            const size_t dist = static_cast<size_t>(ff - (d + start));
            if (!Add(*name, d + start, dist)) return false;
            name = &BlankName();
            if (!Add(*name, Bytes(Blank), 0)) return false;
            start += dist + 1;
        }
        if (len - start > w) {
            // p is the first byte past the panel. A blank there may still end the line, which then
            // has w + 1 bytes.
            const size_t p = start + w;
            size_t end = p - 29;  // no blank found: a line of w - 29 bytes
            size_t next = end;
            // Looks at p down to p - 30. With w 63 a blank at 60 gives a line of 61 bytes
            // including the blank, and without one the line has 34. The earliest blank gives 34
            // too, so start always moves on.
            for (size_t back = 0; back < kLookBack && back <= p - start; ++back) {
                if (d[p - back] == ' ') {
                    end = p - back + 1;
                    next = end;
                    break;
                }
            }
            if (!Add(*name, d + start, end - start)) return false;
            name = &BlankName();
            start = next;
        }
    }
    return start >= len || Add(*name, d + start, len - start);
}

// UTF-8 text wrapped as Wrapped does by bytes, by cells and characters: a line takes at
// most w cells; the blank is looked for over the 31 characters back from the first one
// past them, and without one the line takes w - 29 cells.
bool Layout::WrappedUtf8(const std::string* name, const uint8_t* d, size_t len) {
    constexpr auto kUtf8 = plat::TextForm::Utf8;
    const int w = ChPerPnl;
    // The zero byte is kept out of the width measurements but stays in the length of the last
    // line.
    const size_t text_end = static_cast<size_t>(std::find(d, d + len, 0) - d);  // a final zero byte
    const auto rest = [&](size_t from) { return std::string_view(reinterpret_cast<const char*>(d) + from, text_end - from); };
    const auto wider = [&](size_t from) { return plat::wider_than(rest(from), kUtf8, w); };
    size_t start = 0;
    while (start < text_end && wider(start)) {
        const size_t fit = plat::prefix_fitting(rest(start), kUtf8, w);
        const uint8_t* ff = std::find(d + start, d + start + fit, kParagraph);
        if (ff != d + start + fit) {
            const size_t dist = static_cast<size_t>(ff - (d + start));
            if (!Add(*name, d + start, dist)) return false;
            name = &BlankName();
            if (!Add(*name, Bytes(Blank), 0)) return false;
            start += dist + 1;
        }
        // After a paragraph break the rest may already fit or be empty, so it is measured again
        // before wrapping.
        if (start >= text_end || !wider(start)) break;
        const size_t end = start + plat::wrap_offset(rest(start), kUtf8, w, kLookBack, w - 29);
        if (!Add(*name, d + start, end - start)) return false;
        name = &BlankName();
        start = end;
    }
    return start >= len || Add(*name, d + start, len - start);
}

bool Layout::Field(const fmt::RecordField& f) {
    const std::string* name = &Fields[f.number].Name;
    const uint8_t* d = rec_.bytes.data() + f.offset;
    const size_t len = f.length;
    // A zero byte before the last one makes the field preformatted; a single one at the very end
    // is just a terminator.
    const bool preformatted = len > 0 && std::find(d, d + len - 1, 0) != d + len - 1;
    bool ok = true;
    if (preformatted) ok = Preformatted(name, d, len);
    else if (DbTextBytes() == plat::TextForm::Utf8) ok = WrappedUtf8(name, d, len);
    else if (len <= static_cast<size_t>(ChPerPnl)) ok = Add(*name, d, len);
    else ok = Wrapped(name, d, len);
    if (ok && Options().dbl_sp == 1) ok = Add(BlankName(), Bytes(Blank), 20);
    return ok;
}

int Layout::Run() {
    for (auto& line : RecLine) {
        line[0] = {Bytes(Blank), static_cast<uint16_t>(FD_NameLen)};
        line[1] = {Bytes(Blank), 0};
    }
    const fmt::RecordLayout layout = fmt::DecodeRecord(rec_.bytes, Fields.size());
    FieldsInRecord = static_cast<int16_t>(layout.count);
    int prev = -1;
    for (const fmt::RecordField& f : layout.fields) {
        if (Options().rtn_nulls == 1) {
            // Lists the selected fields missing between two stored ones: after field 0, a field 3
            // first brings lines for 1 and 2. This relies on ascending numbers.
            for (int g = prev + 1; g < f.number && !cut_; ++g)
                if (Fields[static_cast<size_t>(g)].Selected[0] == 0x10)
                    Add(Fields[static_cast<size_t>(g)].Name, Bytes(Blank), 1);
        }
        if (!cut_ && Fields[f.number].Selected[0] == 0x10) Field(f);
        if (cut_) break;
        // Moves on for hidden fields too; otherwise the missing fields before one would be listed
        // again at the next field.
        prev = f.number;
    }
    if (cut_) Mark(kCutMark);
    // Static because RecLine still points to its characters after Run returns.
    static std::string damage_mark;
    const std::string why = rec_.short_read ? std::string("RECORD COULD NOT BE READ IN FULL")
                                            : fmt::RecordDamageText(layout.damage);
    if (!why.empty()) {
        damage_mark = "--- DAMAGED RECORD: " + why + " ---";
        Mark(damage_mark);
    }
    return std::max(n_ - 1, 0);
}

}  // namespace

int LayoutRecord(const RecordCopy& rec) {
    // The order matters, as each width follows from the one before: 12 gives text column 15 and 63
    // cells, 0 gives column 2 and 76 cells.
    FD_NameLen = static_cast<int16_t>(std::clamp<int>(FD_NameLen, 0, 12));
    FD_LineCol = static_cast<int16_t>(FD_NameLen == 0 ? 2 : FD_NameLen + 3);
    ChPerPnl = static_cast<int16_t>(78 - FD_LineCol);
    // Must come before the layout takes pointers into Blank, since assigning can move its
    // characters.
    if (Blank.size() < 82) Blank.assign(82, ' ');
    Layout layout(rec);
    return layout.Run();
}

}  // namespace dk
