// The full-screen file selector: directories, files and other drives of a directory in
// panels of 100 names; speed search, masks, a minimum size, details and a text viewer.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/dosfs.h"
#include "platform/pckeys.h"
#include "utils/fselect.h"
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

namespace {

// In a text attribute the high four bits are the background and the low four the foreground, so
// 0x70 for the bar is the list's 7 reversed.
constexpr int kHeadAttr = 0x17, kSpeedAttr = 0x47, kBarAttr = 0x70, kListAttr = 7;

// Only a root ends in a backslash already: "C:\" and "A.TXT" give "C:\A.TXT", while "C:\DOS" gets
// a backslash put in between.
std::string JoinPath(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '\\') return dir + name;
    return dir + "\\" + name;
}

// The DOS path without its last component; a root stays itself.
std::string ParentOf(const std::string& dir) {
    const size_t slash = dir.rfind('\\');
    // A last backslash at position 2 or before means that the parent is the root: "C:\DOS" gives
    // "C:\", but "C:\DOS\BIN" gives "C:\DOS".
    if (slash == std::string::npos || slash <= 2) return dir.substr(0, std::min<size_t>(dir.size(), 2)) + "\\";
    return dir.substr(0, slash);
}

// For a root such as "C:\" the result is empty, which Enter() takes as no directory to look for.
std::string LastComponent(const std::string& dir) {
    const size_t slash = dir.rfind('\\');
    return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

// The name and extension of a mask that may carry a path.
std::string MaskName(const std::string& mask) {
    // The colon counts as a separator too, so both "C:\DOS\*.C" and "A:*.C" give "*.C".
    const size_t cut = mask.find_last_of("\\:");
    return cut == std::string::npos ? mask : mask.substr(cut + 1);
}

// Holds what belongs to one run: the bar's cell, the typed search text and the size limit. The
// names, the current panel and the directory mask are in the shared FS() state, and the bar's cell
// stands for an entry only together with the current panel.
class Selector {
public:
    Selector(int page, std::string& mask, std::string title, int32_t sizemin, int browse_ok)
        : page_(page), mask_(mask), title_(std::move(title)), sizemin_(sizemin),
          browse_ok_(browse_ok) {}

    // Runs until a file is chosen (1, with its full path in name) or Esc (0).
    int Run(std::string& name);

private:
    void Draw(bool rebuild);
    // Must be called with the list colour before row_ or col_ changes and with the bar colour
    // afterwards; otherwise the old cell stays highlighted.
    void DrawBar(int attr) { L_ATTRIB(page_, row_, col_, kFS_CellWidth, attr); }
    void ShowSpeed() {
        W_CLEAR(page_, 2, 13, 2, 28, kHeadAttr);
        SHOWSTR(page_, 2, 13, kSpeedAttr, speed_);
        CUR_SET(page_, 2, 13 + static_cast<int>(speed_.size()));
    }
    void TopLeft() {
        row_ = kFS_TopRow;
        col_ = kFS_FirstCol;
    }
    void PlaceBarOn(int index);
    void Move(int key);
    bool Enter(std::string& name);
    void Details();
    void SpeedSearch(int ch);
    void EditSizeMin();
    void EditMask(bool dir_mask);
    void Browse();
    bool Click(int& extent, int& key);
    bool FollowPointer();

    int page_;
    // A reference to the caller's string, so a file mask edited here is still in force for the
    // caller after the run.
    std::string& mask_;
    std::string title_;
    int32_t sizemin_;
    int browse_ok_;
    int row_ = kFS_TopRow, col_ = kFS_FirstCol;
    std::string speed_;
    bool list_ok_ = true;
};

// With rebuild the directory is read again; without it the names in FS() are shown as they are,
// which is enough after a change of panel or when something else has covered the page.
void Selector::Draw(bool rebuild) {
    FS_State& s = FS();
    W_CLEAR(page_, 0, 0, 2, 79, kHeadAttr);
    const plat::TextForm form = s.Form;
    // Cuts text to a number of screen cells. In code page 437 a cell is one byte; in other forms
    // the number of bytes that fit has to be worked out.
    const auto cut = [form](const std::string& text, size_t cells) {
        return text.substr(0, form == plat::TextForm::Cp437 ? cells
                                                            : plat::prefix_fitting(text, form, static_cast<int>(cells)));
    };
    SHOWSTR(page_, 0, 0, kHeadAttr, "QK FILE SELECT 6.6 >> " + title_, form);
    W_CLEAR(page_, 3, 0, 24, 79, kListAttr);
    SHOWBOX(page_, 3, 0, 24, 79, kListAttr, 1, 1);
    SHOWSTR(page_, 1, 0, kHeadAttr, "SEARCH PATH: ");
    const std::string path = JoinPath(plat::current_dos_dir(), MaskName(mask_));
    SHOWSTR(page_, 1, 13, kHeadAttr, cut(path, 55), form);
    SHOWSTR(page_, 2, 0, kHeadAttr, "SEARCH NAME: ");
    SHOWSTR(page_, 2, 29, kHeadAttr, " DIR MASK: ");
    SHOWSTR(page_, 2, 40, kHeadAttr, cut(s.DirMask, 12), form);
    // The names must be read before the counts and the panel are drawn, because FS_FindNames()
    // sets them. When it fails it has put its own message on the page, and the return below leaves
    // that standing.
    if (rebuild) list_ok_ = FS_FindNames(s.DirMask, mask_, sizemin_) == 1;
    if (!list_ok_) return;
    char buf[40];
    std::snprintf(buf, sizeof buf, "Dirs:  %4d", s.TotDirs);
    SHOWSTR(page_, 0, 69, kHeadAttr, buf);
    std::snprintf(buf, sizeof buf, "Files: %4d", s.TotFiles);
    SHOWSTR(page_, 1, 69, kHeadAttr, buf);
    std::snprintf(buf, sizeof buf, "Size Min:  %ld", static_cast<long>(sizemin_));
    // Placed so that the text ends in the last column: "Size Min:  0" has 12 characters and starts
    // at column 68.
    SHOWSTR(page_, 2, 80 - static_cast<int>(std::string(buf).size()), kHeadAttr, buf);
    FS_ShowPanel(s.CurPanel);
    SHOWSTR(page_, 24, 63, kListAttr, "\x11 <F1> = Help \x10");
    if (s.NumPanels > 1) {
        std::snprintf(buf, sizeof buf, "\x11 Panel %2d of %2d \x10", s.CurPanel, s.NumPanels);
        SHOWSTR(page_, 3, 60, kListAttr, buf);
        if (s.CurPanel > 1) SHOWSTR(page_, 3, 33, 0x0E, " <PgUp>,<HOME> ");
        if (s.CurPanel < s.NumPanels) SHOWSTR(page_, 24, 33, 0x0E, " <PgDn>,<END> ");
    }
    ShowSpeed();
    CUR_TYPE(page_, 2);
    // The bar comes last because FS_ShowPanel() clears the list area and would wipe it out.
    DrawBar(kBarAttr);
}

// The inverse of looking up an entry by its cell. With panels of 100, index 145 is in panel 2 at
// place 45, which is the third column and the sixth row.
void Selector::PlaceBarOn(int index) {
    FS_State& s = FS();
    s.CurPanel = index / kFS_PanelSize + 1;
    const int within = index % kFS_PanelSize;
    col_ = kFS_FirstCol + (within / 20) * kFS_ColStep;
    row_ = kFS_TopRow + within % 20;
}

// Moves the bar by one key. The search text is dropped since the bar no longer stands where the
// search put it. The bar may land on a cell without an entry; FS_GetName() answers for such a cell
// with 0.
void Selector::Move(int key) {
    FS_State& s = FS();
    speed_.clear();
    ShowSpeed();
    DrawBar(kListAttr);
    switch (key) {
        case key::Up:
            if (row_ > kFS_TopRow) {
                --row_;
            } else if (col_ == kFS_FirstCol) {
                // From the top left cell the bar goes to the bottom right cell of the panel
                // before, and in the first panel it stays put. Draw() paints the bar itself, hence
                // the return.
                if (s.CurPanel > 1) {
                    --s.CurPanel;
                    row_ = kFS_BottomRow;
                    col_ = kFS_LastCol;
                    Draw(false);
                    return;
                }
            } else {
                col_ -= kFS_ColStep;
                row_ = kFS_BottomRow;
            }
            break;
        case key::Down:
            if (row_ < kFS_BottomRow) {
                ++row_;
            } else if (col_ == kFS_LastCol) {
                // The counterpart of Up: past the bottom right cell the next panel opens at its
                // top left, and in the last panel the bar stays.
                if (s.CurPanel < s.NumPanels) {
                    ++s.CurPanel;
                    TopLeft();
                    Draw(false);
                    return;
                }
            } else {
                col_ += kFS_ColStep;
                row_ = kFS_TopRow;
            }
            break;
        // Left and right stop at the outer columns and do not change the panel.
        case key::Left: col_ = std::max(kFS_FirstCol, col_ - kFS_ColStep); break;
        case key::Right: col_ = std::min(kFS_LastCol, col_ + kFS_ColStep); break;
        case key::CtrlLeft: col_ = kFS_FirstCol; break;
        case key::CtrlRight: col_ = kFS_LastCol; break;
        case key::CtrlUp: row_ = kFS_TopRow; break;
        case key::CtrlDown: row_ = kFS_BottomRow; break;
        default: break;
    }
    DrawBar(kBarAttr);
}

// Enter on the bar: true when a file was chosen (name holds its full path).
bool Selector::Enter(std::string& name) {
    std::string entry;
    const int kind = FS_GetName(entry, row_, col_);
    if (kind == 0) return false;
    const std::string here = plat::current_dos_dir();
    std::string left;  // the directory just left for its parent
    if (kind == 3) {
        name = JoinPath(here, entry);
        // A file that is no longer there is not chosen; control goes on to read the directory
        // again.
        if (plat::file_exists(name)) return true;
    } else if (kind == 2 && entry == "..") {
        left = LastComponent(here);
        plat::set_current_dir(ParentOf(here));
    } else if (kind == 2 && entry == ".") {
        // "." leads to the root of the current drive and not to the directory it stands in.
        plat::set_current_dir(here.substr(0, 2) + "\\");
    } else if (kind == 2) {
        plat::set_current_dir(JoinPath(here, entry));
        // After going down, the bar is put on "..", so that pressing Enter again leads straight
        // back up.
        left = "..";
    } else {
        plat::set_current_drive(entry[0]);
    }
    FS().CurPanel = 1;
    TopLeft();
    speed_.clear();
    // Read here and not through Draw(true), because the search below needs the new names before
    // the bar is drawn.
    list_ok_ = FS_FindNames(FS().DirMask, mask_, sizemin_) == 1;
    // After going up, the bar is put on the directory just left. If the directory mask hides that
    // entry, the bar stays at the top left.
    if (!left.empty()) {
        const auto& names = FS().Names;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].kind == FS_Entry::Directory && names[i].name == left) {
                PlaceBarOn(static_cast<int>(i));
                break;
            }
    }
    Draw(false);
    return false;
}

