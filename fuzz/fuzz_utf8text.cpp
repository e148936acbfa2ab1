// UTF-8 text of any bytes on the screen and in the line editor: the input's first byte
// places the text, the next says how long the text is, then the text, then the keys.
// Besides memory errors, it stops on a broken rule of the cell widths.
#include <cstdlib>

#include "fuzz_support.h"
#include "utils/utils.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

void CheckWidths(std::string_view text) {
    constexpr auto U8 = plat::TextForm::Utf8;
    const int width = plat::display_width(text, U8);
    for (int first : {0, 1, 3, 79}) {
        for (int cells : {0, 1, 2, 5, 80}) {
            const std::string slice = plat::column_slice(text, U8, first, cells);
            Require(plat::display_width(slice, U8) == std::clamp(width - first, 0, cells));
        }
    }
    for (int cells : {0, 1, 2, 7, 80}) {
        const size_t end = plat::prefix_fitting(text, U8, cells);
        Require(end <= text.size() && plat::display_width(text.substr(0, end), U8) <= cells);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    if (size < 2) return 0;
    const int where = data[0];
    const size_t len = std::min<size_t>(data[1], size - 2);
    const std::string text(reinterpret_cast<const char*>(data) + 2, len);
    const std::string_view keys(reinterpret_cast<const char*>(data) + 2 + len, size - 2 - len);
    CheckWidths(text);

    InstallHeadless(DecodeKeys(keys), false);
    dk::SETVMODE(3);
    const int row = where % plat::kRows, col = (where * 7) % plat::kCols;
    dk::SHOWSTR(0, row, col, 0x07, text, plat::TextForm::Utf8);
    dk::SHOWSTRH(0, row, col / 2, 0x17, 0x1F, text, plat::TextForm::Utf8);
    dk::SHOWSTRI(0, 24, 75, 0x17, text, where % 9, plat::TextForm::Utf8);
    for (int r = 0; r < plat::kRows; ++r) Require(!plat::video().shown_text(0, r, 0, plat::kCols).empty());
    std::string edited = text;
    try {
        (void)dk::STR_EDIT(0, row, 0, 0x17, edited, where, 40, plat::TextForm::Utf8);
        Require(plat::display_width(edited, plat::TextForm::Utf8) <= std::max(40, plat::display_width(text, plat::TextForm::Utf8)));
    } catch (const plat::ScriptExhausted&) {
    }
    plat::set_backend(nullptr);
    return 0;
}
