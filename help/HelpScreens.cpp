// Context help: a full-screen, scrollable viewer of one topic of the program's or the
// database's help file. It draws on video page 1 so that the caller's screen on page 0
// survives; only the start-up call (no topic above 0) draws on page 0.
//
// Help file: a table of 32-bit little-endian offsets, entry k giving the start of topic
// k's text (0: no text), ended by a non-zero entry beyond the last topic's; then the
// texts, lines ending in CR LF, with highlight count bytes 1..7.
#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colours.h"
#include "formats/entries.h"
#include "formats/helpfile.h"
#include "help/help.h"
#include "runstate.h"
#include "messages.h"
#include "platform/cp437.h"
#include "utils/utils.h"

namespace dk {

namespace {

constexpr int kTopRow = 4;          // first text row
constexpr int kBottomRow = 23;      // last text row
constexpr int kLinesPerPage = 20;   // lpp
constexpr int kTextCol = 2;
constexpr int kBarCol = 79;
constexpr int kMaxLines = 511;
constexpr int kMaxVisible = 77;

constexpr const char* kNoHelpFile = " NO HELP FILE AVAILABLE FOR THIS DATABASE.";
constexpr const char* kNoTopic = " NO HELP INFORMATION FOR THIS TOPIC.";
constexpr const char* kNoMemory = " NOT ENOUGH MEMORY TO DISPLAY HELP FILE INFORMATION.";

// The help sources, as the menu numbers its options; kNoSource for Esc in the menu.
enum HelpSource { kNoSource = 0, kDatabaseHelp = 1, kProgramHelp = 2 };

// The help menu's last choice, kept for the whole run.
struct HelpMemory {
    int choice = kDatabaseHelp;
};

// ---------------------------------------------------------------- reading a topic

// Why a topic could not be shown: the message line and, for a damaged file, a detail.
struct HelpError {
    std::string message;
    std::string detail;
};

HelpError Damaged(const std::string& what) { return {" HELP FILE DAMAGED:  " + what, {}}; }

HelpError Damaged(int topic, const std::string& what) {
    return Damaged("TOPIC " + std::to_string(topic) + " " + what);
}

// One topic's text cut into lines (count bytes kept).
struct TopicText {
    std::string text;
    std::vector<std::string_view> lines;
    plat::TextForm form = plat::TextForm::Cp437;  // a UTF-8 database's help is UTF-8
};

struct Span {
    uint32_t start = 0;
    uint32_t length = 0;
};

// Finds the bytes of a topic's text, reading only the table entries it needs.
std::optional<HelpError> LocateTopic(plat::File& file, int topic, Span& span) {
    const int64_t size = file.size();
    const auto entry = [&](int64_t k) -> std::optional<uint32_t> {
        uint8_t b[4];
        if (4 * k + 4 > size || !file.seek(4 * k) || file.read(b, 4) != 4) return std::nullopt;
        return fmt::Get32(b, 0);
    };
    const fmt::HelpTopic t = fmt::LocateHelpTopic(entry, size, topic);
    using Status = fmt::HelpTopic::Status;
    switch (t.status) {
        case Status::Found: span = {t.start, t.length}; return std::nullopt;
        case Status::NoTopic: return HelpError{kNoTopic, {}};
        case Status::PastEnd: return Damaged(topic, "LIES PAST THE END OF THE FILE.");
        case Status::InsideTable: return Damaged(topic, "STARTS INSIDE THE TOPIC TABLE.");
        case Status::NoEndEntry: return Damaged(topic, "HAS NO END ENTRY IN THE TOPIC TABLE.");
        case Status::RunsPastEnd: return Damaged(topic, "RUNS PAST THE END OF THE FILE.");
        case Status::EndsBeforeStart: return Damaged(topic, "ENDS BEFORE IT BEGINS.");
        case Status::TooLong:
            return Damaged(topic, "IS LONGER THAN " + std::to_string(fmt::kHelpMaxTopicBytes) + " BYTES.");
    }
    return HelpError{kNoTopic, {}};
}

// The line as far as it shows within `width` characters: a count byte is not drawn, and
// the byte after it always is. A longer line is cut there rather than refused, so that a
// help file written for a wider screen still shows all it can.
std::string_view CutToWidth(std::string_view line, int width) {
    int shown = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto ch = static_cast<uint8_t>(line[i]);
        if (ch == 0) return line.substr(0, i);
        if (shown == width) return line.substr(0, i);
        if (ch <= 7 && ++i >= line.size()) break;
        ++shown;
    }
    return line;
}

// CR LF pairs become one line end; then every CR or LF ends a line, and a last line
// without a line end ends with the text.
std::optional<HelpError> CutIntoLines(TopicText& t, int topic) {
    std::string text;
    text.reserve(t.text.size());
    for (size_t i = 0; i < t.text.size(); ++i) {
        if (t.text[i] == '\r' && i + 1 < t.text.size() && t.text[i + 1] == '\n') continue;
        text.push_back(t.text[i]);
    }
    t.text = std::move(text);
    const std::string_view all(t.text);
    size_t begin = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        const bool end_of_line = i < all.size() && (all[i] == '\r' || all[i] == '\n');
        if (!end_of_line && !(i == all.size() && i > begin)) continue;
        if (static_cast<int>(t.lines.size()) == kMaxLines)
            return Damaged(topic, "HAS MORE THAN " + std::to_string(kMaxLines) + " LINES.");
        t.lines.push_back(CutToWidth(all.substr(begin, i - begin), kMaxVisible));
        begin = i + 1;
    }
    return std::nullopt;
}

