// The selector's name list: "." and "..", the directories matching the directory mask,
// the files matching the file mask and larger than the minimum size, the other drives.
#include <algorithm>
#include <new>

#include "platform/dosfs.h"
#include "utils/fselect.h"
#include "utils/utils.h"

namespace dk {

// One state, made at the first call, is shared by the selector's functions, so only one selector
// can run at a time.
FS_State& FS() {
    static FS_State state;
    return state;
}

namespace {

// Pads the part before the extension to 8 cells so that the extensions line up: "READ.ME" becomes
// "READ    .ME". A dot at the very start does not begin an extension. Outside code page 437 a
// character may take several bytes, hence the measured width.
std::string FileForm(const std::string& name) {
    const size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    const int cells = FS().Form == plat::TextForm::Cp437 ? static_cast<int>(base.size())
                                                         : plat::display_width(base, FS().Form);
    if (cells < 8) base.append(static_cast<size_t>(8 - cells), ' ');
    return base + ext;
}

bool Hidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

std::vector<FS_Entry> ListDirectory(const std::string& dirmask, const std::string& filemask,
                                    int32_t sizemin) {
    FS_State& s = FS();
    const std::string dir = plat::current_dos_dir();
    std::vector<FS_Entry> list;
    s.TotDirs = s.TotFiles = 0;
    int dots = 0;
    // "." and ".." have a pass of their own with "*.*", so they stay in the list whatever the
    // directory mask is; the next pass skips them as hidden names.
    for (const plat::DirEntry& e : plat::find_files(dir, "*.*")) {
        if (!(e.attrib & plat::kAttrDirectory) || (e.name != "." && e.name != "..") || dots == 2) continue;
        ++dots;
        list.push_back({" <" + e.name + ">", e.name, FS_Entry::Directory});
    }
    for (const plat::DirEntry& e : plat::find_files(dir, dirmask)) {
        if (!(e.attrib & plat::kAttrDirectory) || Hidden(e.name)) continue;
        list.push_back({" <" + e.name + ">", e.name, FS_Entry::Directory});
    }
    s.TotDirs = static_cast<int>(list.size());
    for (const plat::DirEntry& e : plat::find_files(dir, filemask)) {
        if ((e.attrib & plat::kAttrDirectory) || Hidden(e.name)) continue;
        // A file of exactly the minimum size is left out, so a minimum of 0 leaves out empty
        // files. The comparison is made in 64 bits so that a large size does not turn negative.
        if (static_cast<int64_t>(e.size) <= sizemin) continue;
        list.push_back({FileForm(e.name), e.name, FS_Entry::File});
        ++s.TotFiles;
    }
    for (char d : s.DrvLtrs) {
        if (d == plat::current_drive()) continue;
        list.push_back({std::string("[ ") + d + ": ] ", std::string(1, d) + ":", FS_Entry::Drive});
    }
    return list;
}

}  // namespace

int FS_FindNames(const std::string& dirmask, const std::string& filemask, int32_t sizemin) {
    FS_State& s = FS();
    try {
        s.Names = ListDirectory(dirmask, filemask, sizemin);
    } catch (const std::bad_alloc&) {
        s.Names.clear();
        s.TotNames = 0;
        W_CLEAR(s.Page, 0, 0, 4, 79, 0x17);
        SHOWSTR(s.Page, 0, 10, 0x17, "Not enough memory to run F_SELECT.");
        return 0;
    }
    // The order comes from the displayed form: directories begin with a blank and lead the list,
    // and the "[" of a drive sorts after capital letters but before small ones.
    std::stable_sort(s.Names.begin(), s.Names.end(), [](const FS_Entry& a, const FS_Entry& b) {
        return FS_Compare(a.form, b.form) < 0;
    });
    s.TotNames = static_cast<int>(s.Names.size());
    // Rounds up, so 101 names in panels of 100 need 2; an empty list still has one panel.
    s.NumPanels = std::max(1, (s.TotNames + kFS_PanelSize - 1) / kFS_PanelSize);
    if (s.CurPanel > s.NumPanels) s.CurPanel = 1;
    return 1;
}

}  // namespace dk
