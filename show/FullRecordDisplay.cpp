// The full record display: one hit record field by field, the query's terms highlighted,
// with vertical and horizontal scrolling, steps to the neighbouring hits and the display
// options.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

#include "colours.h"
#include "help/help.h"
#include "include/messages.h"
#include "fieldselect.h"
#include "messages.h"
#include "querypanel.h"
#include "out/out.h"
#include "platform/pckeys.h"
#include "show/show_internal.h"
#include "utils/utils.h"

namespace dk {

namespace {

// Shows one hit record in screen rows 4 to 19 and loops over keys and mouse clicks until Esc,
// Enter or F10 ends it. LayoutRecord cuts the record into the shared table RecLine, and the
// display keeps indexes into that table and draws the lines between them. RecLine points into the
// record's bytes, so a step to another record must lay out again before drawing. The scroll bars
// come after the lines, because they use the last line shown and the widest line, which drawing
// works out. Clicks become the same extent and key pairs as keystrokes and go through one handler.
constexpr int kTop = 4, kBottom = 19;  // text rows
constexpr int kPageLines = 15;

constexpr ClickArea kFullAreas[] = {
    {0, 15, 21, 1, key::F1},     {0, 15, 22, 1, key::F10},       {0, 15, 23, 0, key::Esc},
    {0, 15, 24, 1, key::AltS},   {17, 24, 22, 1, key::Up},       {17, 24, 23, 1, key::PgUp},
    {17, 24, 24, 1, key::Home},  {25, 32, 22, 1, key::Down},     {25, 32, 23, 1, key::PgDn},
    {25, 32, 24, 1, key::End},   {34, 40, 22, 1, key::Left},     {34, 40, 23, 1, key::ShiftTab},
    {34, 40, 24, 1, key::CtrlLeft}, {41, 48, 22, 1, key::Right}, {41, 48, 23, 0, key::Tab},
    {41, 48, 24, 1, key::CtrlRight}, {50, 60, 21, 0, '+'},       {50, 60, 22, 0, '-'},
    {50, 60, 23, 1, key::Ins},   {50, 60, 24, 1, key::Del},      {62, 79, 21, 1, key::F8},
    {62, 79, 22, 0, 'O'},
};

// The option menus, in the order of menu_choice; the DISPLAY OPTIONS menu opens the others.
enum class OptionMenu { Display = 0, Selection = 1, Highlighting = 2, Spacing = 3, NullFields = 4 };
// The choices of each menu, numbered as the menu engine returns them.
enum DisplayChoice {
    kFieldSelection = 1,
    kHighlighting = 2,
    kSpacing = 3,
    // Also the number of options left when Null Fields is hidden, which works because Null Fields
    // comes last.
    kNameLength = 4,
    kNullFields = 5
};
enum SelectionChoice { kAllFields = 1, kSelectedFields = 2 };
// The HIGHLIGHTING choices are the values of the option hilite.
enum HighlightChoice { kHiliteAllFields = 1, kHiliteSearchField = 2, kHiliteOff = 3 };
// The SPACING and NULL FIELDS choices less one are the values of dbl_sp and rtn_nulls.
enum SpacingChoice { kSingleSpace = 1, kDoubleSpace = 2 };
enum NullFieldsChoice { kExcludeNulls = 1, kRetainNulls = 2 };

// The menu a DISPLAY OPTIONS choice opens (Name Length opens none and is not asked here).
OptionMenu SubMenu(int choice) {
    switch (choice) {
        case kFieldSelection: return OptionMenu::Selection;
        case kHighlighting: return OptionMenu::Highlighting;
        case kSpacing: return OptionMenu::Spacing;
        // Reached for kNullFields: RunOptionMenu has already dealt with Name Length and with
        // results outside the menu.
        default: return OptionMenu::NullFields;
    }
}

// The option menus: title and options (hot letter after the count byte 1).
struct MenuPage {
    const char* title;
    // Places past count stay null, so the menu is given just the first count of them.
    std::array<const char*, 5> opts;
    int count;
};
// The order must match OptionMenu, whose values index this table. The octal form of the count byte
// matters: it ends after three digits, whereas a hex escape before "All" would take the A as one
// more digit.
constexpr MenuPage kMenus[] = {
    {"DISPLAY OPTIONS",
     {"\001Field Selection", "\001Highlighting", "\001Spacing", "Name \001Length", "\001Null Fields"}, 5},
    {" SELECTION ", {"\001All", "\001Selected       "}, 2},
    {" HIGHLIGHTING ", {"\001All fields", "\001Search field   ", "\001Off"}, 3},
    {"DISPLAY SPACING", {"\001Single space   ", "\001Double space"}, 2},
    {" NULL FIELDS", {"\001Exclude nulls  ", "\001Retain nulls"}, 2},
};
const MenuPage& Page(OptionMenu m) {
    return kMenus[static_cast<size_t>(m)];
}

// A click on the "<F1>" line of the legend gives F1.
constexpr mmenu_key kHelpKey[] = {{0, 15, 21, 21, 1, key::F1}};

class FullDisplay {
public:
    explicit FullDisplay(RecordCopy& record) : rec_(&record) {}
    int Run();

private:
    void OpenTheMouse();
    void DrawFrame();
    void Layout(bool full);
    void DrawLines();
    void TagIndicator();
    void ComputeMaxLen();
    void ScrollBars();
    void VerticalBar();
    void HorizontalBar();
    void ScrollUp(int lines);
    void ScrollDown(int lines);
    void Sideways(int key);
    void SetTag(uint8_t symbol);
    void Step(bool forward);
    void Options();
    bool RunOptionMenu(OptionMenu m);
    void TakeChoice(OptionMenu m, int choice);
    void NameLength();
    bool Handle(int extent, int key, int& result);
    bool PollMouse(int& extent, int& key);

