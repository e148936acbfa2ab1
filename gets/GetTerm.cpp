#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>

#include "colours.h"
#include "gets/gets.h"
#include "gets/gets_internal.h"
#include "query/termwindow.h"
#include "help/help.h"
#include "messages.h"
#include "platform/cp437.h"
#include "querypanel.h"
#include "utils/utils.h"
#include "words/words.h"

namespace dk {

namespace {

constexpr int kFirstRow = 7;   // rows 7..19 hold the page (tpp = 13)
constexpr int kLastRow = 19;
constexpr int kTermCol = 36;
constexpr int kBarCol = 79;
constexpr int kField1 = 36;
constexpr int kField2 = 59;    // kField1 + col_offset (23)
constexpr int kFieldWidth = 19;
constexpr int kLineWidth = 42;
const std::string kBlankField(kFieldWidth, ' ');

enum class Result { Continue, Accepted, Cancelled };

std::string EntryTerm(const LV2Struct& e) { return std::string(TermText(e.Term, sizeof e.Term)); }

class TermBrowser {
public:
    TermBrowser(int querynum, int ndx, const std::string& search_term, int opnum)
        : querynum_(querynum), ndx_(ndx), search_term_(search_term), opnum_(opnum),
          ix_(Index[static_cast<size_t>(ndx)]) {}
    int Run();

private:
    void DrawFrame() const;
    bool OpenWindow();
    void DrawPage(int32_t first) const;
    void Reposition(const std::string& text);
    void PositionTyped();
    void GoLast();
    bool UpStep();
    bool DownStep();
    void Movement(int key);
    void DiscardTyped();
    void PlaceCursor() const { CUR_SET(0, 5, textcol_ + curcol_); }
    void ScrollBar() {
        SHOWSBAR(0, kFirstRow, kLastRow, kBarCol, Attr(Role::Frame), Attr(Role::ListMarker),
                 TW.tot_terms, TW.cur_term, row_ - kFirstRow, thumb_);
    }
    void TypeChar(int key);
    void TypeCharacter(char32_t ch);
    void ShowTyped(int old_cells) const;
    std::string TypedTerm() const;
    void Backspace();
    bool Utf8() const { return DbTextBytes() == plat::TextForm::Utf8; }
    void ClearForPairKey() const;
    void StartPair(int kind);
    void ChooseRelational(bool at_or_below);
    void BackToFirst();
    Result Accept();
    Result AcceptRun();
    bool Fill(const LV2Struct& x);
    int Cancel();
    int Fail();
    void Passed(int key);
    Result Handle(int extent, int key);
    bool PollMouse(int& extent, int& key);
    void ClickTerm(int line, bool same, int& extent, int& key, bool& have);
    void Check(Step s) { if (s == Step::Failed) failed_ = true; }
    bool Moved(Step s) {
        Check(s);
        return s == Step::Moved;
    }

    const int querynum_, ndx_;
    // A reference, so the caller's string must live until Run returns.
    const std::string& search_term_;
    const int opnum_;
    const IndexData& ix_;

    std::string term_;       // typed text, in term form
    std::string typed_;      // UTF-8 database: the typed characters as typed (term_ folds them)
    std::optional<words::RunPairTerms> run_;  // term_ is a Han or kana word the index holds as pairs
    int curcol_ = 0;         // cells of typed text
    int textcol_ = kField1;
    int range_ = 0;          // 1 range, 2 adjacency pair: the second term is being chosen
    bool less_ = false, more_ = false;
    LV2Struct pending_{};    // the first term of a pair
    int row_ = kFirstRow;
    int thumb_ = kFirstRow;
    bool failed_ = false;

