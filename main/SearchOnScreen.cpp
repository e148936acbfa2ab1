// The main menu's Search: the query run with its progress on the screen. The status text
// blinks in the status field (page 0, row 20, column 32), the set being gathered is drawn
// in the blinking attribute on the query panel, a problem that does not stop the search
// appears on row 21 with a beep, and a failure is shown on row 0 with a key wait.
#include "main/main.h"
#include "srch/srch.h"
#include "utils/utils.h"

namespace dk {

namespace {

constexpr int kStatusRow = 20, kStatusCol = 32;

class ScreenReport final : public SearchReport {
public:
    void status(std::string_view text) override {
        SHOWSTR(0, kStatusRow, kStatusCol, Color8 + 128, std::string(text));
    }
    void active_set(int s, bool running) override { ShowSearchSet(0, s, running ? Color8 + 128 : Color7); }
    void notice(const std::string& text) override {
        BEEP();
        SHOWSTR(0, 21, 20, Color11, text);
    }
    void no_space(int32_t) override { BEEP(); }
    // Centred on row 0 with a beep; after a key rows 0 and 1 are put back as they were.
    void failure(const std::string& text) override {
        const std::string shown = " " + text.substr(0, 76) + " ";
        ScreenBlock saved = W_SAVE(0, 0, 0, 1, 79);
        SHOWSTR(0, 0, 39 - static_cast<int>(shown.size() / 2), 0xCF, shown);
        BEEP();
        STRK_ANY(0, 1, 17, Color11);
        W_RESTOR(0, 0, 0, 1, 79, saved, 1);
    }
    void finished() override { W_CLEAR(0, kStatusRow, kStatusCol, kStatusRow, 51, Color9); }
    bool poll() override { return SearchPoll(); }
};

}  // namespace

bool SearchPoll() { return plat::keep_alive(); }

int32_t SearchOnScreen() {
    ScreenReport report;
    return ExecuteSearch(report);
}

}  // namespace dk
