// The main screen and the main menu loop, until Quit.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "colours.h"
#include "dbtext.h"
#include "gets/gets.h"
#include "help/help.h"
#include "include/messages.h"
#include "main/main.h"
#include "query/setfile.h"
#include "show/show.h"
#include "srch/srch.h"
#include "utils/utils.h"

namespace dk {

namespace {

// One label of the menu: its first column on row 22, the label itself and the explanation shown on
// row 23. The \001 in the texts marks the letter after it as the hot letter and takes no screen
// column of its own.
struct mainmenudata {
    int col;
    const char* opt;
    const char* msg;
};

// The order must stay that of Option and of the letter pairs in optltrs, since opt indexes all
// three. The labels adjoin without gaps: " Add " fills columns 1 to 5 and Search begins at 6, so a
// longer label means moving every col after it.
constexpr std::array<mainmenudata, 7> menu{{
    {1, " \001Add ", " \001Add a set to the current query "},
    {6, " \001Search ", " \001Search for specified records "},
    {14, " \001Display ", " \001Display the current hits "},
    {23, " \001Clear ", " \001Clear the query and begin again "},
    {30, " \001Edit ", " \001Edit the existing query "},
    {36, " Set\001File ", " Save/Load a search set \001File "},
    {45, " \001Quit ", " \001Quit DELVEKIT and return to DOS "},
}};
// Two letters per option, so the index halved is the option: 'd' is at 5, and 5 / 2 = 2 is
// Display.
constexpr const char* optltrs = "AaSsDdCcEeFfQq";
enum Option { Add, Search, Display, Clear, Edit, File, Quit };

// Drawn once per MainMenu() call; the parts that options draw over are repainted by
// DrawPanelAndMenu().
void DrawMainScreen() {
    W_CLEAR(0, 0, 0, 24, 79, Attr(Role::Title));
    W_CLEAR(0, 3, 0, 20, 79, Attr(Role::WorkArea));
    SHOWSTR(0, 0, 2, Attr(Role::Title), QK_Header);
    CUR_TYPE(0, 0);
    SHOWSTR(0, 1, (80 - DbTextWidth(DB_Title)) / 2, Attr(Role::Title), DB_Title, DbTextBytes());
    Blank.assign(82, ' ');
}

// Repaints everything from row 3 down before each choice, because the option just run may have
// changed the query, the hits or the screen.
void DrawPanelAndMenu() {
    W_CLEAR(0, 3, 0, 20, 79, Attr(Role::WorkArea));
    ShowMainBox(0);
    if (NumSets > 0) {
        char buf[16];
        // Eight places from column 72 put the last digit in column 79, the right edge of the
        // screen, so 1234 fills columns 76 to 79.
        std::snprintf(buf, sizeof buf, "%8ld", static_cast<long>(Hits));
        Str10 = buf;
        SHOWSTR(0, 20, 65, Attr(Role::WorkArea), "HITS:         ");
        SHOWSTR(0, 20, 72, Attr(Role::HitCount), Str10);
    } else {
        SHOWSTR(0, 5, 28, Attr(Role::WorkArea), " No current query conditions ");
    }
    for (int i = 0; i < NumSets; ++i) ShowSearchSet(0, i, Attr(Role::ListText));
    W_CLEAR(0, 21, 0, 24, 79, Attr(Role::MenuText));
    SHOWSTRH(0, 22, 70, Attr(Role::LegendText), Attr(Role::LegendKey), "\004<F1> Help");
    SHOWSTRH(0, 23, 62, Attr(Role::LegendText), Attr(Role::LegendKey),
             "\001\x1B,\001\x1A Select Choice ");
    SHOWSTRH(0, 24, 57, Attr(Role::LegendText), Attr(Role::LegendKey),
             "\007<ENTER> Execute Choice");
    // Every label is drawn unselected here; DrawChoice() then marks the current one.
    for (const auto& m : menu)
        SHOWSTRH(0, 22, m.col, Attr(Role::MenuText), Attr(Role::MenuHotLetter), m.opt);
}

// The File menu's options, in menu order.
enum FileChoice { kSaveSetFile = 1, kLoadSetFile = 2 };
constexpr const char* kFileOptions[] = {"\001Save a search set to a file ",
                                        "\001Load a search set from a file "};
// A click on the "<F1>" of the help line gives F1.
constexpr mmenu_key kFileMenuKeys[] = {{70, 73, 22, 22, 1, key::F1}};

void FillFileMenu() {
    auto [file_menu, mouse] = M_DESCRIBE({.top = 21,
                                          .left = 10,
                                          .colours = PopupColours(Role::Frame),  // no title
                                          .options = kFileOptions,
                                          .title = "",
                                          .y_min = 21,
                                          .keys = kFileMenuKeys});
    pm = std::move(file_menu);
    mm = mouse;
}

// Shows the menu until it answers 0 to 3. Answers 1 and 2 save or load, while 0 and 3 return to
// the main menu with nothing done.
void RunFileMenu() {
    FillFileMenu();
    int r = M_MENU(0, 1, 0, 1, pm, &mm);
    while (r < 0 || r > 3) {
        if (Mouse) M_CURSHO(0);
        // Only the key tests below use the reduced value, which is replaced by the next M_MENU()
        // answer.
        if (r > 1000) r %= 1000;
        if (r == key::F1 || r == key::ShiftF1) HelpScreens(1, 0);
        if (Mouse) {
            M_WAITREL();
            M_CURSHO(1);
        }
        FillFileMenu();
        r = M_MENU(0, 1, 0, 1, pm, &mm);
    }
    if (r == kSaveSetFile) {
        if (NumSets == 0) ShowErrorMessage(msg::NoQuery, 0);
        else SaveSetFile();
    } else if (r == kLoadSetFile) {
        const int loaded = LoadSetFile();
        if (loaded == kSetFileInvalid) ShowErrorMessage(msg::InvalidSetFile, 0);
        else if (loaded == kSetFileMismatch) ShowErrorMessage(msg::SetFileMismatch, 0);
    }
}

// Runs the chosen option; returns false on Quit.
bool CarryOut(int& opt) {
    // Besides running the option, this sets opt to the likely next step, which the menu then shows
    // as selected: Display after a search with hits, Search after an edit, Add after Clear or when
    // there is no query.
    switch (opt) {
        case Add:
            // The new set is entered in slot NumSets, one past the last, and counts only once
            // NumSets is raised. An answer of -1 leaves the count, and so the query, as it was.
            if (NumSets >= kMaxSets) {
                ShowErrorMessage(msg::TooManySets, 0);
            } else if (GetSearchSet(NumSets, -1, "", -1) != -1) {
                ++NumSets;
            }
            break;
        case Search: {
            RecTag.clear();
            if (NumSets == 0) {
                ShowErrorMessage(msg::NoQuery, 0);
                opt = Add;
                break;
            }
            Hits = SearchOnScreen();
            // Negative results are error codes, not counts. They are turned into 0 because Display
            // refuses only a count of exactly 0 and the panel prints Hits as it stands.
            if (Hits == -1) {
                ShowErrorMessage(msg::NoDiskSpace, 0);
                Hits = 0;
            } else if (Hits < 0) {
                Hits = 0;  // the search has reported its failure itself
            } else if (Hits == 0) {
                ShowErrorMessage(msg::NoHits, 0);
                opt = Add;
            } else {
                opt = Display;
            }
            break;
        }
        case Display:
            if (Hits == 0) ShowErrorMessage(msg::NoRecordsSelected, 0);
            else BrowseRecords();
            break;
        case Clear:
            Hits = 0;
            NumSets = 0;
            RecTag.clear();
            opt = Add;
            break;
        case Edit:
            RecTag.clear();
            if (NumSets == 0) {
                ShowErrorMessage(msg::NoQuery, 0);
                opt = Add;
                break;
            }
            EditQuery();
            // The old hits no longer answer the edited query, so Display refuses until Search has
            // run again.
            Hits = 0;
            opt = Search;
            break;
        case File: RunFileMenu(); break;
        case Quit:
            RecTag.clear();
            Fields.clear();
            Index.clear();
            for (auto& w : WorkBuffer) w.clear();
            DeleteOwnTempFiles();
            W_CLEAR(0, 0, 0, 24, 79, Attr(Role::Plain));
            return false;
        default: break;
    }
    return true;
}

// Moves or chooses by the event; returns true when the choice is made.
bool Interpret(int extent, int key, int& opt) {
    // Here extent 0 is a plain character, 1 an extended key, and -1 an event to ignore. The loop
    // stops at 14, before the string's closing zero, which would otherwise match the key 0 that
    // MainMenu() passes on its first turn.
    if (extent == 0) {
        if (key == key::Enter) return true;
        for (int i = 0; i < 14; ++i)
            if (key == optltrs[i]) {
                opt = i / 2;
                return true;
            }
    } else if (extent == 1) {
        if (key == key::F1) HelpScreens(1, 0);
        // The arrows wrap around: Left from Add (0) goes to Quit (6), and Right from Quit goes to
        // Add.
        if (key == key::Left) opt = opt == 0 ? 6 : opt - 1;
        if (key == key::Right) opt = opt == 6 ? 0 : opt + 1;
    }
    return false;
}

// The old label is drawn first and the new one last, so that the highlight remains when both are
// the same option. Clearing stops at column 53, short of the key legends that begin at columns 57
// and 62.
void DrawChoice(int opt, int& oldopt) {
    const auto& old = menu[static_cast<size_t>(oldopt)];
    SHOWSTRH(0, 22, old.col, Attr(Role::MenuText), Attr(Role::MenuHotLetter), old.opt);
    const auto& cur = menu[static_cast<size_t>(opt)];
    SHOWSTRH(0, 22, cur.col, Attr(Role::MenuSelected), Attr(Role::MenuSelectedHotLetter), cur.opt);
    W_CLEAR(0, 23, 0, 24, 53, Attr(Role::MenuText));
    SHOWSTRH(0, 23, 5, Attr(Role::MenuText), Attr(Role::MenuHotLetter), cur.msg);
    oldopt = opt;
}

constexpr int kMenuRow = 22;

// The option whose label is under the mouse, or -1.
int OptionUnderMouse() {
    int row = 0, col = 0;
    M_WHERE(row, col);
    if (row != kMenuRow) return -1;
    for (size_t i = 0; i < menu.size(); ++i) {
        const std::string_view label = menu[i].opt;
        // The marker bytes are not counted as columns. Search has 9 bytes with one marker, so it
        // is 8 wide and covers columns 6 to 13; column 14 already belongs to Display.
        const int width = static_cast<int>(label.size()) - static_cast<int>(std::count(label.begin(), label.end(), '\001'));
        if (col >= menu[i].col && col < menu[i].col + width) return static_cast<int>(i);
    }
    return -1;
}

bool MouseOnMenuRow() {
    int row = 0, col = 0;
    M_WHERE(row, col);
    return row == kMenuRow;
}

// The next event. The terminal's pointer is absolute: on the menu row every move counts and
// the option under the pointer is selected, and a click on a label runs that option. Off
// the row mouse motion becomes Left or Right (without wrapping) and the left button Enter,
// as with the PC's relative mouse.
void NextEvent(int& extent, int& key, int& opt) {
    int x_move = 0, y_move = 0;
    GETINPUT(key, extent, x_move, y_move, MouseOnMenuRow() ? 0 : 2 * MouseSense);
    // No key but some movement means mouse motion. It is set to be ignored first, and becomes an
    // arrow key only in the branches below; over a label opt changes directly and DrawChoice()
    // shows it.
    if (extent == 0 && key == 0 && (x_move != 0 || y_move != 0)) {
        const int under = OptionUnderMouse();
        extent = -1;
        if (under >= 0) {
            opt = under;
        } else if (MouseOnMenuRow()) {
            // between or beyond the labels: nothing
        } else if (x_move < 0 && opt != 0) {
            // The tests of opt against 0 here and 6 below keep mouse motion from reaching the
            // wrap-around in Interpret().
            extent = 1;
            key = key::Left;
        } else if (x_move > 0 && opt != 6) {
            extent = 1;
            key = key::Right;
        }
    } else if (extent == 2) {
        // Key 0 is the left button. Away from the labels opt is untouched, so the click runs the
        // option already selected. Other buttons are ignored.
        if (key == 0) {
            if (const int under = OptionUnderMouse(); under >= 0) opt = under;
            extent = 0;
            key = key::Enter;
        } else {
            extent = -1;
        }
    }
}

}  // namespace

void MainMenu() {
    DrawMainScreen();
    // DrawChoice() uses both values as indexes into menu, so oldopt needs a valid option even
    // before anything has been selected.
    int opt = Add, oldopt = Search;
    bool running = true;
    while (running) {
        DrawPanelAndMenu();
        if (Mouse) {
            int l = 0, r = 0, x = 0, y = 0;
            M_RETURN(l, r, x, y);
        }
        int extent = 0, key = 0;
        bool keepgoing = true;
        // The first turn carries an empty event, so the selection is drawn before NextEvent()
        // waits for input. DrawChoice() also runs once the choice is made, so an option picked by
        // its letter is highlighted before it is carried out.
        while (keepgoing) {
            if (Interpret(extent, key, opt)) keepgoing = false;
            DrawChoice(opt, oldopt);
            if (keepgoing) NextEvent(extent, key, opt);
        }
        running = CarryOut(opt);
    }
    CUR_TYPE(0, 2);
}

}  // namespace dk
