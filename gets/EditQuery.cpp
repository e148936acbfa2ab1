/*
 * Lets the user change the list of search sets on screen: enter the highlighted one again, delete
 * it, or put a new one above it. Each turn of the loop asks the keyboard first, then the mouse,
 * and both give the same extent and key pair, so one chain of tests serves them. The changes go
 * straight into the shared SearchSet and NumSets. GetSearchSet takes over the screen, so Draw
 * follows each call of it.
 */
#include <string>

#include "colours.h"
#include "gets/gets.h"
#include "gets/gets_internal.h"
#include "help/help.h"
#include "messages.h"
#include "querypanel.h"
#include "utils/utils.h"

namespace dk {

namespace {

// Set i stands on row 5 + i, so Slot() gives 3 for row 8.
constexpr int kFirstSetRow = 5;

// Click areas of the editor's legend.
constexpr ClickArea kEditAreas[] = {
    {0, 15, 21, 1, key::F1},   {35, 41, 22, 0, key::Enter}, {0, 15, 23, 0, key::Esc},
    {35, 39, 23, 1, key::Ins}, {35, 39, 24, 1, key::Del},
};

class QueryEditor {
public:
    void Run();

private:
    int Slot() const { return row_ - kFirstSetRow; }
    void Draw();
    void DrawLegend() const;
    void Highlight(int new_row);
    void Reenter();
    void Insert();
    bool Delete();
    bool PollMouse(int& extent, int& key);
    void Leave() const;

