#include <cctype>
#include <cstdint>

#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

namespace {

// The text as a decimal number: leading blanks and a sign, then digits up to the first
// other character. Values beyond 32 bits are kept large so that no bound accepts them.
int64_t DecimalValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (v < (int64_t{1} << 40)) v = v * 10 + (text[i] - '0');
    return negative ? -v : v;
}

bool AllZerosOrBlanks(const std::string& text) {
    for (char c : text)
        if (c != '0' && c != ' ') return false;
    return true;
}

}  // namespace

// Shows msg and edits a whole number after it until it lies within lo..hi (or is 0 or
// empty); the caller converts the accepted text itself.
int GET_LSTR(int page, int row, int col, int attr, std::string_view msg, std::string& text,
             int32_t lo, int32_t hi, int maxlen, plat::TextForm form) {
    if (!vmem::valid_page(page)) return -1;
    SETVPAGE(page);
    SHOWSTR(page, row, col, attr, msg, form);
    const int msg_cells =
        form == plat::TextForm::Cp437 ? static_cast<int>(msg.size()) : plat::display_width(msg, form);
    const int at = col + msg_cells + 1;
    for (;;) {
        const int result = STR_EDIT(page, row, at, attr, text, 0, maxlen, form);
        const int64_t value = DecimalValue(text);
        if (value != 0 ? (value >= lo && value <= hi) : AllZerosOrBlanks(text)) return result;
        BEEP();
    }
}

}  // namespace dk
