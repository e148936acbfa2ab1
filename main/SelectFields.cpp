// The field selection panel on the right edge: tag and untag the fields shown by the full
// record display (offset 0) or written by record output (offset 1).
#include <algorithm>
#include <cctype>
#include <string>

#include "colours.h"
#include "dbtext.h"
#include "help/help.h"
#include "main/main.h"
#include "runstate.h"
#include "platform/cp437.h"
#include "platform/pckeys.h"
#include "mousepacing.h"
#include "utils/utils.h"
#include "words/words.h"

namespace dk {

namespace {

// The list fills rows 9 to 21, so kFpp has to stay kRowB - kRowT + 1, here 21 - 9 + 1 = 13.
constexpr int kRowT = 9, kRowB = 21, kFpp = 13;
// The entry field takes columns 67 to 78, which leaves column 79 for the box edge and its scroll
// bar.
constexpr int kTextRow = 7, kTextCol = 67, kFieldLen = 12, kBoxR = 79;
// The stored mark is also the character drawn in column 66, so changing these values changes the
// picture too.
constexpr char kChosen = 0x10, kNotChosen = 0x20;

// Outlives a single panel: firsttime lets the output marks be cleared once, and c_line and c_elem
// bring the mouse pointer back to where it was last polled.
struct SelectMemory {
    bool firsttime = true;
    int c_line = 24, c_elem = 79;
};
SelectMemory& Memory() { return RunState<SelectMemory>(); }

// Click areas outside the list rows, as column range, line range, extent and key. PollMouse takes
// the first entry that matches and passes its key on as if it had been typed.
constexpr mousemap kKeymap[] = {
    {65, 69, 2, 2, 1, key::Ins},   {65, 70, 3, 3, 1, key::CtrlIns}, {73, 77, 2, 2, 1, key::Del},
    {73, 78, 3, 3, 1, key::CtrlDel}, {65, 71, 4, 4, 0, key::Enter}, {65, 69, 5, 5, 0, key::Esc},
    {65, 65, 23, 23, 1, key::Up},  {65, 65, 24, 24, 1, key::Down},  {67, 73, 23, 23, 1, key::PgUp},
    {67, 73, 24, 24, 1, key::PgDn}, {74, 79, 23, 23, 1, key::Home}, {74, 79, 24, 24, 1, key::End},
};

// Run feeds keys, and clicks turned into keys, to Event, which moves the bar, edits the typed
// prefix or sets marks directly in Fields. The position is held twice, as field_ and its screen
// row_, and the two must change together because Top is derived from them. At least one field is
// needed, since Run begins by selecting field 0.
class FieldPanel {
public:
    explicit FieldPanel(int offset) : offset_(offset), n_(static_cast<int>(Fields.size())) {}
    // Runs the panel; true when it ended with Enter.
    bool Run();

private:
    // The field listed on the first row: with field 20 on row 12 this is 20 - (12 - 9) = 17.
    int Top() const { return field_ - (row_ - kRowT); }
    char& Mark(int f) { return Fields[static_cast<size_t>(f)].Selected[static_cast<size_t>(offset_)]; }
    void DrawPanel();
    void DrawList(int top);
    // ShowFieldName draws the mark along with the name, so drawing the bar again also shows a mark
    // that has just changed.
    void DrawBar(bool on) {
        ShowFieldName(row_, field_, on ? Attr(Role::ListBar) : Attr(Role::Plain), offset_);
    }
    void ShowAt(int top, int field);
    void Up();
    void Down();
    void ScrollBar();
    void ClearPrefix();
    void Search();
    void TypeCharacter(char32_t ch);
    void BackspaceCharacter();
    bool Event(int extent, int key, bool& move);
    bool PollMouse(int& extent, int& key);
    void ClickField(int line, int elem);

