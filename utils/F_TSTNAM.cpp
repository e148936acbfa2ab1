// The save-file dialog: edit the name of a file to be written, check that its directory
// exists, and ask before overwriting or appending to an existing file.
#include <string>

#include "platform/pckeys.h"
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

namespace {

// The directory a name with a drive letter lies in: C:\OUT\X.ASC gives C:\OUT,
// C:\X.ASC gives C:\ and C:X.ASC gives C:. Empty for a name without a drive.
std::string DirectoryToTest(const std::string& name) {
    // F_TSTNAM takes the empty result as nothing to check, so a name without a drive skips the
    // directory test.
    if (name.size() < 2 || name[1] != ':') return {};
    const size_t slash = name.rfind('\\');
    // Counts from the first character after the colon up to and including the last backslash: in
    // C:\OUT\X.ASC that backslash is at 6, so five characters, \OUT\, are taken.
    std::string dir = slash == std::string::npos ? std::string() : name.substr(2, slash - 1);
    // Drops the closing backslash, but a lone one stays because it is the root itself.
    if (dir.size() > 1) dir.pop_back();
    return name.substr(0, 2) + dir;
}

// False both for a path with no entry and for one that names a file.
bool IsDirectory(const std::string& path) {
    const auto e = plat::file_entry(path);
    return e && (e->attrib & plat::kAttrDirectory);
}

// A directory of this name gives false, just as a missing entry does.
bool IsFile(const std::string& path) {
    const auto e = plat::file_entry(path);
    return e && !(e->attrib & plat::kAttrDirectory);
}

// Text that fits the row from col with room for `after` more characters (cells of UTF-8
// text).
std::string Fit(const std::string& s, int col, size_t after, plat::TextForm form) {
    // The comparison comes first because the subtraction is unsigned and would wrap to a huge
    // length instead of going below zero. With col 2 and 42 characters to follow, 36 remain.
    const size_t room = static_cast<size_t>(80 - col) > after ? 80 - col - after : 0;
    if (form == plat::TextForm::Cp437) return s.substr(0, room);
    return s.substr(0, plat::prefix_fitting(s, form, static_cast<int>(room)));
}

// Edits name in place and hands back STR_EDIT's result; F_TSTNAM goes on only when it is 1. The
// four rows from row are shared with ShowBadPath and ShowExists, so each of them clears the rows
// before drawing.
int EditName(int page, int row, int attr, std::string& name, const std::string& what, int cursor,
             int maxlen, int mouse_present, plat::TextForm form) {
    W_CLEAR(page, row, 0, row + 3, 79, attr);
    const std::string first = "Saving " + what + " to ";
    SHOWSTR(page, row, 0, attr, first, form);
    SHOWSTR(page, row + 1, 0, attr,
            "Edit name if desired.          \xB3  Cursor:  <\x1B>,<\x1A>,<^\x1B>,<^\x1A>,<HOME>,<END>");
    SHOWSTR(page, row + 2, 0, attr,
            "<ENTER>,<LMouse> = Save file   \xB3  Insert:  <INS> toggles Insert/Overstrike");
    SHOWSTR(page, row + 3, 0, attr,
            "<ESC>,  <RMouse> = Skip save   \xB3  Delete:  <DEL>,<BkSp>,<^HOME>,<^END>");
    // The edit field starts right behind the prompt, so this must be a count of screen cells;
    // bytes equal cells only in Cp437.
    const int at = form == plat::TextForm::Cp437 ? static_cast<int>(first.size())
                                                 : plat::display_width(first, form);
    const int r = STR_EDIT(page, row, at, attr, name, cursor, maxlen, form);
    // The readings are thrown away. AskOverwrite polls the same call later and takes a left button
    // as consent to overwrite.
    if (r == 1 && mouse_present) {
        int left = 0, right = 0, dx = 0, dy = 0;
        M_RETURN(left, right, dx, dy);
    }
    return r;
}

// Shows the directory that failed the test, then waits; F_TSTNAM afterwards reopens the editor
// with the name as typed.
void ShowBadPath(int page, int row, int attr, const std::string& path, plat::TextForm form) {
    BEEP();
    W_CLEAR(page, row, 0, row + 3, 79, attr);
    const char* tail = " PATH DOES NOT EXIST.  DEFINE A GOOD PATH.";
    const std::string tail_text = tail;
    // The complement sets the message off from the rest, 0x1F becoming 0xE0, and the mask keeps it
    // to one attribute byte. The path starts at column 2 behind a space, hence the 2 given to Fit.
    SHOWSTR(page, row, 1, ~attr & 0xFF, " " + Fit(path, 2, tail_text.size(), form) + tail_text, form);
    STRK_ANY(page, row + 2, 30, attr);
}

void ShowExists(int page, int row, int attr, const std::string& name, int append_ok,
                plat::TextForm form) {
    BEEP();
    W_CLEAR(page, row, 0, row + 3, 79, attr);
    // Reserving 17 cells for a 16-character message leaves the name at most 63 and keeps the last
    // column free.
    SHOWSTR(page, row, 0, attr, Fit(name, 0, 17, form) + " ALREADY EXISTS.", form);
    SHOWSTR(page, row + 2, 0, attr, "<SPACE>  Change file name  \xB3    <ENTER>      Overwrite file");
    SHOWSTR(page, row + 3, 0, attr, "<ESCape> Skip save         \xB3");
    // Column 28 directly follows the bar that ends the text above. AskOverwrite tests the same
    // flag, so the key works only when it is offered.
    if (append_ok) SHOWSTR(page, row + 3, 28, attr, "    <ALT ENTER>  Append file");
}

// The answer at the overwrite prompt: 1 overwrite, 2 append, 0 skip, -1 change the name.
int AskOverwrite(int append_ok, int mouse_present) {
    for (;;) {
        int extent = 0, code = 0;
        if (KEY_READ(extent, code)) {
            if (extent == 0 && code == key::Enter) return 1;
            if (extent == 0 && code == key::Esc) return 0;
            if (extent == 0 && code == key::Space) return -1;
            if (extent == 1 && code == key::AltEnter && append_ok) return 2;
            // Any other key is ignored, including Alt-Enter when appending isn't allowed.
            continue;
        }
        // The buttons can only overwrite or skip; appending and renaming need the keyboard.
        if (mouse_present) {
            int left = 0, right = 0, dx = 0, dy = 0;
            M_RETURN(left, right, dx, dy);
            if (left) return 1;
            if (right) return 0;
        }
    }
}

}  // namespace

// Returns 1 to write the file, 2 to append, 0 to skip and -1 for an invalid page. The caller's
// name is edited directly, so changes remain in it even when the save is skipped.
int F_TSTNAM(int page, int row, int attr, std::string& name, const std::string& what, int cursor,
             int append_ok, int maxlen, plat::TextForm form) {
    if (!vmem::valid_page(page)) return -1;
    SETVPAGE(page);
    const int mouse_present = M_EXIST();
    for (;;) {
        if (EditName(page, row, attr, name, what, cursor, maxlen, mouse_present, form) != 1) return 0;
        const std::string dir = DirectoryToTest(name);
        if (!dir.empty() && !IsDirectory(dir)) {
            ShowBadPath(page, row, attr, dir, form);
            continue;
        }
        // With no such file there is nothing to overwrite, so the answer is 1 without a prompt.
        if (!IsFile(name)) return 1;
        ShowExists(page, row, attr, name, append_ok, form);
        const int answer = AskOverwrite(append_ok, mouse_present);
        // A negative answer means change the name: the loop returns to the editor, so the prompt's
        // -1 never reaches the caller.
        if (answer >= 0) return answer;
    }
}

}  // namespace dk