    // Not owned. It starts at the caller's record and moves to a slot of RecAddr when Step changes
    // the hit.
    RecordCopy* rec_;
    // top_, bottom_ and last_ are indexes into RecLine, each naming a line that is included; col_
    // is the horizontal offset and max_len_ the widest text between top_ and bottom_.
    int top_ = 0, bottom_ = 0, last_ = 0, col_ = 0, max_len_ = 0;
    // Where the thumbs were last drawn, needed to erase them before the next drawing. An hthumb_
    // of 0 lies left of the text column, so at first there is nothing to erase.
    int vthumb_ = kTop, hthumb_ = 0;
    int hl_attr_ = 0;
    bool ascending_ = true;
    ButtonTracker buttons_;
    RepeatPacing pacing_;
};

// After the screen is drawn: a press that opened it is released before the display reads
// the mouse.
void FullDisplay::OpenTheMouse() {
    if (!Mouse) return;
    M_WAITREL();
    const ShowMemory& mem = ShowRunMemory();
    // The position is the one PollMouse saved last; it is kept outside this object and so carries
    // over to the next display.
    M_OPEN(kTop, mem.full_elem, mem.full_line);
    buttons_.start();
}

void FullDisplay::DrawFrame() {
    W_CLEAR(0, 21, 34, 24, 79, Attr(Role::LegendArea));
    ShowScrollMenu();
    // The byte before a key name counts the characters to show in the key colour: 5 covers
    // "<F10>". A changed name needs its count changed too.
    SHOWSTRH(0, 22, 0, Attr(Role::LegendText), Attr(Role::LegendKey), "\x05<F10>   Search ");
    SHOWSTR(0, 23, 8, Attr(Role::LegendText), "Browse");
    SHOWSTRH(0, 21, 34, Attr(Role::LegendText), Attr(Role::LegendKey),
             "   SHIFT KEYS  \xB3\x03<+> NextRec\xB3\x04<F8> Output Rec");
    SHOWSTRH(0, 22, 34, Attr(Role::LegendText), Attr(Role::LegendKey),
             "   \x01\x1B       \x01\x1A   \xB3\x03<-> PrevRec\xB3\x03<O> Display Opts");
    SHOWSTRH(0, 23, 34, Attr(Role::LegendText), Attr(Role::LegendKey),
             " \x06<\x1BTAB> \x06<TAB\x1A> \xB3\x05<INS>   Tag\xB3");
    SHOWSTRH(0, 24, 34, Attr(Role::LegendText), Attr(Role::LegendKey),
             "  \x03<^\x1B>   \x03<^\x1A>  \xB3\x05<DEL> UnTag\xB3");
    ShowRecordBox();
}

// Lays the record out and draws it. full: from the start (horizontal offset 0, markers
// removed and applied again, number and borders redrawn); otherwise from the field walk.
void FullDisplay::Layout(bool full) {
    std::span<uint8_t> bytes(rec_->bytes);
    if (full) {
        col_ = 0;
        // Outside UTF-8 a marker replaces the first letter of a term in the record's own bytes, so
        // markers are taken out before terms are searched for again. With hilite at kHiliteOff the
        // second call adds none and the record stays plain.
        HiliteRecord(bytes, 0);
        // Six blanks first, so that a shorter number leaves no digits of a longer one behind.
        SHOWSTR(0, 3, 51, Attr(Role::HitCount), "      ");
        ShowNumber(3, 51, Attr(Role::HitCount), CurRec);
        SHOWLINH(0, 20, 1, 77, Attr(Role::Frame), 2, 0, 0);
        SHOWLINV(0, 79, 4, 19, Attr(Role::Frame), 2, 0, 0);
        HiliteRecord(bytes, dk::Options().hilite);
    }
    ascending_ = fmt::DecodeRecord(bytes, Fields.size()).ascending();
    // This also sets FD_LineCol and ChPerPnl, on which the horizontal bar depends.
    last_ = LayoutRecord(*rec_);
    // bottom_ still belongs to the page shown before, so the vertical position survives a new
    // layout if it fits. With top_ 10, bottom_ 25 and a new last_ of 18, top_ becomes 3; with
    // last_ 9 it becomes 0.
    if (bottom_ > last_) top_ = std::max(0, last_ - kPageLines);
    DrawLines();
    TagIndicator();
    ScrollBars();
}

void FullDisplay::DrawLines() {
    W_CLEAR(0, kTop, 1, kBottom, 78, Attr(Role::ListText));
    // last_ is at least 0 even for an empty record, so one line is drawn, and bottom_ ends on the
    // last line really shown, not on the window's last row.
    bottom_ = top_;
    for (int row = kTop; row <= kBottom && top_ + row - kTop <= last_; ++row) {
        bottom_ = top_ + row - kTop;
        ShowRecLine(row, bottom_, col_, hl_attr_);
    }
    ComputeMaxLen();
}

// Measures just the lines on screen, so the reach to the right changes with vertical scrolling and
// this must run after each change of top_ or bottom_.
void FullDisplay::ComputeMaxLen() {
    max_len_ = 0;
    const plat::TextForm form = DbTextBytes();
    for (int l = top_; l <= bottom_; ++l) {
        const LineFormat& t = RecLine[static_cast<size_t>(l)][1];
        // UTF-8 lines are as wide as the cells they take.
        const int len = form == plat::TextForm::Utf8 && t.Txt != nullptr
                            ? plat::display_width({reinterpret_cast<const char*>(t.Txt), t.Len}, form)
                            : t.Len;
        max_len_ = std::max(max_len_, len);
    }
}

void FullDisplay::TagIndicator() {
    if (!RecTag.empty() && TagOf(CurRec) == kTagged) {
        SHOWCHAR(0, 3, 2, Attr(Role::Frame), 0x11);
        SHOWSTR(0, 3, 3, Attr(Role::Heading), " RECORD TAGGED ");
        SHOWCHAR(0, 3, 18, Attr(Role::Frame), 0x10);
    } else {
        // Redraws the border over columns 2 to 18, exactly the cells the tag label and its two
        // arrows take.
        SHOWLINH(0, 3, 2, 18, Attr(Role::Frame), 2, 0, 0);
    }
}

void FullDisplay::ScrollBars() {
    VerticalBar();
    HorizontalBar();
}

void FullDisplay::VerticalBar() {
    // Up to 16 lines fit the window and need no bar; leaving here also keeps the divisor below
    // above zero.
    if (last_ <= kPageLines) return;
    SHOWCHAR(0, vthumb_, 79, Attr(Role::Frame), 0xBA);
    // With last_ 40 and top_ 10 the thumb goes to row 5 + 140 / 25 = 10. The first and last pages
    // override this with rows 4 and 19. The old thumb has to be erased before vthumb_ changes.
    vthumb_ = 5 + static_cast<int>(static_cast<int64_t>(top_) * 14 / (last_ - kPageLines));
    if (bottom_ < last_) {
        SHOWCHAR(0, kBottom, 79, Attr(Role::ListMarker), 0x1F);
    } else {
        SHOWCHAR(0, kBottom, 79, Attr(Role::Frame), 0xBA);
        vthumb_ = kBottom;
    }
    if (top_ > 0) {
        SHOWCHAR(0, kTop, 79, Attr(Role::ListMarker), 0x1E);
    } else {
        SHOWCHAR(0, kTop, 79, Attr(Role::Frame), 0xBA);
        vthumb_ = kTop;
    }
    vthumb_ = std::clamp(vthumb_, kTop, kBottom);
    SHOWCHAR(0, vthumb_, 79, Attr(Role::Frame), 0xDB);
}

void FullDisplay::HorizontalBar() {
    // A wrapped line can be one byte wider than the panel through its closing blank, which needs
    // no scrolling. The test also keeps the divisor below at 2 or more.
    if (max_len_ > ChPerPnl + 1) {
        // A change of name length can move FD_LineCol past the old thumb; the name area must not
        // be overwritten then.
        if (hthumb_ >= FD_LineCol && hthumb_ <= 77)
            SHOWCHAR(0, 20, hthumb_, Attr(Role::Frame), 0xCD);
        // With FD_LineCol 15, ChPerPnl 63, a widest line of 163 and col_ 50, the thumb stands at
        // 15 + 3150 / 100 = 46.
        hthumb_ = FD_LineCol + col_ * ChPerPnl / (max_len_ - ChPerPnl);
        if (col_ > 0) {
            SHOWCHAR(0, 20, FD_LineCol, Attr(Role::ListMarker), 0x11);
        } else {
            SHOWCHAR(0, 20, FD_LineCol, Attr(Role::Frame), 0xCD);
            hthumb_ = FD_LineCol;
        }
        if (max_len_ - col_ >= ChPerPnl + 1) {
            SHOWCHAR(0, 20, 77, Attr(Role::ListMarker), 0x10);
        } else {
            SHOWCHAR(0, 20, 77, Attr(Role::Frame), 0xCD);
            hthumb_ = 77;
        }
        // The offset can lie past a shorter page's widest line: the thumb stays on the bar.
        hthumb_ = std::clamp<int>(hthumb_, FD_LineCol, 77);
        SHOWCHAR(0, 20, hthumb_, Attr(Role::Frame), 0xFE);
    } else {
        SHOWLINH(0, 20, FD_LineCol, 77, Attr(Role::Frame), 2, 0, 0);
    }
}

// Up to `lines` lines back, one line at a time.
void FullDisplay::ScrollUp(int lines) {
    if (top_ <= 0) return;
    // A first line above 0 means the window is full, so top_ and bottom_ move together and keep
    // their distance of 15.
    for (int i = 0; i < lines && top_ > 0; ++i) {
        --top_;
        --bottom_;
        W_SCROLL(0, kTop, 1, kBottom, 78, Attr(Role::ListText), -1);
        W_CLEAR(0, kTop, 2, kTop, 78, Attr(Role::ListText));
        ShowRecLine(kTop, top_, col_, hl_attr_);
    }
    ComputeMaxLen();
    ScrollBars();
}

void FullDisplay::ScrollDown(int lines) {
    if (bottom_ >= last_) return;
    // While lines remain below, the window is full, so the new line belongs on its last row. A
    // count larger than what is left simply stops at last_.
    for (int i = 0; i < lines && bottom_ < last_; ++i) {
        ++top_;
        ++bottom_;
        W_SCROLL(0, kTop, 1, kBottom, 78, Attr(Role::ListText), 1);
        W_CLEAR(0, kBottom, 2, kBottom, 78, Attr(Role::ListText));
        ShowRecLine(kBottom, bottom_, col_, hl_attr_);
    }
    ComputeMaxLen();
    ScrollBars();
}

void FullDisplay::Sideways(int key) {
    const int w = ChPerPnl;
    if (key == key::Left || key == key::ShiftTab || key == key::CtrlLeft) {
        if (col_ <= 0) return;
        if (key == key::Left) col_ -= 1;
        else if (key == key::ShiftTab) col_ = (col_ - 1) / 8 * 8;
        else col_ = std::max(0, col_ - w);
    } else {
        // Also stops here when col_ already lies past the lines on screen, after scrolling to a
        // page of shorter ones.
        if (max_len_ - col_ < w + 1) return;
        const int step = key == key::Right ? 1 : key == key::Tab ? 8 - col_ % 8 : w;
        // The offset stops where the widest line ends at the panel's edge. With 163 cells and a
        // panel of 63 that is 100: Tab from 96 would reach 104 and is held at 100.
        if (max_len_ - col_ - step > w) col_ += step;
        else col_ = max_len_ - w;
    }
    // The same lines stay in view, so max_len_ still holds and just the text column is redrawn,
    // not the names.
    for (int row = kTop; row <= kTop + (bottom_ - top_); ++row) {
        W_CLEAR(0, row, FD_LineCol, row, 78, Attr(Role::ListText));
        ShowRecLine(row, top_ + row - kTop, col_, hl_attr_);
    }
    ScrollBars();
}

void FullDisplay::SetTag(uint8_t symbol) {
    if (RecTag.empty()) {
        ShowErrorMessage(msg::NoMemoryForTags, 0);
        return;
    }
    RecTag[static_cast<size_t>(CurRec)] = symbol;
    TagIndicator();
}

void FullDisplay::Step(bool forward) {
    // Hits are numbered from 1 to Hits; a step past either end does nothing.
    if (forward ? CurRec >= Hits : CurRec <= 1) return;
    if (forward) NextRecordFromFull();
    else PrevRecordFromFull();
    // The neighbour can sit in another slot of the record window, so the pointer is taken anew
    // before Layout reads through it.
    rec_ = &RecAddr[static_cast<size_t>(std::clamp<int>(NumInMem, 0, kWindowSlots - 1))];
    Layout(true);
}

void FullDisplay::NameLength() {
    std::string& text = ShowRunMemory().name_length_entry;
    const int r = GET_LSTR(0, 2, 0, 0x47, "NUMBER OF FIELD NAME CHARACTERS TO DISPLAY (0..12):", text, 0, 12, 10);
    W_CLEAR(0, 2, 0, 2, 79, 0x17);
    // Just a confirmed entry counts: "15" becomes 12, and text without a leading number becomes 0.
    // The layout is redone in either case.
    if (r == 1) FD_NameLen = static_cast<int16_t>(std::clamp(std::atoi(text.c_str()), 0, 12));
    Layout(true);
}

// One option menu and the menus its choice opens; true when the display is to be shown
// again.
bool FullDisplay::RunOptionMenu(OptionMenu m) {
    DisplayOptions& opt = dk::Options();
    for (;;) {
        const MenuPage& page = Page(m);
        // A reference into the options: it gives the bar its starting place, and storing to it
        // remembers the choice for the next time.
        int& start = opt.menu_choice[static_cast<size_t>(m)];
        // Null Fields is left out when the record's field numbers do not ascend.
        const int count = m == OptionMenu::Display && !ascending_ ? kNameLength : page.count;
        auto [menu, map] =
            M_DESCRIBE({.top = 18,
                        .left = 61,
                        .colours = PopupColours(),
                        .options = std::span(page.opts).first(static_cast<size_t>(count)),
                        .title = page.title,
                        .y_min = 19,
                        .keys = kHelpKey});
        const int r = M_MENU(0, start, 1, 1, menu, &map);
        if (r == 0) {
            Layout(true);
            return true;
        }
        if (m == OptionMenu::Display && r == kNameLength) {
            start = kNameLength;
            NameLength();
            return true;
        }
        if (r < 1 || r > count) {
            // A result outside the options can carry a key in its last three digits. F1 and
            // Shift-F1 show help; in each case the same menu then opens again.
            const int key = r % 1000;
            if (key == key::F1 || key == key::ShiftF1) HelpScreens(6, 0);
            continue;
        }
        if (m == OptionMenu::Display) {
            // The menu remembers the number of the menu opened, so that after Null Fields
            // its bar starts on Name Length.
            m = SubMenu(r);
            start = static_cast<int>(m);
            continue;
        }
        start = r;
        TakeChoice(m, r);
        return true;
    }
}

// Carries out a choice of one of the menus that DISPLAY OPTIONS opens.
void FullDisplay::TakeChoice(OptionMenu m, int choice) {
    DisplayOptions& opt = dk::Options();
    std::span<uint8_t> bytes(rec_->bytes);
    switch (m) {
        case OptionMenu::Selection:
            if (choice == kAllFields) {
                // 0x10 is the value the layout tests to decide whether a field is shown.
                for (auto& f : Fields) f.Selected[0] = 0x10;
            } else {
                while (SelectFields(1, 0) == 0) {
                }
            }
            HiliteRecord(bytes, opt.hilite);
            Layout(false);
            break;
        case OptionMenu::Highlighting:
            opt.hilite = choice;
            if (choice == kHiliteOff) {
                // Markers and noted matches stay where they are and are drawn in the list colour.
                // The lines are unchanged, so no new layout is needed.
                hl_attr_ = Attr(Role::ListText);
                DrawLines();
                TagIndicator();
                ScrollBars();
            } else {
                hl_attr_ = Attr(Role::TermHighlight);
                // Going from all fields to the search field must first remove the marks in the
                // other fields, since marking never takes one away.
                HiliteRecord(bytes, 0);
                HiliteRecord(bytes, opt.hilite);
                Layout(false);
            }
            break;
        case OptionMenu::Spacing:
            opt.dbl_sp = choice == kDoubleSpace ? 1 : 0;
            Layout(false);
            break;
        case OptionMenu::NullFields:
            opt.rtn_nulls = choice == kRetainNulls ? 1 : 0;
            Layout(false);
            break;
        case OptionMenu::Display: break;  // its choices open the other menus
    }
}

void FullDisplay::Options() {
    if (Mouse) M_CURSHO(0);
    RunOptionMenu(OptionMenu::Display);
    OpenTheMouse();
}

// Handles one event; true when the display ends with result.
bool FullDisplay::Handle(int extent, int key, int& result) {
    // Extent 0 is for keys with a character code, the rest for extended keys. The two sets are
    // kept apart because on the PC one number can stand for a key in each.
    if (extent == 0) {
        switch (key) {
            case key::Esc:
            // Enter leaves as Esc does, so callers see just Esc or F10.
            case key::Enter: result = key::Esc; return true;
            case '+': Step(true); break;
            case '-': Step(false); break;
            case 'O':
            case 'o': Options(); break;
            case key::Tab: Sideways(key::Tab); break;
            default: break;
        }
        return false;
    }
    switch (key) {
        case key::F10: result = key::F10; return true;
        case key::Up: ScrollUp(1); break;
        case key::PgUp:
        case key::CtrlUp: ScrollUp(kPageLines); break;
        case key::Down: ScrollDown(1); break;
        case key::PgDn:
        case key::CtrlDown: ScrollDown(kPageLines); break;
        // The count merely has to be large; ScrollDown stops at the last line. End keeps the
        // horizontal offset, while Home resets it.
        case key::End: ScrollDown(10000); break;
        case key::Home:
            col_ = 0;
            top_ = 0;
            DrawLines();
            ScrollBars();
            break;
        case key::Left:
        case key::ShiftTab:
        case key::CtrlLeft:
        case key::Right:
        case key::CtrlRight: Sideways(key); break;
        case key::Ins: SetTag(kTagged); break;
        case key::Del: SetTag(kUntagged); break;
        case key::F8:
            // An empty tag table blocks output as well as tagging.
            if (RecTag.empty()) {
                ShowErrorMessage(msg::NoMemoryForTags, 0);
                break;
            }
            Output(1, rec_->bytes);
            if (Mouse) {
                M_WAITREL();
                M_CURSHO(1);
            }
            break;
        case key::F1:
        case key::AltS:
            if (Mouse) M_CURSHO(0);
            if (key == key::F1) HelpScreens(6, 0);
            else ExchangeMainWindow();
            OpenTheMouse();
            break;
        default: break;
    }
    return false;
}

bool FullDisplay::PollMouse(int& extent, int& key) {
    int line = 0, elem = 0;
    if (const auto done = PollLeftOrEsc(buttons_, pacing_, line, elem, extent, key)) return *done;
    ShowMemory& mem = ShowRunMemory();
    mem.full_line = line;
    mem.full_elem = elem;
    if (line > 20) {
        return LegendKey(kFullAreas, line, elem, extent, key);
    }
    bool have = false;
    if (elem == 79 && line >= kTop && line <= kBottom && last_ > kPageLines) {
        extent = 1;
        if (line == kTop) key = key::Up;
        else if (line == kBottom) key = key::Down;
        else if (line < vthumb_) key = key::PgUp;
        else if (line > vthumb_) key = key::PgDn;
        // On the thumb itself no key is set, so the click counts for nothing unless the thumb
        // stands on an end row, where the arrow's key applies.
        have = line != vthumb_ || line == kTop || line == kBottom;
    }
    if (line >= kTop) {
        pacing_.step(line, elem, 20);
        plat::delay_ms(pacing_.wait_ms());
    }
    return have;
}

int FullDisplay::Run() {
    // Set before the first Layout, which draws with it.
    hl_attr_ = dk::Options().hilite != 0 ? Attr(Role::TermHighlight) : Attr(Role::ListText);
    DrawFrame();
    Layout(true);
    OpenTheMouse();
    pacing_.reset();
    for (;;) {
        int extent = 0, key = 0;
        // The keyboard goes first; the mouse is asked just when no key was waiting.
        bool have = KEY_READ(extent, key);
        if (!have && Mouse) have = PollMouse(extent, key);
        int result = 0;
        if (have && Handle(extent, key, result)) {
            if (Mouse) {
                M_CURSHO(0);
                M_RESET();
            }
            return result;
        }
    }
}

}  // namespace

// Returns key::Esc or key::F10. Highlighting can change the bytes of the record passed in, and
// after steps CurRec tells which hit was shown last.
int FullRecordDisplay(RecordCopy& record) {
    FullDisplay display(record);
    return display.Run();
}

}  // namespace dk