    const int offset_, n_;
    int row_ = kRowT, field_ = 0;
    std::string prefix_;  // keyin_field, in capitals
    // Row where the scroll block was last drawn; ScrollBar needs it to erase the block, and
    // PollMouse to tell clicks above it from clicks below.
    int thumb_ = kRowT;
    ButtonTracker buttons_;
    RepeatPacing pacing_;
};

void FieldPanel::DrawPanel() {
    W_CLEAR(0, 0, 65, 24, 79, Attr(Role::SelectPanel));
    SHOWSTR(0, 0, 65, Attr(Role::PanelHeading),
            offset_ == 0 ? "DISPLAY FIELDS " : " OUTPUT FIELDS ");
    SHOWSTR(0, 1, 65, Attr(Role::Plain), " Tag    UNTag");
    SHOWSTR(0, 2, 65, Attr(Role::PlainKey), " <INS>  <DEL> ");
    SHOWSTR(0, 3, 65, Attr(Role::PlainKey), "<^INS>  <^DEL>");
    SHOWSTRH(0, 4, 65, Attr(Role::Plain), Attr(Role::PlainKey), "\x07<ENTER> Accept");
    SHOWSTRH(0, 5, 65, Attr(Role::Plain), Attr(Role::PlainKey), "\x05<ESC>   Abort.");
    SHOWSTR(0, 23, 65, Attr(Role::Plain), "\x18 <PgUp> <HOME>");
    SHOWSTR(0, 24, 65, Attr(Role::Plain), "\x19 <PgDn> <END> ");
    SHOWBOX(0, 6, 65, 22, kBoxR, Attr(Role::Plain), 2, 2);
    SHOWLINH(0, 8, 65, kBoxR, Attr(Role::Plain), 2, 2, 2);
}

// Fields from `top` on rows 9 onwards; the bar on the current field.
void FieldPanel::DrawList(int top) {
    // Cleared first because a list shorter than 13 fields leaves rows that the loop does not draw.
    W_CLEAR(0, kRowT, 66, kRowB, 78, Attr(Role::Plain));
    for (int r = 0; r < kFpp && top + r < n_; ++r)
        ShowFieldName(kRowT + r, top + r, Attr(Role::Plain), offset_);
    DrawBar(true);
}

// The field must lie within the 13 fields from top, otherwise row_ leaves the list. Top 27 and
// field 35 give row 9 + 35 - 27 = 17.
void FieldPanel::ShowAt(int top, int field) {
    field_ = field;
    row_ = kRowT + field - top;
    DrawList(top);
}

void FieldPanel::Up() {
    if (field_ == 0) return;
    DrawBar(false);
    --field_;
    // On the first row the bar stays put and the list scrolls under it; the closing DrawBar then
    // fills the row the scroll has blanked.
    if (row_ == kRowT) {
        W_SCROLL(0, kRowT, 66, kRowB, 78, Attr(Role::Plain), -1);
    } else {
        --row_;
    }
    DrawBar(true);
}

void FieldPanel::Down() {
    if (field_ >= n_ - 1) return;
    DrawBar(false);
    ++field_;
    if (row_ == kRowB) {
        W_SCROLL(0, kRowT, 66, kRowB, 78, Attr(Role::Plain), 1);
    } else {
        ++row_;
    }
    DrawBar(true);
}

void FieldPanel::ScrollBar() {
    // Besides hiding the bar for a list that fits, this keeps the divisor n_ - 1 below from being
    // zero.
    if (n_ <= kFpp) return;
    SHOWCHAR(0, thumb_, kBoxR, Attr(Role::Plain), 0xBA);
    // Spreads the fields over rows 10 to 21: with 40 fields, field 20 gives 10 + 220 / 39 = 15.
    // Integer division lets just the last field reach row 21, and row 9 is set separately for
    // field 0.
    thumb_ = 10 + field_ * 11 / (n_ - 1);
    const int last_listed = Top() + kFpp - 1;
    if (last_listed < n_ - 1) {
        SHOWCHAR(0, kRowB, kBoxR, Attr(Role::PlainMarker), 0x1F);
    } else {
        SHOWCHAR(0, kRowB, kBoxR, Attr(Role::Plain), 0xBA);
        if (field_ == n_ - 1) thumb_ = kRowB;
    }
    if (Top() > 0) {
        SHOWCHAR(0, kRowT, kBoxR, Attr(Role::PlainMarker), 0x1E);
    } else {
        SHOWCHAR(0, kRowT, kBoxR, Attr(Role::Plain), 0xBA);
        if (field_ == 0) thumb_ = kRowT;
    }
    // Drawn after the end markers, so that at the first or last field the block covers the border
    // character there.
    SHOWCHAR(0, thumb_, kBoxR, Attr(Role::Plain), 0xDB);
    if (Mouse) M_CURSET(Memory().c_elem, Memory().c_line);
}

void FieldPanel::ClearPrefix() {
    W_CLEAR(0, kTextRow, kTextCol, kTextRow, kTextCol + kFieldLen - 1, Attr(Role::EntryField));
    prefix_.clear();
}

// Goes to the first field, in list order, whose name begins with the prefix. Without a match the
// bar and the typed text stay as they are.
void FieldPanel::Search() {
    const bool utf8 = DbTextBytes() == plat::TextForm::Utf8;
    const std::string folded = utf8 ? words::FoldTerm(DbWords, prefix_) : std::string();
    for (int f = 0; f < n_; ++f) {
        const std::string& name = Fields[static_cast<size_t>(f)].Name;
        // In the byte form the length test comes first, so that the loop below cannot index past
        // the end of a shorter name.
        bool match = utf8 ? words::FoldTerm(DbWords, name).starts_with(folded) : name.size() >= prefix_.size();
        for (size_t i = 0; !utf8 && match && i < prefix_.size(); ++i)
            match = std::toupper(static_cast<unsigned char>(name[i])) == static_cast<unsigned char>(prefix_[i]);
        if (!match) continue;
        // The match goes on the first row unless that would leave empty rows at the end. With 40
        // fields, a match at 35 gives top 27, so the last 13 fields are listed.
        int top = f;
        if (n_ <= kFpp) top = 0;
        else if (n_ - f < kFpp) top = n_ - kFpp;
        ShowAt(top, f);
        return;
    }
}

// A character typed on a UTF-8 database: kept as typed, compared with the names folded as
// terms are (capitals, no accents), at most the field's cells of it.
void FieldPanel::TypeCharacter(char32_t ch) {
    // Built in a copy, so that a character which would overflow the 12 cells leaves the prefix
    // unchanged.
    std::string next = prefix_;
    plat::append_utf8(next, ch);
    if (DbTextWidth(next) > kFieldLen) return;
    prefix_ = std::move(next);
    ShowDbText(0, kTextRow, kTextCol, Attr(Role::EntryField), prefix_, DbTextWidth(prefix_));
    Search();
}

// The caller must make sure the prefix is not empty, since the cut is made at cluster count minus
// one. The old width is taken before the cut to know which cells to blank.
void FieldPanel::BackspaceCharacter() {
    const int clusters = plat::cluster_count(prefix_, plat::TextForm::Utf8);
    const int old = DbTextWidth(prefix_);
    prefix_.resize(plat::cluster_offset(prefix_, plat::TextForm::Utf8, clusters - 1));
    W_CLEAR(0, kTextRow, kTextCol + DbTextWidth(prefix_), kTextRow, kTextCol + old - 1, Attr(Role::EntryField));
    Search();
}

// Handles one event; true when the selection ends. move tells whether it moved the bar.
bool FieldPanel::Event(int extent, int key, bool& move) {
    // Extent 0 carries plain characters, extent 1 the extended keys. Every path that ends the
    // selection or edits the prefix leaves move false, so Run does not clear the text being typed.
    move = false;
    const bool utf8 = DbTextBytes() == plat::TextForm::Utf8;
    if (extent == 1 && key == key::TypedUnicode) {
        if (utf8) TypeCharacter(plat::typed_character());
        return false;
    }
    if (extent == 0) {
        if (key == key::Enter || key == key::Esc) return true;
        if (utf8 && key >= 0x20 && key != 0x7F) {
            // Codes below 0x80 are the same in Unicode; higher ones are code page 437 bytes and
            // need translating.
            TypeCharacter(key < 0x80 ? static_cast<char32_t>(key) : plat::cp437_to_unicode(static_cast<uint8_t>(key)));
        } else if (utf8 && key == key::Backspace && !prefix_.empty()) {
            BackspaceCharacter();
        } else if (key >= 0x20 && key <= 0x7E) {
            if (prefix_.size() < static_cast<size_t>(kFieldLen)) {
                // Echoed as typed but stored in capitals, which is what Search compares with. The
                // column comes from the size before the character is added.
                SHOWCHAR(0, kTextRow, kTextCol + static_cast<int>(prefix_.size()),
                         Attr(Role::EntryField), key);
                prefix_ += static_cast<char>(std::toupper(key));
                Search();
            }
        } else if (key == key::Backspace && !prefix_.empty()) {
            // Removed first, so that the new size gives the column of the character to blank.
            prefix_.pop_back();
            SHOWCHAR(0, kTextRow, kTextCol + static_cast<int>(prefix_.size()),
                     Attr(Role::EntryField), ' ');
            Search();
        }
        return false;
    }
    // Extended keys count as moves unless their case says otherwise; a move makes Run clear the
    // prefix and redraw the scroll bar.
    move = true;
    switch (key) {
        case key::Home: ShowAt(0, 0); break;
        case key::End: ShowAt(std::max(0, n_ - kFpp), n_ - 1); break;
        case key::Up: Up(); break;
        case key::Down: Down(); break;
        case key::PgUp:
        case key::CtrlUp:
            // The first press takes the bar to the top row without scrolling; from there a press
            // scrolls up to 13 fields. PgDn mirrors this at the bottom.
            if (row_ > kRowT) {
                DrawBar(false);
                field_ -= row_ - kRowT;
                row_ = kRowT;
                DrawBar(true);
            } else {
                for (int i = 0; i < kFpp && field_ > 0; ++i) Up();
            }
            break;
        case key::PgDn:
        case key::CtrlDown:
            if (row_ < kRowB) {
                DrawBar(false);
                // The second limit matters for short lists: with 5 fields and the bar on field 1,
                // row 10, it moves min(11, 3) = 3 rows.
                const int steps = std::min(kRowB - row_, n_ - 1 - field_);
                field_ += steps;
                row_ += steps;
                DrawBar(true);
            } else {
                for (int i = 0; i < kFpp && field_ < n_ - 1; ++i) Down();
            }
            break;
        case key::Ins:
        case key::Del:
            Mark(field_) = key == key::Ins ? kChosen : kNotChosen;
            // Shows the new mark before Down moves on, so repeated presses tag consecutive fields.
            // On the last field Down does nothing and the bar stays.
            DrawBar(true);
            Down();
            break;
        case key::CtrlIns:
        case key::CtrlDel:
            move = false;
            // Changes all fields, including those scrolled out of view; the loop after it redraws
            // just the mark column of the listed rows.
            for (auto& f : Fields) f.Selected[static_cast<size_t>(offset_)] = key == key::CtrlIns ? kChosen : kNotChosen;
            for (int r = 0; r < kFpp && Top() + r < n_; ++r)
                SHOWCHAR(0, kRowT + r, 66, Attr(Role::PlainMarker),
                         static_cast<uint8_t>(Mark(Top() + r)));
            break;
        case key::F1:
        case key::AltS:
            // Help on the screen that opened the panel (the display's options, or output).
            move = false;
            if (Mouse) M_CURSHO(0);
            if (key == key::F1) HelpScreens(offset_ == 0 ? 6 : 7, 0);
            else ExchangeMainWindow();
            if (Mouse) {
                // The other screen may have changed the mouse state, so the limits, pointer and
                // button tracking are set up again as in Run.
                M_RESET();
                M_SETLIM(65, 79, 0, 24);
                M_CURSHO(1);
                buttons_.start();
            }
            break;
        default: move = false; break;
    }
    return false;
}

void FieldPanel::ClickField(int line, int elem) {
    // Worked out before row_ and field_ change, because Top depends on both.
    const int f = Top() + line - kRowT;
    if (f >= n_) return;
    if (Mouse) M_CURSHO(0);
    DrawBar(false);
    row_ = line;
    field_ = f;
    // A click in the mark column toggles the mark; elsewhere on the row it just moves the bar.
    if (elem == 66) Mark(f) = Mark(f) == kChosen ? kNotChosen : kChosen;
    DrawBar(true);
    if (Mouse) M_CURSHO(1);
}

bool FieldPanel::PollMouse(int& extent, int& key) {
    int line = 0, elem = 0;
    if (const auto done = PollLeftOrEsc(buttons_, pacing_, line, elem, extent, key)) return *done;
    Memory().c_line = line;
    Memory().c_elem = elem;
    bool have = false;
    if (line >= kRowT && line <= kRowB) {
        if (elem == kBoxR) {
            // A click on the block itself is ignored, except on the end rows, which act as Up and
            // Down even when the block is there.
            if (n_ > kFpp && (line != thumb_ || line == kRowT || line == kRowB)) {
                extent = 1;
                key = line == kRowT ? key::Up : line == kRowB ? key::Down : line < thumb_ ? key::PgUp : key::PgDn;
                have = true;
            }
        } else if (elem >= 65) {
            ClickField(line, elem);
        }
    } else {
        for (const mousemap& m : kKeymap) {
            if (elem >= m.x_min && elem <= m.x_max && line >= m.y_min && line <= m.y_max) {
                extent = m.ext;
                key = m.key;
                have = true;
                break;
            }
        }
    }
    pacing_.step(line, elem, 20);
    plat::delay_ms(pacing_.wait_ms());
    return have;
}

bool FieldPanel::Run() {
    DrawPanel();
    if (Mouse) {
        M_RESET();
        M_SETLIM(65, 79, 0, 24);
        M_CURSET(Memory().c_elem, Memory().c_line);
        M_CURSHO(1);
        int l = 0, r = 0, x = 0, y = 0;
        M_RETURN(l, r, x, y);
        buttons_.start();
    }
    CUR_TYPE(0, 2);
    pacing_.reset();
    // A made-up Home key starts the loop, so the first drawing of the list, entry field and scroll
    // bar takes the same path as later moves.
    int extent = 1, key = key::Home;
    for (;;) {
        bool move = false;
        if (Event(extent, key, move)) return extent == 0 && key == key::Enter;
        if (move) {
            ClearPrefix();
            ScrollBar();
        }
        // The text cursor waits on the cell where the next typed character goes.
        SHOWCHAR(0, kTextRow, kTextCol + DbTextWidth(prefix_), Attr(Role::EntryField), ' ');
        CUR_SET(0, kTextRow, kTextCol + DbTextWidth(prefix_));
        bool have = false;
        while (!have) {
            have = KEY_READ(extent, key);
            if (!have && Mouse) have = PollMouse(extent, key);
        }
    }
}

int CountMarks(int offset) {
    return static_cast<int>(std::count_if(Fields.begin(), Fields.end(), [offset](const FieldData& f) {
        return f.Selected[static_cast<size_t>(offset)] == kChosen;
    }));
}

}  // namespace

int SelectFields(int sel_type, int offset) {
    // Forced to 0 or 1 because it indexes Selected.
    offset = offset == 1 ? 1 : 0;
    SelectMemory& mem = Memory();
    if (offset == 1) {
        // Output marks start empty the first time and whenever sel_type is 0; otherwise the
        // previous choice is kept. Display marks are not cleared here.
        if (mem.firsttime || sel_type == 0)
            for (auto& f : Fields) f.Selected[1] = kNotChosen;
        mem.firsttime = false;
    }
    ScreenBlock saved = W_SAVE(0, 0, 65, 24, 79);
    bool entered = false;
    // With sel_type 2 the panel is skipped and the existing marks are just counted.
    if (sel_type != 2 && !Fields.empty()) {
        FieldPanel panel(offset);
        entered = panel.Run();
        if (Mouse) M_CURSHO(0);
    }
    const int count = CountMarks(offset);
    // The notice appears only after Enter; leaving with Esc and no marks returns 0 quietly.
    if (entered && count == 0) {
        const int attr = (Attr(Role::Notice) + 0x80) & 0xFF;
        SHOWBOX(0, 11, 66, 15, 78, attr, 2, 2);
        SHOWSTR(0, 12, 67, attr, " NO FIELDS");
        SHOWSTR(0, 13, 67, attr, " CURRENTLY");
        SHOWSTR(0, 14, 67, attr, " SELECTED.");
        BEEP();
        plat::delay_ms(2000);
    }
    if (!saved.empty()) W_RESTOR(0, 0, 65, 24, 79, saved, 1);
    CUR_TYPE(0, 0);
    return count;
}

}  // namespace dk