std::optional<HelpError> ReadTopic(const std::string& path, int topic, TopicText& t) {
    plat::File file;
    if (!file.open(path, "rb")) return HelpError{kNoHelpFile, {}};
    Span span;
    if (auto err = LocateTopic(file, topic, span)) {
        if (err->message != kNoTopic) err->detail = " FILE " + path;
        return err;
    }
    try {
        t.text.resize(span.length);
    } catch (const std::bad_alloc&) {
        return HelpError{kNoMemory, {}};
    }
    const size_t got = file.seek(span.start) ? file.read(t.text.data(), span.length) : 0;
    t.text.resize(got);
    file.close();
    if (auto err = CutIntoLines(t, topic)) {
        err->detail = " FILE " + path;
        return err;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- the screen

// The page shows nothing of the topic: the message, then a key wait.
void ShowHelpError(int vpage, const HelpError& err) {
    SHOWSTRI(vpage, 7, 4, Attr(Role::HelpError), err.message, 74);
    if (!err.detail.empty()) SHOWSTRI(vpage, 9, 4, Attr(Role::HelpError), err.detail, 74);
    STRK_ANY(vpage, 23, 4, Attr(Role::HelpError));
}

void DrawHeading(int vpage) {
    W_CLEAR(vpage, 0, 0, 2, 79, Attr(Role::BannerText));
    SHOWSTR(vpage, 0, 31, Attr(Role::BannerText), "DELVEKIT HELP");
    SHOWSTRH(vpage, 1, 4, Attr(Role::BannerText), Attr(Role::BannerKey),
             "SCROLL:  MOUSE, or \001\x18 \006<PgUp> \006<HOME>       \005<ESC>,\002<R\006Mouse>"
             " - exit HELP ");
    SHOWSTRH(vpage, 2, 4, Attr(Role::BannerText), Attr(Role::BannerKey),
             "INFO  :            \001\x19 \006<PgDn> \005<END>        ");
    if (vpage == 1)
        SHOWSTRH(vpage, 2, 45, Attr(Role::BannerText), Attr(Role::BannerKey),
                 "\004<@S>    - exchange Screen  ");
}

void DrawLine(int vpage, int row, std::string_view line, plat::TextForm form) {
    SHOWSTRH(vpage, row, kTextCol, Attr(Role::HelpText), Attr(Role::HelpHighlight), line, form);
}

// The scroll bar in column 79; thumb is the row the thumb was drawn on last.
void DrawScrollBar(int vpage, int t_line, int b_line, int lines, int& thumb) {
    SHOWCHAR(vpage, thumb, kBarCol, Attr(Role::HelpFrame), 186);
    thumb = kTopRow + static_cast<int>((static_cast<int32_t>(t_line) * 18) / (lines - kLinesPerPage)) + 1;
    if (b_line < lines - 1) {
        SHOWCHAR(vpage, kBottomRow, kBarCol, Attr(Role::HelpMarker), 31);
    } else {
        SHOWCHAR(vpage, kBottomRow, kBarCol, Attr(Role::HelpFrame), 186);
        thumb = kBottomRow;
    }
    if (t_line > 0) {
        SHOWCHAR(vpage, kTopRow, kBarCol, Attr(Role::HelpMarker), 30);
    } else {
        SHOWCHAR(vpage, kTopRow, kBarCol, Attr(Role::HelpFrame), 186);
        thumb = kTopRow;
    }
    SHOWCHAR(vpage, thumb, kBarCol, Attr(Role::HelpFrame), 219);
}

// A left click on the viewer as the key it stands for: extended code, or 27 for Esc;
// nothing for a cell without a meaning.
std::optional<std::pair<int, int>> ClickKey(int row, int col, int thumb) {
    struct Area {
        int left, right, row, extent, key;
    };
    static constexpr Area areas[] = {
        {23, 23, 1, 1, key::Up},   {23, 23, 2, 1, key::Down}, {25, 30, 1, 1, key::PgUp},
        {25, 30, 2, 1, key::PgDn}, {32, 37, 1, 1, key::Home}, {32, 36, 2, 1, key::End},
        {45, 49, 1, 0, key::Esc},  {45, 50, 2, 1, key::AltS},
    };
    if (row == 1 || row == 2)
        for (const Area& a : areas)
            if (row == a.row && col >= a.left && col <= a.right) return std::pair{a.extent, a.key};
    if (col == kBarCol && row <= kBottomRow) {
        if (row == kTopRow) return std::pair{1, key::Up};
        if (row == kBottomRow) return std::pair{1, key::Down};
        if (row < thumb) return std::pair{1, key::PgUp};
        if (row > thumb) return std::pair{1, key::PgDn};
    }
    return std::nullopt;
}

// Alt-S on page 1: the caller's screen on page 0 until a key or button.
void ExchangeScreen() {
    if (Mouse) M_CURSHO(0);
    SETVPAGE(0);
    STRK_ANY(0, 0, 0, Attr(Role::ExchangePrompt));
    SETVPAGE(1);
    if (Mouse) {
        M_WAITREL();
        M_RESET();
        M_CURSHO(1);
    }
}

// The viewer proper, until Esc or the right button.
void ViewTopic(int vpage, const TopicText& topic) {
    const auto& lines = topic.lines;
    const int count = static_cast<int>(lines.size());
    DrawHeading(vpage);
    if (Mouse) {
        M_RESET();
        M_SETLIM(0, 79, 0, 23);
        M_CURSET(0, 0);
        M_CURSHO(1);
    }
    int t_line = 0;
    int b_line = -1;
    for (int i = 0; i < count && i < kLinesPerPage; ++i) {
        DrawLine(vpage, kTopRow + i, lines[static_cast<size_t>(i)], topic.form);
        b_line = i;
    }

    int thumb = kTopRow + 1;
    int m_row = 0, m_col = 0;  // the cell of the last left-button poll
    int delayval = MouseDelay;
    bool moved = true;
    for (;;) {
        if (moved && count > kLinesPerPage) {
            DrawScrollBar(vpage, t_line, b_line, count, thumb);
            if (Mouse) M_CURSET(m_col, m_row);
        }
        moved = false;

        int extent = -1, key = 0;
        if (!Mouse) {
            const int b = plat::read_key_byte();
            extent = b == 0 ? 1 : 0;
            key = b == 0 ? plat::read_key_byte() : b;
        } else if (!KEY_READ(extent, key)) {
            extent = -1;
            int row = 0, col = 0, buttons = 0;
            M_CELL(row, col, buttons);
            if (buttons == 2) {
                extent = 0;
                key = key::Esc;
            } else if (buttons == 1) {
                if (row == m_row && col == m_col) {
                    if (delayval > 20) delayval -= MouseDelayDec;
                } else {
                    delayval = MouseDelay;
                    m_row = row;
                    m_col = col;
                }
                if (const auto k = ClickKey(row, col, thumb)) {
                    extent = k->first;
                    key = k->second;
                }
                plat::delay_ms(static_cast<unsigned>(std::max(delayval, 0)));
            } else {
                delayval = MouseDelay;
            }
        }

        if (extent == 0 && key == key::Esc) return;
        if (extent != 1) continue;
        int back = 0, forward = 0;
        switch (key) {
            case key::Up: back = 1; break;
            case key::PgUp: back = kLinesPerPage; break;
            case key::Home: back = 10000; break;
            case key::Down: forward = 1; break;
            case key::PgDn: forward = kLinesPerPage; break;
            case key::End: forward = 10000; break;
            case key::AltS:
                if (vpage == 1) ExchangeScreen();
                continue;
            default: continue;
        }
        moved = true;
        for (int i = 0; i < back && t_line > 0; ++i) {
            --t_line;
            --b_line;
            W_SCROLL(vpage, kTopRow, kTextCol, kBottomRow, 78, Attr(Role::HelpText), -1);
            DrawLine(vpage, kTopRow, lines[static_cast<size_t>(t_line)], topic.form);
        }
        for (int i = 0; i < forward && b_line < count - 1; ++i) {
            ++t_line;
            ++b_line;
            W_SCROLL(vpage, kTopRow, kTextCol, kBottomRow, 78, Attr(Role::HelpText), 1);
            DrawLine(vpage, kBottomRow, lines[static_cast<size_t>(b_line)], topic.form);
        }
    }
}

// A line of help as plain text for the shell: count bytes dropped, code page 437 as UTF-8
// (UTF-8 as it is).
std::string PlainLine(std::string_view line, plat::TextForm form = plat::TextForm::Cp437) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        auto ch = static_cast<uint8_t>(line[i]);
        if (ch == 0) break;
        if (ch <= 7) {
            if (++i >= line.size()) break;
            ch = static_cast<uint8_t>(line[i]);
            if (ch == 0) break;
        }
        if (form == plat::TextForm::Utf8) out.push_back(static_cast<char>(ch));
        else plat::append_utf8(out, (ch >= 0x20 && ch < 0x7F) ? ch : plat::cp437_to_unicode(ch));
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string PlainMessage(std::string_view message) {
    std::string out = PlainLine(message);
    out.erase(0, out.find_first_not_of(' '));
    return out;
}

// The source the user wants.
HelpSource ChooseSource(int vpage, int QK_code, int DB_code) {
    if (DB_code == -1 || (QK_code <= 0 && DB_code <= 0)) return kProgramHelp;
    static constexpr const char* kSources[] = {"\001Database info", "\001Program info"};
    auto [menu, mouse] = M_DESCRIBE({.top = 5,
                                     .left = 31,
                                     .colours = PopupColours(Role::PopupFrame),  // no title
                                     .options = kSources,
                                     .x_min = 32,
                                     .x_max = 46,
                                     .y_min = 6,
                                     .y_max = 8});
    int& choice = RunState<HelpMemory>().choice;
    const int r = M_MENU(vpage, choice, 0, 0, menu, &mouse);
    if (r != kDatabaseHelp && r != kProgramHelp) return kNoSource;
    choice = r;
    return static_cast<HelpSource>(r);
}

void EndHelp() {
    if (Mouse) {
        M_CURSHO(0);
        M_RESET();
        M_EXIST();
    }
    SETVPAGE(0);
    CUR_TYPE(0, 0);
}

}  // namespace

// Shows program topic QK_code or database topic DB_code (-1: no database help); returns
// with page 0 on view and the cursor hidden.
void HelpScreens(int QK_code, int DB_code) {
    const int vpage = (QK_code > 0 || DB_code > 0) ? 1 : 0;
    SETVPAGE(vpage);
    W_CLEAR(vpage, 0, 0, 24, 79, Attr(Role::HelpText));
    SHOWBOX(vpage, 3, 0, 24, 79, Attr(Role::HelpFrame), 2, 2);
    CUR_TYPE(vpage, 0);

    const HelpSource source = ChooseSource(vpage, QK_code, DB_code);
    if (source == kNoSource) {
        EndHelp();
        return;
    }
    W_CLEAR(vpage, 4, 1, 23, 78, Attr(Role::HelpText));

    const bool database = source == kDatabaseHelp;
    TopicText topic;
    const auto err = ReadTopic(database ? DBHelp : QKHelp, database ? DB_code : QK_code, topic);
    if (database) topic.form = DbTextBytes();
    // Page 0 help is the start-up's, and the end of the program erases the screen: the
    // shell gets the same text once the terminal is restored.
    if (vpage == 0) {
        if (err) {
            ExitMessages().push_back(PlainMessage(err->message));
            if (!err->detail.empty()) ExitMessages().push_back(PlainMessage(err->detail));
        } else {
            for (const auto line : topic.lines) ExitMessages().push_back(PlainLine(line, topic.form));
        }
    }
    if (err)
        ShowHelpError(vpage, *err);
    else
        ViewTopic(vpage, topic);
    EndHelp();
}

}  // namespace dk
