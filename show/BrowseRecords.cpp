// The browse list: the hits of the last search one line each, fifteen at a time.
#include <algorithm>
#include <new>
#include <string>

#include "colours.h"
#include "help/help.h"
#include "include/messages.h"
#include "messages.h"
#include "querypanel.h"
#include "out/out.h"
#include "platform/pckeys.h"
#include "show/show_internal.h"
#include "utils/utils.h"

namespace dk {

namespace {

constexpr int kBrowseCells = 78;  // the list's width between its frames
constexpr uint32_t kBrowseDoubleClick = 200;  // hundredths of a second
constexpr const char* kNoData = "--- NO DISPLAYABLE DATA FOR THIS BROWSE FORMAT ---";
// The literal is split after \xAE because a hex escape takes in every hex digit that follows, and
// D and A are hex digits.
constexpr const char* kDamagedMark = "\xAE""DAMAGED RECORD\xAF";  // «DAMAGED RECORD»

// Each entry holds first column, last column, row, extent and key: a click at row 22, column 40
// falls in 34 to 51 and acts as the extended key Ctrl-Ins. The format digits on row 23 are left to
// PollMouse.
constexpr ClickArea kBrowseAreas[] = {
    {0, 15, 21, 1, key::F1},     {0, 15, 22, 0, key::Enter},   {0, 15, 23, 0, key::Esc},
    {0, 15, 24, 1, key::AltS},   {17, 24, 22, 1, key::Up},     {17, 24, 23, 1, key::PgUp},
    {17, 24, 24, 1, key::Home},  {25, 32, 22, 1, key::Down},   {25, 32, 23, 1, key::PgDn},
    {25, 32, 24, 1, key::End},   {34, 51, 21, 1, key::Ins},    {34, 51, 22, 1, key::CtrlIns},
    {34, 51, 23, 1, key::Del},   {34, 51, 24, 1, key::CtrlDel}, {53, 66, 21, 1, key::F8},
    {53, 66, 22, 0, 'G'},
};

// Runs the list on the shared window of loaded records, where slot MinRec holds hit TopRec and
// slot MaxRec hit BtmRec. Keys and clicks both end up as an extent and a key for Handle, whose
// actions move CurRec, reload the window when they leave it, and redraw. The counter and scroll
// bar are only marked stale through status_, and Run repaints them before it reads the next input.
class BrowseList {
public:
    int Run();

private:
    // Valid while CurRec lies in the window: TopRec 31 and CurRec 33 give kRowT + 2.
    int Row() const { return kRowT + CurRec - TopRec; }
    bool HasTags() const { return !RecTag.empty(); }
    void OpenTheMouse();
    void DrawScreen();
    void DrawHeader();
    void DrawList();
    void DrawLine(int slot);
    void StatusUpdate();
    void MoveHighlight(int32_t to);
    void DownOneLine();
    void Handle(int extent, int key);
    void HandleExtended(int key);
    void HandleOrdinary(int key);
    void Tag(uint8_t symbol);
    void ChooseFormat(int digit);
    void GoToRecord();
    void OpenRecord();
    void Passed(int key);
    bool PollMouse(int& extent, int& key);
    bool ClickList(int line, int elem, int& extent, int& key);

