// The output menus in the right-hand strip: RECORD, DATA FIELDS, SELECTION, DESTINATION.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

#include "colours.h"
#include "delvekit.h"
#include "help/help.h"
#include "fieldselect.h"
#include "out/out.h"
#include "out/outnotice.h"
#include "writer/recordwriter.h"
#include "platform/pckeys.h"
#include "runstate.h"
#include "utils/utils.h"

namespace dk {

namespace {

// Values index kMenus, the choice memory and the way-back table, so the numbers must follow the
// order of kMenus. kNone lies outside those arrays and ends the menu loop.
enum Menu { kRecord = 0, kDataFields = 1, kSelection = 2, kDestination = 3, kNone = -1 };
// The choices of each menu, numbered as the menu engine returns them; the exit option
// follows the last.
enum RecordChoice { kAllRecords = 1, kTaggedRecords = 2 };
enum DataFieldsChoice { kAllFields = 1, kSelectedFields = 2 };
// A SELECTION choice less one is how SelectFields starts: new, edit, previous.
enum SelectionChoice { kNewSelection = 1, kEditSelection = 2, kPreviousSelection = 3 };
enum DestinationChoice { kToFile = 1, kToPrinter = 2 };

struct MenuTemplate {
    const char* title;
    int row;
    std::array<const char*, 3> options;  // nullptr after the last
};

constexpr std::array<MenuTemplate, 4> kMenus{{
    {"RECORD", 0, {"\001All        ", "\001Tagged", nullptr}},
    {"DATA FIELDS", 3, {"\001All        ", "\001Selected", nullptr}},
    {"SELECTION", 6, {"\001New        ", "\001Edit", "\001Previous"}},
    {"DESTINATION", 10, {"\001File       ", "\001Printer", nullptr}},
}};

struct OutputMemory {
    // Indexed by Menu. Choices count from 1 as the menu engine does, so a stored value can be
    // handed back to M_MENU as the starting option.
    std::array<int, 4> choice{1, 1, 1, 1};
    int num_selected = 0;
};

OutputMemory& Memory() { return RunState<OutputMemory>(); }

// Counts the entries before the nullptr filler. RECORD gives 2, so its exit option comes back from
// the menu engine as 3.
int OptionCount(int m) {
    int n = 0;
    for (const char* o : kMenus[static_cast<size_t>(m)].options) n += o != nullptr ? 1 : 0;
    return n;
}

// Clicks on the "<F1>" and "<@S>" lines of the scroll-key legend.
constexpr mmenu_key kLegendKeys[] = {{0, 15, 21, 21, 1, key::F1}, {0, 15, 24, 24, 1, key::AltS}};

// Menu m's options and the exit option after them.
void FillMenu(int m) {
    const MenuTemplate& t = kMenus[static_cast<size_t>(m)];
    const size_t n = static_cast<size_t>(OptionCount(m));
    std::array<const char*, 4> options{};
    std::copy_n(t.options.begin(), n, options.begin());
    // The exit goes straight after the last real option. SELECTION has three, so it fills the
    // fourth and last slot of the local array.
    options[n] = "e\001Xit ";
    auto [menu, mouse] = M_DESCRIBE({.top = t.row,
                                     .left = 65,
                                     .colours = PopupColours(),
                                     .options = std::span(options).first(n + 1),
                                     .title = t.title,
                                     .keys = kLegendKeys});
    pm = std::move(menu);
    mm = mouse;
}

bool AnyHitTagged() {
    // RecTag is read by hit number, starting at 1. Both limits are needed because RecTag may hold
    // fewer entries than Hits.
    for (int64_t h = 1; h <= Hits && static_cast<size_t>(h) < RecTag.size(); ++h)
        if (RecTag[static_cast<size_t>(h)] == 0x10) return true;
    return false;
}

void ClearMenuRows(int m) {
    const int row = kMenus[static_cast<size_t>(m)].row;
    W_CLEAR(0, row, 65, row + OptionCount(m) + 3, 79, Attr(Role::Plain));
}

// Opens the printer as the output; false (after the notice) when it cannot be used.
bool OpenPrinter() {
    // The status test comes first, so no print job is started on a printer that reports an I/O
    // error.
    if ((plat::printer_status() & plat::kPrinterIoError) || !FP_Out.printer.start()) {
        ShowOutputNotice(20, 67, {" CANNOT", " ACCESS", " PRINTER."});
        return false;
    }
    FP_Out.printing = true;
    return true;
}

void WriteAndClose(std::span<uint8_t> recaddress) {
    WriteData(recaddress, 0, NumberOut);
    // Read before close, so that the choice of notice does not depend on what close leaves in the
    // flag.
    const bool printing = FP_Out.printing;
    if (!FP_Out.close()) {
        if (printing) ShowOutputNotice(15, 66, {" PRINTER", " REPORTED", " AN ERROR."});
        else ShowOutputNotice(15, 66, {" CANNOT", " WRITE THE", " FILE."});
    }
}

}  // namespace

const RunStateReset kOutputReset(ResetOutput);

void ResetOutput() {
    OutRecs = 0;
    NumberOut = 0;
    CurrentRecord = 0;
    FP_Out.close();
    FileName.clear();
}

// Runs the menus as a small state machine: m is the menu on screen, and previous holds, for each
// menu, the one it was reached from. With "All" fields DESTINATION is reached from DATA FIELDS,
// with "Selected" from SELECTION, and a 0 from the menu engine goes back the same way. The first
// menu has kNone behind it, so 0 there leaves the loop.
int Output(int start_menu, std::span<uint8_t> recaddress) {
    OutputMemory& memory = Memory();
    ScreenBlock strip = W_SAVE(0, 0, 65, 24, 79);
    W_CLEAR(0, 3, 65, 24, 79, Attr(Role::Plain));
    std::array<int, 4> previous{kNone, kNone, kNone, kNone};
    int m = kRecord;
    if (start_menu == 1) {
        OutRecs = 0;
        NumberOut = 1;
        m = kDataFields;
    }
    bool entering = true;
    while (m != kNone) {
        // Tagged is preselected on arrival at the menu. After a help key or a notice the menu is
        // drawn again with entering false, and the user's own choice stands.
        if (m == kRecord && entering) {
            OutRecs = 0;
            if (AnyHitTagged()) memory.choice[kRecord] = kTaggedRecords;
        }
        entering = false;
        const int options = OptionCount(m);
        FillMenu(m);
        const int r = M_MENU(0, memory.choice[static_cast<size_t>(m)], 0, 1, pm, &mm);
        // Values outside 0 to options + 1 are keys rather than choices. They go to the help
        // handler and the same menu is shown again.
        if (r < 0 || r > options + 1) {
            MenuKeyHelp(r, 7, 0);
            continue;
        }
        if (r == 0) {
            ClearMenuRows(m);
            m = previous[static_cast<size_t>(m)];
            entering = true;
            continue;
        }
        if (r == options + 1) break;
        // Stored after the back and exit tests, so the memory holds real options alone.
        memory.choice[static_cast<size_t>(m)] = r;
        auto go = [&](int next) {
            // The way back must be noted before m changes.
            previous[static_cast<size_t>(next)] = m;
            m = next;
            entering = true;
        };
        switch (m) {
            case kRecord:
                if (r == kAllRecords) {
                    OutRecs = 1;
                    NumberOut = Hits;
                } else {
                    OutRecs = 2;
                    // For tagged output this is the number of hits to look through, not the number
                    // of tags. With 5 tags among 200 hits it is 200, and OutRecs 2 makes WriteData
                    // pick out the tagged ones.
                    NumberOut = AnyHitTagged() ? Hits : 0;
                }
                if (NumberOut != 0) {
                    go(kDataFields);
                } else {
                    ShowOutputNotice(11, 66, {" NO RECORDS", " CURRENTLY", " SELECTED."});
                }
                break;
            case kDataFields:
                if (r == kAllFields) {
                    SelectAllOutputFields();
                    memory.num_selected = NumFields;
                    go(kDestination);
                } else {
                    go(kSelection);
                }
                break;
            case kSelection:
                memory.num_selected = SelectFields(r - kNewSelection, 1);
                // With no field selected, the SELECTION menu comes up again.
                if (memory.num_selected > 0) go(kDestination);
                break;
            case kDestination: {
                // Whether the output succeeds or not, the loop stays at DESTINATION, so the same
                // records can be sent elsewhere until the user goes back or exits.
                const bool open = r == kToPrinter ? OpenPrinter() : GetSaveName(0) == 1;
                if (open) WriteAndClose(recaddress);
                break;
            }
            default: break;
        }
    }
    W_RESTOR(0, 0, 65, 24, 79, strip, 1);
    CUR_TYPE(0, 0);
    if (Mouse) {
        M_CURSHO(0);
        M_RESET();
    }
    return 0;
}

}  // namespace dk
