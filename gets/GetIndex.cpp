/*
 * Shows the indexes as a list of 13 rows and lets the user pick one with the movement keys, by
 * typing the start of its name, or by mouse. The choice goes to GetTerm, and the list stays open
 * until a term is accepted there or Esc is pressed. The position is two values that must change
 * together: the shared CurNdx and the row it stands on. RunMemory keeps both between calls, so the
 * next list can open where the last choice was made.
 */
#include <algorithm>
#include <cctype>

#include "colours.h"
#include "dbtext.h"
#include "gets/gets.h"
#include "gets/gets_internal.h"
#include "help/help.h"
#include "platform/cp437.h"
#include "querypanel.h"
#include "utils/utils.h"
#include "words/words.h"

namespace dk {

namespace {

constexpr int kPage = 13;      // rows of the list (ipp)
constexpr int kFirstRow = 7;   // screen row of list row 0
constexpr int kNameCol = 19;
constexpr int kBarCol = 32;
constexpr size_t kPrefixMax = 12;

// Compares byte by byte. An empty prefix fits any name, so erasing the last typed character leads
// to the first index. The casts keep bytes above 127 from reaching toupper as negative values,
// which it does not allow.
bool StartsWithNoCase(const std::string& name, const std::string& prefix) {
    if (prefix.size() > name.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

class IndexList {
public:
    // The smaller of the two counts bounds the subscripts of Index. The term is held by reference,
    // so the caller's string must outlive the list.
    IndexList(int querynum, int input_indexnum, const std::string& input_term, int logic_op)
        : querynum_(querynum), input_indexnum_(input_indexnum), input_term_(input_term),
          logic_op_(logic_op), count_(std::min<int>(NumIndexes, static_cast<int>(Index.size()))) {}

    int Run();

private:
    // Index on the top row. Each move must keep row_ within 0 to 12 and no greater than CurNdx, or
    // the page would start before index 0.
    int Top() const { return CurNdx - row_; }
    void StartPosition();
    void MakeCurrent(int ndx);
    void DrawHeading() const { SHOWSTR(0, 3, kNameCol, Attr(Role::Heading), "SELECT INDEX "); }
    void DrawFrame() const;
    void DrawList() const;
    void ScrollBar() {
        SHOWSBAR(0, kFirstRow, kFirstRow + kPage - 1, kBarCol, Attr(Role::Frame),
                 Attr(Role::ListMarker), count_, CurNdx, row_, thumb_);
    }
    void ClearPrefix();
    void PlaceCursor() const { CUR_SET(0, 5, kNameCol + DbTextWidth(prefix_)); }
    void FindPrefix();
    void Type(int key);
    void TypeCharacter(char32_t ch);
    void Backspace();
    bool Move(int key);
    void Passed(int key);
    bool PollMouse(int& extent, int& key);
    bool ClickName(int line, bool same, int& extent, int& key);
    int Accept();
    int Cancel();

    const int querynum_, input_indexnum_;
    const std::string& input_term_;
    const int logic_op_;
    const int count_;
    int row_ = 0;
    std::string prefix_;  // keyin_index: in capitals; as typed in a UTF-8 database
    int thumb_ = kFirstRow;
    ButtonTracker buttons_;
    RepeatPacing pacing_;
    uint32_t timer_ = 0;
};

// Fits the remembered position to the current count, with a full page where there are enough
// indexes. With 20 indexes, index 18 and row 2, the row becomes 18 - (20 - 13) = 11, so the page
// shows 7 to 19. A valid input_indexnum_ then overrides this. The clamps need at least one index,
// which Run checks first.
void IndexList::StartPosition() {
    const GetsMemory& mem = RunMemory();
    if (mem.firsttime) {
        CurNdx = 0;
        row_ = 0;
    } else {
        CurNdx = static_cast<int16_t>(std::clamp(mem.prvndx, 0, count_ - 1));
        row_ = std::clamp(mem.last_row, 0, std::min<int>(CurNdx, kPage - 1));
        if (count_ > kPage) row_ = std::max(row_, CurNdx - (count_ - kPage));
    }
    if (input_indexnum_ >= 0 && input_indexnum_ < count_) MakeCurrent(input_indexnum_);
}

// The index on its own row when all fit; the last page when fewer than a page follow it;
// otherwise on the top row.
void IndexList::MakeCurrent(int ndx) {
    // With 20 indexes, index 15 goes to row 15 - 7 = 8 and index 7 to row 0; in both cases the
    // page shows 7 to 19.
    if (count_ <= kPage) row_ = ndx;
    else if (count_ - ndx < kPage) row_ = ndx - (count_ - kPage);
    else row_ = 0;
    CurNdx = static_cast<int16_t>(ndx);
}

void IndexList::DrawFrame() const {
    SHOWBOX(0, 4, 17, 20, 32, Attr(Role::Frame), 2, 2);
    W_CLEAR(0, 5, kNameCol, 5, 31, Attr(Role::ListText));
    SHOWLINH(0, 6, 18, 32, Attr(Role::Frame), 2, 0, 2);
    SHOWCHAR(0, 6, 18, Attr(Role::Frame), 17);
    SHOWSTR(0, 6, 19, Attr(Role::Frame), " INDEXES ");
    SHOWCHAR(0, 6, 28, Attr(Role::Frame), 16);
}

void IndexList::DrawList() const {
    for (int r = 0; r < kPage; ++r) {
        const int ndx = Top() + r;
        if (ndx < 0 || ndx >= count_) continue;
        ShowDbText(0, kFirstRow + r, kNameCol, ndx == CurNdx ? Attr(Role::ListBar) : Attr(Role::ListText),
                   Index[static_cast<size_t>(ndx)].Name, 12);
    }
}

void IndexList::ClearPrefix() {
    prefix_.clear();
    W_CLEAR(0, 5, kNameCol, 5, 31, Attr(Role::ListText));
    PlaceCursor();
}

// Goes to the first match from the start of the list, not from the current index. With no match,
// the typed text stays and so does the highlight.
void IndexList::FindPrefix() {
    const bool utf8 = DbTextBytes() == plat::TextForm::Utf8;
    const std::string folded = utf8 ? words::FoldTerm(DbWords, prefix_) : std::string();
    for (int i = 0; i < count_; ++i) {
        const std::string& name = Index[static_cast<size_t>(i)].Name;
        if (utf8 ? words::FoldTerm(DbWords, name).starts_with(folded) : StartsWithNoCase(name, prefix_)) {
            MakeCurrent(i);
            DrawList();
            ScrollBar();
            return;
        }
    }
}

void IndexList::Type(int key) {
    if (DbTextBytes() == plat::TextForm::Utf8) {
        TypeCharacter(key < 0x80 ? static_cast<char32_t>(key) : plat::cp437_to_unicode(static_cast<uint8_t>(key)));
        return;
    }
    if (key > 126) return;
    if (prefix_.size() >= kPrefixMax) return;
    // Echoed as typed but kept in capitals, and shown before it is added, because the size before
    // adding is the offset of the next free cell.
    SHOWCHAR(0, 5, kNameCol + static_cast<int>(prefix_.size()), Attr(Role::EntryField), key);
    prefix_ += static_cast<char>(std::toupper(key));
    FindPrefix();
}

// A character typed on a UTF-8 database: kept as typed, compared with the names folded as
// terms are (capitals, no accents), at most 12 cells of it.
void IndexList::TypeCharacter(char32_t ch) {
    // Tried on a copy, so that a character that does not fit leaves the prefix as it was. The
    // limit counts cells, not bytes: 12 letters of one cell and two bytes each still fit.
    std::string next = prefix_;
    plat::append_utf8(next, ch);
    if (plat::display_width(next, plat::TextForm::Utf8) > static_cast<int>(kPrefixMax)) return;
    prefix_ = std::move(next);
    ShowDbText(0, 5, kNameCol, Attr(Role::EntryField), prefix_, DbTextWidth(prefix_));
    FindPrefix();
}

void IndexList::Backspace() {
    if (prefix_.empty()) return;
    if (DbTextBytes() == plat::TextForm::Utf8) {
        // The old width is needed to blank what the last character covered: going from 5 cells to
        // 3 clears columns 22 and 23. Cutting at the cluster's offset takes a letter together with
        // its combining marks.
        const int old = DbTextWidth(prefix_);
        const int clusters = plat::cluster_count(prefix_, plat::TextForm::Utf8);
        prefix_.resize(plat::cluster_offset(prefix_, plat::TextForm::Utf8, clusters - 1));
        W_CLEAR(0, 5, kNameCol + DbTextWidth(prefix_), 5, kNameCol + old - 1, Attr(Role::ListText));
        FindPrefix();
        return;
    }
    prefix_.pop_back();
    SHOWCHAR(0, 5, kNameCol + static_cast<int>(prefix_.size()), Attr(Role::ListText), ' ');
    FindPrefix();
}

// Up, Down, PgUp, PgDn (and their Ctrl forms), Home, End. False for any other key.
bool IndexList::Move(int key) {
    const int last = count_ - 1;
    switch (key) {
        case key::Up:
            if (CurNdx > 0) {
                --CurNdx;
                if (row_ > 0) --row_;
            }
            break;
        case key::Down:
            if (CurNdx < last) {
                ++CurNdx;
                if (row_ < kPage - 1) ++row_;
            }
            break;
        case key::PgUp:
        case key::CtrlUp:
            // The first press goes to the top row of the page, the next a page back. The step is
            // 12, not 13, so one name stays in view.
            if (row_ != 0) {
                CurNdx = static_cast<int16_t>(CurNdx - row_);
                row_ = 0;
            } else {
                CurNdx = static_cast<int16_t>(std::max(0, CurNdx - (kPage - 1)));
            }
            break;
        case key::PgDn:
        case key::CtrlDown:
            if (row_ != kPage - 1) {
                // From index 3 on row 3 of 20 indexes, the step is min(9, 16) = 9, to index 12 on
                // the bottom row. The next press goes to min(19, 24) = 19 with the row unchanged,
                // so the page then shows 7 to 19.
                const int steps = std::min(kPage - 1 - row_, last - CurNdx);
                CurNdx = static_cast<int16_t>(CurNdx + steps);
                row_ += steps;
            } else {
                CurNdx = static_cast<int16_t>(std::min(last, CurNdx + (kPage - 1)));
            }
            break;
        case key::Home:
            CurNdx = 0;
            row_ = 0;
            break;
        case key::End:
            CurNdx = static_cast<int16_t>(last);
            row_ = count_ <= kPage ? last : kPage - 1;
            break;
        default: return false;
    }
    DrawList();
    ClearPrefix();
    ScrollBar();
    return true;
}

// F1 and Alt-S; afterwards the mouse is set up again as at the start.
void IndexList::Passed(int key) {
    if (key == key::F1) HelpScreens(2, Index[static_cast<size_t>(CurNdx)].DataFieldNum + 1);
    else if (key == key::AltS) ExchangeMainWindow();
    else return;
    if (Mouse) {
        M_WAITREL();
        const GetsMemory& mem = RunMemory();
        M_OPEN(3, mem.index_elem, mem.index_line);
        buttons_.start();
    }
}

// A click on a name: another index becomes current; a second click on the same cell
// within 1.5 s accepts it.
bool IndexList::ClickName(int line, bool same, int& extent, int& key) {
    const int ndx = Top() + line - kFirstRow;
    if (ndx >= count_) return false;
    if (same && ndx == CurNdx && GET_TIME() - timer_ < kDoubleClick) {
        plat::delay_ms(static_cast<unsigned>(MouseDelay));
        extent = 0;
        key = key::Enter;
        return true;
    }
    timer_ = GET_TIME();
    if (ndx != CurNdx) {
        row_ = line - kFirstRow;
        CurNdx = static_cast<int16_t>(ndx);
        DrawList();
        ClearPrefix();
        ScrollBar();
    }
    return false;
}

// One poll of the mouse: the left button clicks the cell under it (legend areas, scroll
// bar, names), then the dialog waits the repeat delay; the right button is Esc.
bool IndexList::PollMouse(int& extent, int& key) {
    int line = 0, elem = 0;
    bool esc = false;
    if (!buttons_.poll(line, elem, esc)) {
        pacing_.reset();
        if (!esc) return false;
        extent = 0;
        key = key::Esc;
        return true;
    }
    const bool same = pacing_.step(line, elem, 20);
    GetsMemory& mem = RunMemory();
    mem.index_line = line;
    mem.index_elem = elem;

    bool have = false;
    const bool in_list = line >= kFirstRow && line < kFirstRow + kPage;
    if (line > 20) {
        have = AreaKey(line, elem, kIndexListAreas, extent, key);
    } else if (in_list && elem == kBarCol) {
        extent = 1;
        have = SBAR_KEY(line, kFirstRow, kFirstRow + kPage - 1, thumb_, count_ > kPage, key);
    } else if (in_list && elem >= kNameCol && elem <= 30) {
        if (ClickName(line, same, extent, key)) return true;
    }
    plat::delay_ms(pacing_.wait_ms());
    return have;
}

int IndexList::Accept() {
    GetsMemory& mem = RunMemory();
    // Saved before the term browser opens, so the next list can start here even if no term is
    // accepted.
    mem.firsttime = false;
    mem.prvndx = CurNdx;
    mem.last_row = row_;
    ShowDbText(0, 5, kNameCol, Attr(Role::EntryField), Index[static_cast<size_t>(CurNdx)].Name, 12);
    W_CLEAR(0, 3, 19, 3, 42, Attr(Role::WorkArea));
    // The given term belongs to the given index, so another index starts with no term. With -1
    // there is no given index and the term passes through.
    const bool other = input_indexnum_ != -1 && CurNdx != input_indexnum_;
    const std::string search_term = other ? std::string() : input_term_;
    if (Mouse) M_CURSHO(0);
    const int result = GetTerm(querynum_, CurNdx, search_term, logic_op_);
    if (result != -1) return result;
    if (Mouse) {
        M_OPEN(3, mem.index_elem, mem.index_line);
        buttons_.start();
    }
    // The browser's Cancel clears from column 34 on, so the frame and names, which end at column
    // 32, still stand. The heading, cursor shape and name field were changed and are set again.
    DrawHeading();
    CUR_TYPE(0, 2);
    ClearPrefix();
    ScrollBar();
    return -1;
}

int IndexList::Cancel() {
    W_CLEAR(0, 3, 19, 3, 42, Attr(Role::WorkArea));
    W_CLEAR(0, 4, 17, 20, 32, Attr(Role::WorkArea));
    CUR_TYPE(0, 0);
    if (Mouse) {
        M_RESET();
        M_CURSHO(0);
        M_WAITREL();
    }
    return -1;
}

int IndexList::Run() {
    if (count_ <= 0) return -1;
    StartPosition();
    if (Mouse) {
        const GetsMemory& mem = RunMemory();
        M_OPEN(3, mem.index_elem, mem.index_line);
    }
    DrawHeading();
    DrawFrame();
    DrawList();
    ScrollBar();
    CUR_TYPE(0, 2);
    PlaceCursor();
    if (Mouse) buttons_.start();
    pacing_.reset();

    for (;;) {
        int extent = 0, key = 0;
        bool have = KEY_READ(extent, key);
        if (!have && Mouse) have = PollMouse(extent, key);
        if (have) {
            if (extent == 0) {
                if (key >= key::Space && key != 127) Type(key);
                else if (key == key::Backspace) Backspace();
                else if (key == key::Enter) {
                    if (const int result = Accept(); result != -1) return result;
                } else if (key == key::Esc) {
                    return Cancel();
                }
            } else if (extent == 1 && key == key::TypedUnicode) {
                if (DbTextBytes() == plat::TextForm::Utf8) TypeCharacter(plat::typed_character());
            } else if (extent == 1 && !Move(key)) {
                // Just the keys that Move does not know reach this; the moving itself is done in
                // the test above.
                Passed(key);
            }
        }
        PlaceCursor();
    }
}

}  // namespace

// Returns the logic code from GetTerm once the set is stored, or -1 after Esc or when there is no
// index. An input_indexnum of -1 opens the list at the remembered place.
int GetIndex(int querynum, int input_indexnum, const std::string& input_term, int logic_op) {
    IndexList list(querynum, input_indexnum, input_term, logic_op);
    return list.Run();
}

}  // namespace dk