    int row_ = kFirstSetRow;
    ButtonTracker buttons_;
    int prev_line_ = -1, prev_elem_ = -1;
    uint32_t timer_ = 0;
};

void QueryEditor::DrawLegend() const {
    const std::string bar = "\xB3";
    const std::string sixteen(16, ' ');
    SHOWSTRH(0, 21, 0, Attr(Role::BannerText), Attr(Role::BannerKey),
             "\x05<F1> " "   Help    " + bar + "   SCROLL KEYS  " + bar + "      SEARCH SET EDITING ");
    // The text must keep step with kEditAreas: the control byte before a key takes no cell, so
    // <ENTER> starts at column 16 + 1 + 16 + 1 + 1 = 35 and ends at 41, the span that answers a
    // click.
    SHOWSTRH(0, 22, 0, Attr(Role::BannerText), Attr(Role::BannerKey),
             sixteen + bar + "   \x01\x18       \x01\x19    " + bar + " \x07<ENTER>  Edit hilighted Set");
    SHOWSTRH(0, 23, 0, Attr(Role::BannerText), Attr(Role::BannerKey),
             "\x05<Esc> Exit Edit " + bar + sixteen + bar + " \x05<INS>    Insert above hilighted Set");
    SHOWSTRH(0, 24, 0, Attr(Role::BannerText), Attr(Role::BannerKey),
             sixteen + bar + sixteen + bar + " \x05<DEL>    Delete hilighted Set");
}

void QueryEditor::Draw() {
    CUR_TYPE(0, 0);
    W_CLEAR(0, 3, 0, 20, 79, Attr(Role::WorkArea));
    W_CLEAR(0, 21, 0, 24, 79, Attr(Role::EditLegend));
    DrawLegend();
    ShowMainBox(0);
    // The first set has none before it to combine with, but Insert or Delete can bring one here
    // that was built with a logic choice.
    SearchSet[0].Logic = 0;
    for (int i = 0; i < NumSets; ++i) ShowSearchSet(0, i, Attr(Role::ListText));
    ShowSearchSet(0, Slot(), Attr(Role::ListBar));
    if (Mouse) {
        const GetsMemory& mem = RunMemory();
        M_OPEN(5, mem.edit_elem, mem.edit_line);
        buttons_.start();
    }
}

void QueryEditor::Highlight(int new_row) {
    ShowSearchSet(0, Slot(), Attr(Role::ListText));
    row_ = new_row;
    ShowSearchSet(0, Slot(), Attr(Role::ListBar));
}

// The set's index is found by name among all indexes but the last; otherwise the last.
void QueryEditor::Reenter() {
    const SearchSetData& s = SearchSet[static_cast<size_t>(Slot())];
    int ndx = NumIndexes - 1;
    for (int i = 0; i < NumIndexes - 1; ++i) {
        if (Index[static_cast<size_t>(i)].Name == s.IndexName) {
            ndx = i;
            break;
        }
    }
    W_CLEAR(0, 3, 0, 20, 79, Attr(Role::ListText));
    // A copy, since accepting a term overwrites this slot while the dialogs hold the text by
    // reference. The result is not needed: the slot is written only on acceptance, and Draw is due
    // either way.
    const std::string term = s.Term1;
    GetSearchSet(Slot(), ndx, term, s.Logic);
    Draw();
}

// A new set is built in the spare slot 14, then placed above the highlighted one.
void QueryEditor::Insert() {
    if (NumSets >= kMaxSets) {
        ShowErrorMessage(msg::TooManySets, 0);
        return;
    }
    if (GetSearchSet(kMaxSets, -1, "", -1) != -1) {
        // Copied from the end down, so that no set is overwritten before it has moved: with 3 sets
        // and slot 1 highlighted, 2 goes to 3 and 1 to 2, then the new set to 1. The limit above
        // keeps the highest slot written at 13, clear of the spare.
        for (int i = NumSets; i > Slot(); --i)
            SearchSet[static_cast<size_t>(i)] = SearchSet[static_cast<size_t>(i - 1)];
        ++NumSets;
        SearchSet[static_cast<size_t>(Slot())] = SearchSet[kMaxSets];
    }
    Draw();
}

// False when no set is left.
bool QueryEditor::Delete() {
    // Lowered first, so that the loop ends at the new last slot: with slot 1 of 3 deleted, NumSets
    // is 2 and just slot 2 moves, to 1.
    --NumSets;
    for (int i = Slot(); i < NumSets; ++i)
        SearchSet[static_cast<size_t>(i)] = SearchSet[static_cast<size_t>(i + 1)];
    if (Slot() == NumSets && row_ > kFirstSetRow) --row_;
    if (NumSets == 0) return false;
    Draw();
    return true;
}

// The editor acts once per press of the left button: a press on the legend gives its
// key, a press on a set row highlights that set, a second press on the same cell within
// 1.5 s re-enters it. The right button is Esc.
bool QueryEditor::PollMouse(int& extent, int& key) {
    // Read before poll() to tell of the poll before; a button still held is then no new press.
    const bool was_down = (buttons_.prev & 1) != 0;
    int line = 0, elem = 0;
    bool esc = false;
    const bool left = buttons_.poll(line, elem, esc);
    if (esc) {
        extent = 0;
        key = key::Esc;
        return true;
    }
    if (!left || was_down) return false;
    const bool same = line == prev_line_ && elem == prev_elem_;
    prev_line_ = line;
    prev_elem_ = elem;
    GetsMemory& mem = RunMemory();
    mem.edit_line = line;
    mem.edit_elem = elem;
    if (line > 20) {
        for (const ClickArea& a : kEditAreas) {
            if (line == a.y && elem >= a.x1 && elem <= a.x2) {
                extent = a.ext;
                key = a.key;
                return true;
            }
        }
        return false;
    }
    if (line >= kFirstSetRow && line < kFirstSetRow + NumSets) {
        // The row is tested too, because keys may have moved the bar since the first press on this
        // cell.
        if (same && line == row_ && GET_TIME() - timer_ < kDoubleClick) {
            plat::delay_ms(static_cast<unsigned>(MouseDelay));
            extent = 0;
            key = key::Enter;
            return true;
        }
        timer_ = GET_TIME();
        if (line != row_) Highlight(line);
    }
    return false;
}

void QueryEditor::Leave() const {
    if (Mouse) {
        M_CURSHO(0);
        M_RESET();
    }
}

void QueryEditor::Run() {
    // Draw highlights a set whatever the count, so an empty list must stop here.
    if (NumSets <= 0) return;
    Draw();
    for (;;) {
        int extent = 0, key = 0;
        bool have = KEY_READ(extent, key);
        if (!have && Mouse) have = PollMouse(extent, key);
        if (!have) continue;
        if (extent == 0 && key == key::Enter) {
            Reenter();
        } else if (extent == 0 && key == key::Esc) {
            W_CLEAR(0, 3, 0, 20, 79, Attr(Role::WorkArea));
            break;
        } else if (extent == 1) {
            if (key == key::Ins) {
                Insert();
            } else if (key == key::Del) {
                if (!Delete()) break;
            } else if (key == key::Up) {
                if (row_ > kFirstSetRow) Highlight(row_ - 1);
            } else if (key == key::Down) {
                if (Slot() < NumSets - 1) Highlight(row_ + 1);
            } else if (key == key::F1) {
                if (Mouse) M_CURSHO(0);
                HelpScreens(8, -1);
                if (Mouse) {
                    M_WAITREL();
                    M_CURSHO(1);
                    buttons_.start();
                }
            }
        }
    }
    Leave();
}

}  // namespace

void EditQuery() {
    QueryEditor editor;
    editor.Run();
}

}  // namespace dk
