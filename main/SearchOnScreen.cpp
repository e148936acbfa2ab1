// The main menu's Search: the query run with its progress on the screen. The status text
// blinks in the status field (page 0, row 20, column 32), the set being gathered is drawn
// in the blinking attribute on the query panel, a problem that does not stop the search
// appears on row 21 with a beep, and a failure is shown on row 0 with a key wait.
#include "colours.h"
#include "dbtext.h"
#include "main/main.h"
#include "platform/dosfs.h"
#include "runstate.h"
#include "srch/srch.h"
#include "utils/utils.h"

namespace dk {

namespace {

constexpr int kStatusRow = 20, kStatusCol = 32;

class ScreenReport final : public SearchReport {
public:
    void status(std::string_view text) override {
        SHOWSTR(0, kStatusRow, kStatusCol, Attr(Role::SearchStatus) + 128, std::string(text));
    }
    void active_set(int s, bool running) override {
        ShowSearchSet(0, s, running ? Attr(Role::SearchStatus) + 128 : Attr(Role::ListText));
    }
    void unverified(const std::string& text) override { notice(text); }
    void notice(const std::string& text) override {
        BEEP();
        ShowDbMessage(0, 21, 20, Attr(Role::Prompt), text, 80);
    }
    void no_space(int32_t) override { BEEP(); }
    // Centred on row 0 with a beep; after a key rows 0 and 1 are put back as they were.
    void failure(const std::string& text) override {
        const std::string shown = " " + DbTextCut(text, 76) + " ";
        ScreenBlock saved = W_SAVE(0, 0, 0, 1, 79);
        ShowDbMessage(0, 0, CentredCol(shown), 0xCF, shown, 80);
        BEEP();
        STRK_ANY(0, 1, 17, Attr(Role::Prompt));
        W_RESTOR(0, 0, 0, 1, 79, saved, 1);
    }
    void finished() override {
        W_CLEAR(0, kStatusRow, kStatusCol, kStatusRow, 51, Attr(Role::WorkArea));
    }
    bool poll() override { return SearchPoll(); }
};

// The program's claim on the hit files of the directory it searches in: a second program
// there is told so at its Search, instead of both writing the same files.
struct HitFileClaim {
    plat::DirectoryLock lock;
    bool held = false;
};

bool ClaimHitFiles() {
    HitFileClaim& claim = RunState<HitFileClaim>();
    const auto here = plat::to_host_path(".");
    claim.held = here && claim.lock.hold(*here);
    return claim.held;
}

}  // namespace

bool SearchPoll() { return plat::keep_alive(); }

int32_t SearchOnScreen() {
    ScreenReport report;
    if (!ClaimHitFiles()) {
        report.failure("ANOTHER PROGRAM IS SEARCHING IN THIS DIRECTORY: ITS HIT FILES ARE IN USE");
        report.finished();
        return kSearchFailed;
    }
    return ExecuteSearch(report);
}

void DeleteOwnTempFiles() {
    if (ClaimHitFiles()) DeleteTempFiles();  // no other program is using them
}

}  // namespace dk