void Selector::Details() {
    std::string entry;
    const int kind = FS_GetName(entry, row_, col_);
    if (kind != 2 && kind != 3) return;
    const std::string here = plat::current_dos_dir();
    std::string path = JoinPath(here, entry);
    // "." and ".." are looked up as the directories they lead to in Enter(): the root of the drive
    // and the parent.
    if (kind == 2 && entry == ".") path = std::string(1, FS().CurDrvLtr) + ":\\";
    if (kind == 2 && entry == "..") path = ParentOf(here);
    int attrib = 0;
    uint16_t time = 0, date = 0;
    int32_t size = 0;
    const int type = F_GETDAT(path, attrib, time, date, size);
    CUR_TYPE(page_, 0);
    // Date and time travel as one number, with the date in the high 16 bits and the time in the
    // low 16.
    F_SHODAT(page_, 5, 10, 0x17, type, entry, attrib,
             (static_cast<uint32_t>(date) << 16) | time, size, FS().Form);
    CUR_TYPE(page_, 2);
}

// Compares an entry with the typed text over the text's length, without regard to case.
int CompareStart(const std::string& form, const std::string& text) {
    // The form of a directory is " <NAME>", so a typed "<" skips the leading blank; typing "<D"
    // finds the directories that begin with D.
    const size_t from = !text.empty() && text[0] == '<' ? 1 : 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t k = from + i;
        // Past the end of the entry the value is 0, so an entry shorter than the typed text, but
        // equal so far, counts as lower.
        const int a = k < form.size() ? std::toupper(static_cast<unsigned char>(form[k])) : 0;
        const int b = std::toupper(static_cast<unsigned char>(text[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

// Adds a character and puts the bar on the first entry that is not below the typed text, or on the
// last entry when there is none. Directories begin with a blank and so lie below typed text unless
// it begins with "<".
void Selector::SpeedSearch(int ch) {
    // Once 12 characters are typed, further ones are ignored, but the search still runs.
    if (speed_.size() < 12) speed_ += static_cast<char>(std::toupper(ch));
    ShowSpeed();
    const auto& names = FS().Names;
    if (names.empty()) return;
    size_t found = names.size() - 1;
    for (size_t i = 0; i < names.size(); ++i)
        if (CompareStart(names[i].form, speed_) >= 0) {
            found = i;
            break;
        }
    if (found == 0) return;
    PlaceBarOn(static_cast<int>(found));
    const std::string keep = speed_;
    Draw(false);
    speed_ = keep;
    ShowSpeed();
}

void Selector::EditSizeMin() {
    W_CLEAR(page_, 2, 0, 2, 79, kHeadAttr);
    std::string text = std::to_string(sizemin_);
    // Any other result keeps the old minimum. The clamp holds the value from 0 to 1000000000,
    // which fits the 32-bit field.
    if (GET_LSTR(page_, 2, 0, kHeadAttr, "File size minimum:", text, 1, 1000000000, 10) == 1)
        sizemin_ = static_cast<int32_t>(std::clamp(std::atol(text.c_str()), 0L, 1000000000L));
    FS().CurPanel = 1;
    TopLeft();
    // The size limit is applied while the directory is read, so the list has to be built anew.
    Draw(true);
}

void Selector::EditMask(bool dir_mask) {
    W_CLEAR(page_, 2, 0, 2, 79, kHeadAttr);
    SHOWSTR(page_, 2, 0, kHeadAttr, dir_mask ? " DIR MASK: " : "FILE MASK: ");
    // Editing works directly on the shared directory mask or on the caller's file mask, without a
    // copy to go back to.
    std::string& text = dir_mask ? FS().DirMask : mask_;
    const plat::TextForm form = FS().Form;
    // The end of the text is counted in bytes for code page 437 and in clusters for the other
    // forms.
    const int end = form == plat::TextForm::Cp437 ? static_cast<int>(text.size()) : plat::cluster_count(text, form);
    STR_EDIT(page_, 2, 11, kHeadAttr, text, end, 12, form);
    if (text.empty()) text = "*.*";
    FS().CurPanel = 1;
    TopLeft();
    Draw(true);
}

void Selector::Browse() {
    std::string entry;
    const FS_State& s = FS();
    // The cell is checked before FS_GetName() is called, so that on an empty cell, a directory or
    // a drive the key does nothing and no tone sounds.
    const int index = FS_Index(row_, col_);
    if (index < 0 || index >= s.TotNames || s.Names[static_cast<size_t>(index)].kind != FS_Entry::File)
        return;
    FS_GetName(entry, row_, col_);
    F_VIEW(1, JoinPath(plat::current_dos_dir(), entry), 0, FS().Form);
    // The viewer takes over the screen, so the selector's page is selected again and redrawn; the
    // names are still valid and are not read again.
    SETVPAGE(page_);
    Draw(false);
}

// A left click on a labelled area as the key it stands for.
bool Selector::Click(int& extent, int& key) {
    int row = 0, col = 0, buttons = 0;
    M_CELL(row, col, buttons);
    struct Area {
        int row, left, right, key;
    };
    // The columns must match the labels that Draw() writes: " <PgUp>,<HOME> " starts at column 33,
    // which puts <PgUp> at 34 to 39 and <HOME> at 41 to 46. Change both together.
    static constexpr Area areas[] = {
        {3, 34, 39, key::PgUp}, {3, 41, 46, key::Home}, {24, 34, 39, key::PgDn},
        {24, 41, 45, key::End}, {24, 63, 77, key::F1},
    };
    for (const Area& a : areas)
        if (row == a.row && col >= a.left && col <= a.right) {
            extent = 1;
            key = a.key;
            return true;
        }
    // A click beside the labels counts only on an entry cell; the bar moves there and the click
    // then acts as Enter.
    if (!FollowPointer()) return false;
    extent = 0;
    key = key::Enter;
    return true;
}

// Puts the bar on the entry cell under the pointer; false when it is over none.
bool Selector::FollowPointer() {
    int row = 0, col = 0, buttons = 0;
    M_CELL(row, col, buttons);
    // The remainder test leaves out the gaps between the columns, where there is nothing to point
    // at.
    if (row < kFS_TopRow || row > kFS_BottomRow || col < kFS_FirstCol ||
        col >= kFS_LastCol + kFS_CellWidth || (col - kFS_FirstCol) % kFS_ColStep >= kFS_CellWidth)
        return false;
    // Rounds the pointer's column down to the first column of its cell, the form in which col_ is
    // kept.
    const int cell_col = kFS_FirstCol + ((col - kFS_FirstCol) / kFS_ColStep) * kFS_ColStep;
    // When the pointer is still in the bar's cell nothing changes, so small movements do not wipe
    // out the search text.
    if (row != row_ || cell_col != col_) {
        speed_.clear();
        ShowSpeed();
        DrawBar(kListAttr);
        row_ = row;
        col_ = cell_col;
        DrawBar(kBarAttr);
    }
    return true;
}

// The input loop. An extent of 2 is a mouse button, 1 a special key and 0 an ordinary key, or a
// pointer movement when the key is 0 as well. Click() turns a button into the key it stands for,
// so mouse and keyboard share the code below.
int Selector::Run(std::string& name) {
    Draw(true);
    if (!list_ok_) {
        // Without a list there is nothing to select from, so the message already on the page is
        // left to be read before the run ends.
        STRK_ANY(page_, 2, 13, kSpeedAttr);
        return 0;
    }
    for (;;) {
        int key = 0, extent = 0, x_move = 0, y_move = 0;
        GETINPUT(key, extent, x_move, y_move, 10);
        if (extent == 2) {
            if (key == 1) return 0;
            if (!Click(extent, key)) continue;
        } else if (extent == 0 && key == 0) {
            // The pointer moved: the bar follows it over the list (a terminal's pointer
            // is absolute, so the entry under it is the one meant).
            FollowPointer();
            continue;
        }
        if (extent == 0) {
            if (key == key::Enter) {
                // False means that no file was chosen, for instance because Enter() changed the
                // directory; the loop then goes on with the new list.
                if (Enter(name)) return 1;
            } else if (key == key::Esc) {
                return 0;
            } else if (key == key::Backspace) {
                // Shortening the search text leaves the bar where it is; only a newly typed
                // character searches again.
                if (!speed_.empty()) speed_.pop_back();
                ShowSpeed();
            } else if (key == '?') {
                Details();
            } else if (key > 32 && key < 127) {
                SpeedSearch(key);
            }
            continue;
        }
        FS_State& s = FS();
        switch (key) {
            case key::AltS: EditSizeMin(); break;
            case key::AltD: EditMask(true); break;
            case key::AltF: EditMask(false); break;
            case key::AltB:
                if (browse_ok_) Browse();
                break;
            case key::F1:
            case key::ShiftF1:
            case key::CtrlF1:
            case key::AltF1:
                FS_ShowHelp(browse_ok_);
                Draw(false);
                break;
            case key::Home:
            case key::End:
            case key::PgUp:
            case key::PgDn: {
                int panel = s.CurPanel;
                if (key == key::Home) panel = 1;
                if (key == key::End) panel = s.NumPanels;
                // On the first panel PgUp leaves the switch here, without a redraw and with the
                // search text kept; PgDn does the same on the last panel.
                if (key == key::PgUp && panel > 1) --panel;
                else if (key == key::PgUp) break;
                if (key == key::PgDn && panel < s.NumPanels) ++panel;
                else if (key == key::PgDn) break;
                s.CurPanel = panel;
                TopLeft();
                speed_.clear();
                Draw(false);
                break;
            }
            default: Move(key); break;
        }
    }
}

}  // namespace

// Returns 1 with the chosen path in name, or 0 when the page is invalid, the list could not be
// built or the user left. The selector works by changing the current drive and directory, so both
// have to be put right around the run.
int F_SELECT(int page, std::string& name, std::string& mask, const std::string& title,
             int32_t sizemin, int browse_ok, plat::TextForm form) {
    if (!vmem::valid_page(page)) return 0;
    SETVPAGE(page);
    const int mouse_present = M_EXIST();
    if (mouse_present) {
        int l = 0, r = 0, dx = 0, dy = 0;
        M_RETURN(l, r, dx, dy);
    }
    FS_State& s = FS();
    s.Page = page;
    s.Form = form;
    s.CurDrvLtr = plat::current_drive();
    s.DrvLtrs.clear();
    // Each mapped drive is tried by switching to it, and those that refuse are left out of the
    // list. That moves the current drive, which is why it is set back after the loop.
    for (char d : plat::mapped_drives())
        if (plat::set_current_drive(d)) s.DrvLtrs += d;
    s.TotDrives = static_cast<int>(s.DrvLtrs.size());
    plat::set_current_drive(s.CurDrvLtr);
    s.DirMask = "*.*";
    // A name that already exists is accepted as it stands, and the selector is not drawn.
    if (!name.empty() && plat::file_entry(name)) return 1;

    const std::string start_dir = plat::current_dos_dir();
    const size_t cut = name.find_last_of("\\:");
    if (cut != std::string::npos) {
        std::string dir = name.substr(0, cut + 1);
        // The cut keeps the separator: "C:\DOS\X" gives "C:\DOS\", which loses its last backslash
        // here, while the root "C:\" must keep it. From "A:X" only "A:" remains, which changes
        // just the drive.
        if (dir.size() > 1 && dir.back() == '\\' && !(dir.size() == 3 && dir[1] == ':')) dir.pop_back();
        if (dir.size() == 2 && dir[1] == ':') {
            plat::set_current_drive(dir[0]);
        } else if (dir.size() >= 2 && dir[1] == ':') {
            plat::set_current_dir(dir);
        } else {
            plat::set_current_dir(JoinPath(start_dir.substr(0, 2), dir));
        }
    }
    s.CurPanel = 1;
    Selector selector(page, mask, title, sizemin, browse_ok);
    const int result = selector.Run(name);

    // The shared state outlives this call, so the names are released here and do not take up
    // memory until the next run.
    s.Names.clear();
    s.Names.shrink_to_fit();
    s.TotNames = 0;
    // A chosen name holds a full path, so it stays valid after the return to the starting
    // directory.
    plat::set_current_dir(start_dir);
    W_CLEAR(page, 0, 0, 24, 79, 0x17);
    CUR_SET(page, 2, 1);
    CUR_TYPE(page, 2);
    return result;
}

}  // namespace dk