    ButtonTracker buttons_;
    RepeatPacing pacing_;
    uint32_t timer_ = 0;
};

void TermBrowser::DrawFrame() const {
    SHOWBOX(0, 4, 34, 20, 79, Attr(Role::Frame), 2, 2);
    SHOWLINH(0, 6, 35, 78, Attr(Role::Frame), 2, 0, 0);
    SHOWCHAR(0, 6, 35, Attr(Role::Frame), 17);
    SHOWSTR(0, 6, 36, Attr(Role::Frame), " SEARCH TERMS ");
    SHOWCHAR(0, 6, 50, Attr(Role::Frame), 16);
    SHOWCHAR(0, 6, 64, Attr(Role::Frame), 17);
    SHOWSTR(0, 6, 65, Attr(Role::Frame), " OCCURRENCES ");
    SHOWCHAR(0, 6, 78, Attr(Role::Frame), 16);
}

// Reads the directory and the first blocks and shows the first page, term 0 current.
bool TermBrowser::OpenWindow() {
    W_CLEAR(0, kFirstRow, kTermCol, kLastRow, 78, Attr(Role::ListText));
    if (!OpenTermWindow(ndx_)) return false;
    row_ = kFirstRow;
    DrawPage(0);
    return true;
}

// Entries from `first` down to row 19 or the last entry held; the current one highlighted.
void TermBrowser::DrawPage(int32_t first) const {
    int r = kFirstRow;
    for (int32_t e = first; r <= kLastRow && e < TW.terms_in_mem; ++e, ++r)
        ShowTerm(e, r, kTermCol, e == TW.termnum ? Attr(Role::ListBar) : Attr(Role::ListText));
}

// The current term on row 7, unless it lies near the end of the index with fewer than a
// page of entries from it: then the page ends with the window's last entry.
void TermBrowser::Reposition(const std::string& text) {
    const Locate found = LocateTerm(text);
    if (found == Locate::Failed) {
        failed_ = true;
        return;
    }
    if (found == Locate::Beyond) {
        ShowErrorMessage(msg::BeyondRange, 0);
        DiscardTyped();
        GoLast();
        return;
    }
    W_CLEAR(0, kFirstRow, kTermCol, kLastRow, 78, Attr(Role::ListText));
    int32_t first = TW.termnum;
    if (TW.cur_term / TW.top >= TW.num_blocks - 2 && TW.termnum != 0 &&
        TW.terms_in_mem - TW.termnum < kLastRow - kFirstRow + 1)
        first = std::max(0, TW.terms_in_mem - (kLastRow - kFirstRow + 1));
    row_ = kFirstRow + static_cast<int>(TW.termnum - first);
    DrawPage(first);
}

// Positions on the typed text. A typed Han or kana word longer than a pair is not a term:
// the index holds such text as characters and pairs, so the browser goes to its first pair,
// and Enter takes the word as a typed query does (AcceptRun).
void TermBrowser::PositionTyped() {
    run_ = words::RunPairs(DbWords, term_, kMaxAdjDistance);
    Reposition(run_ ? run_->first : term_);
}

void TermBrowser::GoLast() {
    W_CLEAR(0, kFirstRow, kTermCol, kLastRow, 76, Attr(Role::ListText));
    if (!GoToLastTerm()) {
        failed_ = true;
        return;
    }
    const int32_t shown = std::min(TW.terms_in_mem, kLastRow - kFirstRow + 1);
    DrawPage(TW.terms_in_mem - shown);
    row_ = kFirstRow + static_cast<int>(shown) - 1;
}

bool TermBrowser::UpStep() {
    const Step s = StepTermUp();
    Check(s);
    if (s != Step::Moved) return false;
    L_ATTRIB(0, row_, kTermCol, kLineWidth, Attr(Role::ListText));
    if (row_ > kFirstRow) --row_;
    else W_SCROLL(0, kFirstRow, kTermCol, kLastRow, 77, Attr(Role::ListText), -1);
    ShowTerm(TW.termnum, row_, kTermCol, Attr(Role::ListBar));
    return true;
}

bool TermBrowser::DownStep() {
    const Step s = StepTermDown();
    Check(s);
    if (s != Step::Moved) return false;
    L_ATTRIB(0, row_, kTermCol, kLineWidth, Attr(Role::ListText));
    if (row_ < kLastRow) ++row_;
    else W_SCROLL(0, kFirstRow, kTermCol, kLastRow, 77, Attr(Role::ListText), 1);
    ShowTerm(TW.termnum, row_, kTermCol, Attr(Role::ListBar));
    return true;
}

void TermBrowser::DiscardTyped() {
    SHOWSTR(0, 5, textcol_, Attr(Role::ListText), kBlankField);
    term_.clear();
    typed_.clear();
    run_.reset();
    curcol_ = 0;
}

// Up, Down, PgUp, PgDn (and the Ctrl forms), Home, End. Moving to the page's top or bottom
// row stays inside the window and reads nothing.
void TermBrowser::Movement(int key) {
    DiscardTyped();
    switch (key) {
        case key::Up: UpStep(); break;
        case key::Down: DownStep(); break;
        case key::PgUp:
        case key::CtrlUp:
            if (row_ != kFirstRow) {
                L_ATTRIB(0, row_, kTermCol, kLineWidth, Attr(Role::ListText));
                while (row_ > kFirstRow && Moved(StepTermUp())) --row_;
                ShowTerm(TW.termnum, row_, kTermCol, Attr(Role::ListBar));
            } else {
                for (int i = 0; i < 12 && !failed_ && UpStep(); ++i) {}
            }
            break;
        case key::PgDn:
        case key::CtrlDown:
            if (row_ != kLastRow) {
                L_ATTRIB(0, row_, kTermCol, kLineWidth, Attr(Role::ListText));
                while (row_ < kLastRow && Moved(StepTermDown())) ++row_;
                ShowTerm(TW.termnum, row_, kTermCol, Attr(Role::ListBar));
            } else {
                for (int i = 0; i < 12 && !failed_ && DownStep(); ++i) {}
            }
            break;
        case key::Home:
            if (!OpenWindow()) failed_ = true;
            break;
        case key::End: GoLast(); break;
        default: break;
    }
}

void TermBrowser::TypeChar(int key) {
    if (Utf8()) {
        // A key byte above ASCII is the code page 437 character the keyboard gave.
        TypeCharacter(key < 0x80 ? static_cast<char32_t>(key) : plat::cp437_to_unicode(static_cast<uint8_t>(key)));
        return;
    }
    if (curcol_ >= kFieldWidth) return;
    if (ix_.Type == '1' && !(std::isdigit(key) || key == '.')) {
        ShowErrorMessage(msg::InvalidEntry, 0);
        return;
    }
    term_.resize(static_cast<size_t>(curcol_));
    const char typed = static_cast<char>(key);
    term_ += words::FoldTerm(DbWords, std::string_view(&typed, 1));
    SHOWCHAR(0, 5, textcol_ + curcol_, Attr(Role::EntryField), key);
    ++curcol_;
    Reposition(term_);
}

// A character typed on a UTF-8 database: kept as typed (the field counts cells, a
// combining mark joins the character before it), the whole typed text folded anew by the
// word rule, so that typing a word without its accents finds the accented term.
void TermBrowser::TypeCharacter(char32_t ch) {
    if (ix_.Type == '1' && !(ch < 0x80 && (std::isdigit(static_cast<int>(ch)) || ch == '.'))) {
        ShowErrorMessage(msg::InvalidEntry, 0);
        return;
    }
    std::string next = typed_;
    plat::append_utf8(next, ch);
    if (plat::display_width(next, plat::TextForm::Utf8) > kFieldWidth) return;
    typed_ = std::move(next);
    const int old = curcol_;
    curcol_ = plat::display_width(typed_, plat::TextForm::Utf8);
    ShowTyped(old);
    term_ = TypedTerm();
    PositionTyped();
}

// The term form of the typed UTF-8 text, cut as the index cuts a long word's term (a
// folded character may take up to four bytes).
std::string TermBrowser::TypedTerm() const {
    const std::string folded = words::FoldTerm(DbWords, typed_);
    return std::string(words::CutTerm(DbWords, folded, words::kTermBytes));
}

// The typed UTF-8 text in the entry field; cells it no longer covers (up to old_cells)
// are blanked.
void TermBrowser::ShowTyped(int old_cells) const {
    const int cells = plat::display_width(typed_, plat::TextForm::Utf8);
    if (old_cells > cells)
        W_CLEAR(0, 5, textcol_ + cells, 5, textcol_ + old_cells - 1, Attr(Role::ListText));
    SHOWSTRI(0, 5, textcol_, Attr(Role::EntryField), typed_, kFieldWidth, plat::TextForm::Utf8);
}

void TermBrowser::Backspace() {
    if (Utf8() && curcol_ > 0) {
        const int clusters = plat::cluster_count(typed_, plat::TextForm::Utf8);
        typed_.resize(plat::cluster_offset(typed_, plat::TextForm::Utf8, std::max(0, clusters - 1)));
        const int old = curcol_;
        curcol_ = plat::display_width(typed_, plat::TextForm::Utf8);
        ShowTyped(old);
        term_ = TypedTerm();
        PositionTyped();
    } else if (curcol_ > 0) {
        --curcol_;
        term_.resize(static_cast<size_t>(curcol_));
        SHOWCHAR(0, 5, textcol_ + curcol_, Attr(Role::ListText), ' ');
        Reposition(term_);
    } else if (less_ || more_) {
        less_ = more_ = false;
        SHOWCHAR(0, 5, 35, Attr(Role::ListText), ' ');
        ShowGetTermMenu();
    }
}

// The first pair or relational key takes the legend away and shortens the heading to
// "ENTER SEARCH TERM".
void TermBrowser::ClearForPairKey() const {
    W_CLEAR(0, 21, 34, 23, 79, Attr(Role::LegendText));
    W_CLEAR(0, 3, 53, 3, 77, Attr(Role::ListText));
}

void TermBrowser::StartPair(int kind) {
    ClearForPairKey();
    range_ = kind;
    pending_ = LV2Info[static_cast<size_t>(TW.termnum)];
    W_CLEAR(0, 5, kField1, 5, kField1 + kFieldWidth - 1, Attr(Role::EntryField));
    const std::string text = EntryTerm(pending_);
    const std::string shown = ix_.Type == '3' ? text : text.size() > 3 ? text.substr(3) : "";
    SHOWSTRI(0, 5, kField1, Attr(Role::EntryField), shown, kFieldWidth, DbTextBytes());
    SHOWSTR(0, 5, 55, Attr(Role::ListText), kind == 1 ? ToStr : AdjStr);
    term_.clear();
    typed_.clear();
    run_.reset();
    curcol_ = 0;
    textcol_ = kField2;
    W_CLEAR(0, 5, kField2, 5, kField2 + kFieldWidth - 1, Attr(Role::EntryField));
}

void TermBrowser::ChooseRelational(bool at_or_below) {
    ClearForPairKey();
    less_ = at_or_below;
    more_ = !at_or_below;
    W_CLEAR(0, 5, kField1, 5, kField1 + kFieldWidth - 1, Attr(Role::EntryField));
    SHOWCHAR(0, 5, 35, Attr(Role::ListMarker), at_or_below ? 243 : 242);
    term_.clear();
    typed_.clear();
    run_.reset();
    curcol_ = 0;
}

// Esc while the second term is chosen: the first term's text becomes the typed text, the
// cursor after its first word.
void TermBrowser::BackToFirst() {
    range_ = 0;
    ShowGetTermMenu();
    SHOWSTR(0, 5, kField2, Attr(Role::ListText), kBlankField);
    textcol_ = kField1;
    SHOWSTR(0, 5, 55, Attr(Role::ListText), "    ");
    term_ = EntryTerm(pending_);
    run_.reset();
    const size_t blank = term_.find(' ');
    curcol_ = static_cast<int>(blank == std::string::npos ? term_.size() : blank);
    if (Utf8()) {
        typed_ = term_.substr(0, static_cast<size_t>(curcol_));
        curcol_ = plat::display_width(typed_, plat::TextForm::Utf8);
    }
    if (curcol_ < kFieldWidth)
        L_ATTRIB(0, 5, kField1 + curcol_, kFieldWidth - curcol_, Attr(Role::ListText));
    Reposition(term_);
}

// Fills the slot with the kind of set chosen: at or above, at or below, single term,
// range or adjacency pair.
bool TermBrowser::Fill(const LV2Struct& x) {
    const SetKind kind = more_ ? SetKind::AtOrAbove
                         : less_ ? SetKind::AtOrBelow
                         : range_ == 0 ? SetKind::Single
                         : range_ == 1 ? SetKind::Range
                                       : SetKind::Adjacency;
    SearchSetData s;
    // The set is built in a local and stored only on success, so a failure leaves the slot with
    // its former contents.
    if (!MakeSearchSet(kind, x, pending_, opnum_, AdjDist, s)) return false;
    SearchSet[static_cast<size_t>(querynum_)] = s;
    GetsMemory& mem = RunMemory();
    // Remembered so that the next browser opened on the same index without a term of its own
    // starts here.
    mem.last_term = EntryTerm(x);
    mem.last_indexnum = ndx_;
    return true;
}

Result TermBrowser::Accept() {
    if (run_ && range_ == 0 && !less_ && !more_ && words::TermCore(EntryTerm(LV2Info[static_cast<size_t>(TW.termnum)])) == run_->first)
        return AcceptRun();
    W_CLEAR(0, 3, 36, 3, 79, Attr(Role::Heading));
    W_CLEAR(0, 21, 34, 23, 79, Attr(Role::LegendText));
    const LV2Struct x = LV2Info[static_cast<size_t>(TW.termnum)];
    const std::string text = EntryTerm(x);
    std::string shown = ix_.Type == '1' ? (text.size() > 3 ? text.substr(3) : "") : text;
    if (Utf8()) {
        W_CLEAR(0, 5, textcol_, 5, textcol_ + kFieldWidth - 1, Attr(Role::EntryField));
        SHOWSTRI(0, 5, textcol_, Attr(Role::EntryField), shown, kFieldWidth, plat::TextForm::Utf8);
    } else {
        shown.resize(kFieldWidth, ' ');
        SHOWSTRI(0, 5, textcol_, Attr(Role::EntryField), shown, kFieldWidth);
    }
    if (Mouse) M_CURSHO(0);
    if (range_ == 2) {
        const int offered = search_term_.empty() ? 1 : SearchSet[static_cast<size_t>(querynum_)].AdjDist;
        AdjDist = static_cast<int16_t>(GetAdjDist(offered));
        if (Mouse) M_CURSHO(1);
        if (AdjDist == -1) {
            W_CLEAR(0, 10, 0, 20, 16, Attr(Role::WorkArea));
            ShowGetTermMenu();
            if (Mouse) buttons_.start();
            return Result::Continue;
        }
    }
    if (!Fill(x)) {
        failed_ = true;
        return Result::Continue;
    }
    CUR_TYPE(0, 0);
    return Result::Accepted;
}

// The typed Han or kana word, its first pair current: the set of the records where that pair
// stands the run's distance before its later pair, as a typed query makes it; a set that
// selects nothing when the later pair is no term (no record holds the word).
Result TermBrowser::AcceptRun() {
    const LV2Struct first = LV2Info[static_cast<size_t>(TW.termnum)];
    SearchSetData s;
    const Locate later = LocateTerm(run_->second);
    if (later == Locate::Failed) {
        failed_ = true;
        return Result::Continue;
    }
    const LV2Struct& second = LV2Info[static_cast<size_t>(TW.termnum)];
    if (later == Locate::Found && words::TermCore(EntryTerm(second)) == run_->second) {
        if (!MakeSearchSet(SetKind::Adjacency, second, first, opnum_, run_->distance, s)) {
            failed_ = true;
            return Result::Continue;
        }
    } else {
        MakeEmptySet(ndx_, term_, opnum_, s);
    }
    W_CLEAR(0, 3, 36, 3, 79, Attr(Role::Heading));
    W_CLEAR(0, 21, 34, 23, 79, Attr(Role::LegendText));
    W_CLEAR(0, 5, textcol_, 5, textcol_ + kFieldWidth - 1, Attr(Role::EntryField));
    SHOWSTRI(0, 5, textcol_, Attr(Role::EntryField), term_, kFieldWidth, plat::TextForm::Utf8);
    if (Mouse) M_CURSHO(0);
    SearchSet[static_cast<size_t>(querynum_)] = s;
    GetsMemory& mem = RunMemory();
    mem.last_term = EntryTerm(first);
    mem.last_indexnum = ndx_;
    CUR_TYPE(0, 0);
    return Result::Accepted;
}

int TermBrowser::Cancel() {
    if (Mouse) {
        M_CURSHO(0);
        M_RESET();
    }
    W_CLEAR(0, 3, 34, 20, 79, Attr(Role::WorkArea));
    W_CLEAR(0, 21, 34, 23, 79, Attr(Role::LegendText));
    CUR_TYPE(0, 0);
    return -1;
}

// A damaged or unreadable index file: said so, and back to the index list.
int TermBrowser::Fail() {
    ShowIndexError(" INDEX " + ix_.Name + ": " + TW.problem + " ");
    return Cancel();
}

void TermBrowser::Passed(int key) {
    if (key != key::F1 && key != key::AltS) return;
    if (Mouse) M_CURSHO(0);
    if (key == key::F1) HelpScreens(3, ix_.DataFieldNum + 1);
    else ExchangeMainWindow();
    if (Mouse) {
        M_WAITREL();
        const GetsMemory& mem = RunMemory();
        M_OPEN(3, mem.term_elem, mem.term_line);
        buttons_.start();
    }
}

Result TermBrowser::Handle(int extent, int key) {
    if (extent == 0) {
        switch (key) {
            case key::Backspace: Backspace(); break;
            case key::Enter: return Accept();
            case key::Esc:
                if (range_ != 0) BackToFirst();
                else return Result::Cancelled;
                break;
            case key::Tab:
                if (range_ == 0) StartPair(1);
                break;
            default:
                if (key >= key::Space) TypeChar(key);
                break;
        }
        return Result::Continue;
    }
    switch (key) {
        case key::AltEnter:
        case key::ShiftTab:
            if (range_ == 0) StartPair(2);
            break;
        case key::AltComma:
        case key::AltPeriod:
            if (range_ == 0) ChooseRelational(key == key::AltComma);
            break;
        case key::TypedUnicode:
            if (Utf8()) TypeCharacter(plat::typed_character());
            break;
        case key::Up: case key::Down: case key::PgUp: case key::CtrlUp:
        case key::PgDn: case key::CtrlDown: case key::Home: case key::End:
            Movement(key);
            break;
        default: Passed(key); break;
    }
    return Result::Continue;
}

// A click on a term row moves the current term there step by step (a row below the last
// term stops at it); a second click on the same cell within 1.5 s accepts.
void TermBrowser::ClickTerm(int line, bool same, int& extent, int& key, bool& have) {
    // Rows that can still be reached downwards. With row_ 10, 100 terms and cur_term 97, below is
    // min(9, 2) = 2, so a click on row 15 gives the target 12.
    const int below = static_cast<int>(std::min<int32_t>(kLastRow - row_, TW.tot_terms - 1 - TW.cur_term));
    const int target = line <= row_ ? line : row_ + std::min(line - row_, below);
    if (same && target == row_ && GET_TIME() - timer_ < kDoubleClick) {
        plat::delay_ms(static_cast<unsigned>(MouseDelay));
        extent = 0;
        key = key::Enter;
        have = true;
        return;
    }
    timer_ = GET_TIME();
    // Each loop also ends when a step is refused or fails, so it cannot run on without progress.
    while (row_ < target && !failed_ && DownStep()) {}
    while (row_ > target && !failed_ && UpStep()) {}
}

// One poll: with the left button down the dialog waits the repeat delay, then clicks the
// cell under the mouse (legend areas, scroll bar, terms); the right button is Esc.
bool TermBrowser::PollMouse(int& extent, int& key) {
    int line = 0, elem = 0, buttons = 0;
    bool esc = false;
    if (!buttons_.poll(line, elem, esc)) {
        pacing_.reset();
        if (!esc) return false;
        extent = 0;
        key = key::Esc;
        return true;
    }
    plat::delay_ms(pacing_.wait_ms());
    M_CELL(line, elem, buttons);
    const bool same = pacing_.step(line, elem, 10);
    GetsMemory& mem = RunMemory();
    mem.term_line = line;
    mem.term_elem = elem;

    bool have = false;
    const bool in_list = line >= kFirstRow && line <= kLastRow;
    if (line > 20) {
        have = AreaKey(line, elem, kTermListAreas, extent, key);
    } else if (in_list && elem == kBarCol) {
        extent = 1;
        have = SBAR_KEY(line, kFirstRow, kLastRow, thumb_, TW.tot_terms > kLastRow - kFirstRow + 1, key);
    } else if (in_list && elem >= kTermCol && elem <= 77) {
        ClickTerm(line, same, extent, key, have);
    }
    return have;
}

int TermBrowser::Run() {
    if (Mouse) {
        const GetsMemory& mem = RunMemory();
        M_OPEN(3, mem.term_elem, mem.term_line);
    }
    DrawFrame();
    ShowGetTermMenu();
    CUR_TYPE(0, 2);
    if (!OpenWindow()) return Fail();
    const GetsMemory& mem = RunMemory();
    if (!search_term_.empty()) Reposition(search_term_);
    else if (ndx_ == mem.last_indexnum) Reposition(mem.last_term);
    if (failed_) return Fail();
    ScrollBar();
    PlaceCursor();
    if (Mouse) buttons_.start();
    pacing_.reset();

    for (;;) {
        int extent = 0, key = 0;
        const int32_t before_term = TW.cur_term;
        const int before_row = row_;
        bool have = KEY_READ(extent, key);
        if (!have && Mouse) have = PollMouse(extent, key);
        PlaceCursor();
        if (have) {
            const Result r = Handle(extent, key);
            if (r == Result::Accepted) return opnum_;
            if (r == Result::Cancelled) return Cancel();
        }
        if (failed_) return Fail();
        if (TW.cur_term != before_term || row_ != before_row) ScrollBar();
        PlaceCursor();
    }
}

}  // namespace

int GetTerm(int querynum, int input_indexnum, const std::string& search_term, int opnum) {
    // kMaxSets itself is allowed, since the query editor builds a new set in that spare slot. The
    // index must be checked before the browser is constructed, because its constructor binds a
    // reference to that entry.
    if (querynum < 0 || querynum > kMaxSets || input_indexnum < 0 ||
        input_indexnum >= static_cast<int>(Index.size()))
        return -1;
    TermBrowser browser(querynum, input_indexnum, search_term, opnum);
    return browser.Run();
}

}  // namespace dk