    bool done_ = false;
    bool status_ = true;
    // Row where the scroll thumb was last drawn: StatusUpdate erases it there, and ClickList pages
    // up or down by comparing a click with it.
    int thumb_ = kRowT + 1;
    ButtonTracker buttons_;
    RepeatPacing pacing_;
    uint32_t click_time_ = 0;
    int click_line_ = -1, click_elem_ = -1;
};

// After the screen is drawn: a press that opened it is released before the list reads
// the mouse.
void BrowseList::OpenTheMouse() {
    if (!Mouse) return;
    M_WAITREL();
    const ShowMemory& mem = ShowRunMemory();
    M_OPEN(kRowT, mem.browse_elem, mem.browse_line);
    buttons_.start();
}

void BrowseList::DrawScreen() {
    W_CLEAR(0, 21, 0, 24, 79, Attr(Role::LegendText));
    ShowScrollMenu();
    SHOWSTR(0, 22, 8, Attr(Role::LegendText), "Display");
    SHOWSTR(0, 23, 8, Attr(Role::LegendText), "Search");
    SHOWSTRH(0, 21, 34, Attr(Role::LegendText), Attr(Role::LegendKey),
             "  \x05<INS>   Tag Rec \xB3 \x04<F8> Output");
    SHOWSTRH(0, 22, 34, Attr(Role::LegendText), Attr(Role::LegendKey),
             " \x06<^INS>   Tag All \xB3 \x03<G>  Goto Rec");
    SHOWSTRH(0, 23, 34, Attr(Role::LegendText), Attr(Role::LegendKey),
             "  \x05<DEL> UnTag Rec \xB3");
    SHOWSTRH(0, 24, 34, Attr(Role::LegendText), Attr(Role::LegendKey),
             " \x06<^DEL> UnTag All \xB3");
    if (NumFormats > 1) {
        std::string digits;
        for (int i = 1; i <= std::min<int>(NumFormats, kMaxFormats); ++i) digits += static_cast<char>('0' + i);
        SHOWSTR(0, 23, 54, Attr(Role::LegendKey), digits);
        SHOWSTR(0, 23, 60, Attr(Role::LegendKey), "Format");
        L_ATTRIB(0, 23, 54 + BFNum, 1, Attr(Role::LegendChoice));
    }
    ShowRecordBox();
    DrawHeader();
    DrawList();
}

void BrowseList::DrawHeader() {
    W_CLEAR(0, 4, 1, 4, 78, Attr(Role::BannerText));
    W_CLEAR(0, 5, 1, 19, 78, Attr(Role::ListText));
    const std::string& hdr = BFHdrs[static_cast<size_t>(BFNum)];
    // The first two characters of the heading are not shown; the size test also keeps substr
    // inside the string.
    if (hdr.size() > 2)
        SHOWSTRI(0, 4, 1, Attr(Role::BannerText), std::string_view(hdr).substr(2), kBrowseCells, DbTextBytes());
}

void BrowseList::DrawLine(int slot) {
    const int r = kRowT + slot - MinRec;
    const RecordCopy& copy = RecAddr[static_cast<size_t>(slot)];
    std::array<uint8_t, 80> line{};
    std::string text;
    const bool utf8 = DbTextBytes() == plat::TextForm::Utf8;
    // UTF-8 text goes into a string because its byte count can differ from its 78 cells; other
    // text is built into a fixed array of bytes.
    const bool something = utf8 ? BuildBrowseText(copy.bytes, BFNum, text) : BuildBrowseLine(copy.bytes, BFNum, line);
    if (something && utf8) {
        SHOWSTRI(0, r, 1, Attr(Role::ListText), text, kBrowseCells, plat::TextForm::Utf8);
    } else if (something) {
        WriteStringHilite(r, 1, 78, Attr(Role::ListText), Attr(Role::ListText), line);
    } else {
        const std::string_view msg(kNoData);
        WriteStringHilite(r, 1, 78, Attr(Role::ListText), Attr(Role::ListText),
                          {reinterpret_cast<const uint8_t*>(msg.data()), msg.size()});
    }
    // Written after the text because it covers part of it: 16 characters from column 62 reach
    // column 77, inside the list's last column 78. Either a short read or damage found in decoding
    // is enough.
    if (copy.short_read || fmt::DecodeRecord(copy.bytes, Fields.size()).damaged())
        SHOWSTR(0, r, 62, Attr(Role::ListMarker), kDamagedMark);
    if (TagOf(TopRec + slot - MinRec) == kTagged)
        SHOWCHAR(0, r, 0, Attr(Role::ListMarker), kTagged);
}

void BrowseList::DrawList() {
    // Redrawing both frame lines also wipes old tag marks in column 0 and the thumb in column 79,
    // so DrawLine need only paint tagged lines.
    SHOWLINV(0, 0, 4, 19, Attr(Role::Frame), 2, 0, 0);
    SHOWLINV(0, 79, 4, 19, Attr(Role::Frame), 2, 0, 0);
    W_CLEAR(0, 5, 1, 19, 78, Attr(Role::ListText));
    for (int s = MinRec; s <= MaxRec; ++s) DrawLine(s);
    if (MaxRec >= MinRec) L_ATTRIB(0, Row(), 1, 78, Attr(Role::ListBar));
    thumb_ = kRowT + 1;
    status_ = true;
}

void BrowseList::StatusUpdate() {
    SHOWSTR(0, 3, 51, Attr(Role::HitCount), "      ");
    ShowNumber(3, 51, Attr(Role::HitCount), CurRec);
    if (Hits > kWindowSlots) {
        SHOWCHAR(0, thumb_, 79, Attr(Role::Frame), 0xBA);
        // The first and last hits take the end rows; the others spread over the 13 rows between.
        // Hit 50 of 100 gives 50 * 13 / 100 = 6, so kRowT + 7. The product is 64-bit because hit
        // numbers above about 165 million would overflow 32 bits.
        thumb_ = CurRec == Hits ? kRowB
                 : CurRec == 1  ? kRowT
                                : kRowT + 1 + static_cast<int>(static_cast<int64_t>(CurRec) * 13 / Hits);
        if (BtmRec < Hits) SHOWCHAR(0, kRowB, 79, Attr(Role::ListMarker), 0x1F);
        else SHOWCHAR(0, kRowB, 79, Attr(Role::Frame), 0xBA);
        if (TopRec > 1) SHOWCHAR(0, kRowT, 79, Attr(Role::ListMarker), 0x1E);
        else SHOWCHAR(0, kRowT, 79, Attr(Role::Frame), 0xBA);
        // Drawn last, since the frame characters written to the end rows would otherwise cover a
        // thumb there.
        SHOWCHAR(0, thumb_, 79, Attr(Role::Frame), 0xDB);
    }
    if (Mouse) {
        const ShowMemory& mem = ShowRunMemory();
        M_CURSET(mem.browse_elem, mem.browse_line);
    }
    status_ = false;
}

// Moves the highlight within the window to hit `to`.
void BrowseList::MoveHighlight(int32_t to) {
    // Row() follows CurRec, so the old bar has to be cleared before CurRec changes.
    L_ATTRIB(0, Row(), 1, 78, Attr(Role::ListText));
    CurRec = to;
    L_ATTRIB(0, Row(), 1, 78, Attr(Role::ListBar));
    status_ = true;
}

void BrowseList::DownOneLine() {
    if (CurRec >= Hits) return;
    if (CurRec < BtmRec) {
        MoveHighlight(CurRec + 1);
    } else {
        FreeRecs();
        LoadNextRecs();
        CurRec = TopRec;
        DrawList();
    }
}

void BrowseList::Tag(uint8_t symbol) {
    if (!HasTags()) {
        ShowErrorMessage(msg::NoMemoryForTags, 0);
        return;
    }
    // The symbol is both the stored tag and the character drawn. The highlight then steps down, so
    // pressing Ins repeatedly tags a run of records.
    RecTag[static_cast<size_t>(CurRec)] = symbol;
    SHOWCHAR(0, Row(), 0, symbol == kTagged ? Attr(Role::ListMarker) : Attr(Role::Frame), symbol);
    DownOneLine();
}

void BrowseList::ChooseFormat(int digit) {
    const int f = digit - 1;
    // Digits count from 1 and BFNum from 0, so key 3 sets BFNum to 2. The loaded records stay;
    // only the heading and the lines are built again.
    if (NumFormats <= 1 || f == BFNum || f >= std::min<int>(NumFormats, kMaxFormats)) return;
    L_ATTRIB(0, 23, 54 + BFNum, 1, Attr(Role::LegendKey));
    BFNum = static_cast<int16_t>(f);
    L_ATTRIB(0, 23, 54 + BFNum, 1, Attr(Role::LegendChoice));
    DrawHeader();
    DrawList();
}

void BrowseList::GoToRecord() {
    std::string text;
    const int r = GET_LSTR(0, 2, 0, 0x47, "GO TO RECORD NUMBER:", text, 1, Hits, 10);
    W_CLEAR(0, 2, 0, 2, 40, 0x17);
    if (r != 1) return;
    const long long n = std::atoll(text.c_str());
    // atoll gives 0 for text without a number, which this range test turns away along with numbers
    // outside the hits.
    if (n < 1 || n > Hits) return;
    GoToHit(static_cast<int32_t>(n));
    DrawList();
}

void BrowseList::OpenRecord() {
    NumInMem = static_cast<int16_t>(CurRec - TopRec + MinRec);
    // An empty window has MaxRec below MinRec, so no slot passes this test and RecAddr is not
    // read.
    if (NumInMem < MinRec || NumInMem > MaxRec) return;
    if (Mouse) {
        M_CURSHO(0);
        M_RESET();
    }
    const int r = FullRecordDisplay(RecAddr[static_cast<size_t>(NumInMem)]);
    if (r == key::F10) {
        done_ = true;
        return;
    }
    DrawScreen();
    OpenTheMouse();
}

// F1, Alt-S; the mouse is set up again afterwards.
void BrowseList::Passed(int key) {
    if (Mouse) M_CURSHO(0);
    if (key == key::F1) HelpScreens(5, 0);
    else ExchangeMainWindow();
    OpenTheMouse();  // help and the query display reset the driver: limits and cursor again
}

void BrowseList::HandleExtended(int key) {
    switch (key) {
        case key::F10: done_ = true; break;
        case key::F1:
        case key::AltS: Passed(key); break;
        case key::F8:
            if (!HasTags()) {
                ShowErrorMessage(msg::NoMemoryForTags, 0);
                break;
            }
            // Clamped so that the index stays within the window's slots even when no record is
            // loaded.
            NumInMem = static_cast<int16_t>(std::clamp<int>(CurRec - TopRec + MinRec, 0, kWindowSlots - 1));
            Output(0, RecAddr[static_cast<size_t>(NumInMem)].bytes);
            if (Mouse) {
                M_WAITREL();
                M_CURSHO(1);
                buttons_.start();
            }
            for (int slot = MinRec; slot <= MaxRec; ++slot)
                if (TagOf(TopRec + slot - MinRec) == kTagged)
                    SHOWCHAR(0, kRowT + slot - MinRec, 0, Attr(Role::ListMarker), kTagged);
            break;
        case key::Home:
            W_CLEAR(0, 4, 1, 20, 78, Attr(Role::ListText));
            StartAtFirstHit();
            DrawScreen();
            break;
        case key::End:
            W_CLEAR(0, kRowT, 1, kRowB, 78, Attr(Role::ListText));
            GoToLastHit();
            DrawList();
            break;
        case key::Up:
            if (CurRec > 1) {
                if (CurRec == TopRec) {
                    FreeRecs();
                    LoadPrevRecs();
                }
                --CurRec;
                DrawList();
            }
            break;
        case key::PgUp:
        case key::CtrlUp:
            if (CurRec > 1) {
                // PgUp works in two steps: first to the window's top line, and only from there to
                // the previous window.
                if (CurRec != TopRec) {
                    MoveHighlight(TopRec);
                    break;
                }
                FreeRecs();
                LoadPrevRecs();
                CurRec = TopRec;
                DrawList();
            }
            break;
        case key::Down: DownOneLine(); break;
        case key::PgDn:
        case key::CtrlDown:
            if (CurRec < Hits) {
                // PgDn, unlike PgUp, leaves the window from any line; only in the final window
                // does it move the highlight, to the last hit.
                if (BtmRec == Hits) {
                    MoveHighlight(BtmRec);
                } else {
                    FreeRecs();
                    LoadNextRecs();
                    CurRec = TopRec;
                    DrawList();
                }
            }
            break;
        case key::Ins: Tag(kTagged); break;
        case key::Del: Tag(kUntagged); break;
        case key::CtrlIns:
        case key::CtrlDel:
            if (!HasTags()) ShowErrorMessage(msg::NoMemoryForTags, 0);
            else if (key == key::CtrlIns) TagRecords(Attr(Role::ListMarker), kTagged);
            else TagRecords(Attr(Role::Frame), kUntagged);
            break;
        default: break;
    }
}

void BrowseList::HandleOrdinary(int key) {
    if (key == key::Enter) OpenRecord();
    else if (key == key::Esc) done_ = true;
    else if (key >= '1' && key <= '5') ChooseFormat(key - '0');
    else if (key == 'G' || key == 'g') GoToRecord();
}

void BrowseList::Handle(int extent, int key) {
    // The extent has to be looked at first because PC key codes overlap: 71 is Home as an extended
    // key and G as an ordinary one.
    if (extent == 1) HandleExtended(key);
    else HandleOrdinary(key);
}

// A click in the list: the tag column toggles the line's tag, the scroll bar pages, a
// line becomes current (a second click on it within 2 s opens it).
bool BrowseList::ClickList(int line, int elem, int& extent, int& key) {
    // With TopRec 31, line kRowT + 2 means hit 33. The last window may be short, so a click below
    // BtmRec is on no record.
    const int32_t hit = TopRec + (line - kRowT);
    const bool on_record = line >= kRowT && line <= kRowB && hit <= BtmRec && MaxRec >= MinRec;
    if (elem == 0) {
        if (!on_record) return false;
        if (!HasTags()) {
            ShowErrorMessage(msg::NoMemoryForTags, 0);
            done_ = true;
            return false;
        }
        uint8_t& tag = RecTag[static_cast<size_t>(hit)];
        tag = tag == kTagged ? kUntagged : kTagged;
        SHOWCHAR(0, line, 0, tag == kTagged ? Attr(Role::ListMarker) : Attr(Role::Frame), tag);
        return false;
    }
    if (elem == 79) {
        if (line < kRowT || line > kRowB || Hits <= kWindowSlots) return false;
        extent = 1;
        // The end rows step one line and are tested first, even when the thumb is on them; a click
        // on the thumb elsewhere does nothing.
        if (line == kRowT) key = key::Up;
        else if (line == kRowB) key = key::Down;
        else if (line < thumb_) key = key::PgUp;
        else if (line > thumb_) key = key::PgDn;
        else return false;
        return true;
    }
    if (!on_record) return false;
    // The second click must be in the same column too. Clearing click_line_ afterwards makes a
    // third click start a new pair.
    if (line == click_line_ && elem == click_elem_ && GET_TIME() - click_time_ < kBrowseDoubleClick) {
        extent = 0;
        key = key::Enter;
        click_line_ = -1;
        return true;
    }
    click_time_ = GET_TIME();
    click_line_ = line;
    click_elem_ = elem;
    if (hit != CurRec) MoveHighlight(hit);
    return false;
}

bool BrowseList::PollMouse(int& extent, int& key) {
    int line = 0, elem = 0;
    // A value means the poll is settled and is returned as it stands; without one, line and elem
    // hold a press still to be placed.
    if (const auto done = PollLeftOrEsc(buttons_, pacing_, line, elem, extent, key)) return *done;
    ShowMemory& mem = ShowRunMemory();
    mem.browse_line = line;
    mem.browse_elem = elem;
    if (line > 20) {
        if (line == 23 && elem >= 53 && elem <= 66) {
            extent = 0;
            // Turns the column into the digit's character code: column 54 gives 49, '1', and
            // column 58 gives '5'. Columns 53 and 59 to 66 give codes that HandleOrdinary ignores.
            key = elem - 5;
            plat::delay_ms(static_cast<unsigned>(MouseDelay));
            return true;
        }
        return LegendKey(kBrowseAreas, line, elem, extent, key);
    }
    const bool have = line < 20 && ClickList(line, elem, extent, key);
    pacing_.step(line, elem, 20);
    plat::delay_ms(pacing_.wait_ms());
    return have;
}

int BrowseList::Run() {
    CloseHitFile();
    // Tags already present are kept. Otherwise one entry per hit is made, plus entry 0 because
    // hits count from 1; if memory runs out the list still works without tags.
    if (RecTag.empty()) {
        try {
            RecTag.assign(static_cast<size_t>(Hits) + 1, kUntagged);
        } catch (const std::bad_alloc&) {
            RecTag.clear();
            ShowErrorMessage(msg::NoMemoryForTags, 0);
        }
    }
    StartAtFirstHit();
    DrawScreen();
    OpenTheMouse();
    pacing_.reset();
    while (!done_) {
        if (status_) StatusUpdate();
        int extent = 0, key = 0;
        bool have = KEY_READ(extent, key);
        if (!have && Mouse) have = PollMouse(extent, key);
        if (have) Handle(extent, key);
    }
    FreeRecs();
    CloseHitFile();
    if (Mouse) {
        M_CURSHO(0);
        M_RESET();
        M_WAITREL();
    }
    // Esc is returned even when F10 ended the list.
    return key::Esc;
}

}  // namespace

int BrowseRecords() {
    BrowseList list;
    return list.Run();
}

}  // namespace dk
