// Writing the chosen records to the open output, with the count on screen.
#include <cstdio>
#include <string>

#include "colours.h"
#include "delvekit.h"
#include "out/out.h"
#include "out/outnotice.h"
#include "writer/recordwriter.h"
#include "show/show.h"
#include "utils/utils.h"

namespace dk {

namespace {

void ShowCount(int64_t written, int64_t total) {
    char buf[24];
    SHOWSTR(0, 22, 65, Attr(Role::Plain), " RECORD ");
    // Padding to seven columns fills 73 to 79, so a shorter number wipes out a longer one left on
    // screen.
    std::snprintf(buf, sizeof buf, "%-7lld", static_cast<long long>(written));
    SHOWSTR(0, 22, 73, Attr(Role::Plain), buf);
    SHOWSTR(0, 23, 65, Attr(Role::Plain), "     OF ");
    std::snprintf(buf, sizeof buf, "%-7lld", static_cast<long long>(total));
    SHOWSTR(0, 23, 73, Attr(Role::Plain), buf);
}

void ShowFailure(OutputFailure failure, bool printing) {
    switch (failure) {
        case OutputFailure::None:
        // A stop asked for by the user is no failure, so it gets no notice.
        case OutputFailure::Stopped: return;
        case OutputFailure::HitFileOpen:
        case OutputFailure::HitFileShort:
            ShowOutputNotice(15, 66, {" CANNOT", " READ THE", " HIT FILE."});
            return;
        case OutputFailure::RecordRead:
            ShowOutputNotice(15, 66, {" CANNOT", " READ A", " RECORD."});
            return;
        case OutputFailure::Write:
            if (printing) ShowOutputNotice(15, 66, {" PRINTER", " STOPPED", " READING."});
            else ShowOutputNotice(15, 66, {" CANNOT", " WRITE THE", " FILE."});
            return;
    }
}

}  // namespace

// Borrows rows 22 to 24 of the strip for the count and puts them back at the end. The output must
// already be open, and closing it is left to the caller.
void WriteData(std::span<uint8_t> recaddress, int /*out_format*/, int32_t num_out) {
    ScreenBlock saved = W_SAVE(0, 22, 65, 24, 79);
    OutputCount count;
    const OutputSink sink = [](std::string_view text) { return FP_Out.write(text); };
    // The count alone does not decide: a search with a single hit also gives num_out 1, but with
    // OutRecs 1 or 2, and must go through the hit file. OutRecs 0 marks the record passed in.
    if (num_out == 1 && OutRecs == 0) {
        HiliteRecord(recaddress, 0);  // the full display's markers back to their letters
        std::string text;
        AppendOutputRecord(text, recaddress);
        count.total = 1;
        // A failed write leaves written at 0, which shows as 0 of 1 before the failure notice.
        if (sink(text)) count.written = 1;
        else count.failure = OutputFailure::Write;
        ShowCount(count.written, count.total);
    } else {
        CurrentRecord = 0;
        count = WriteHitRecords(OutRecs == 2, sink, [](int64_t written, int64_t total) {
            CurrentRecord = static_cast<int32_t>(written);
            ShowCount(written, total);
            // The count appears while a long output runs; Ctrl-C stops it, and the next
            // input poll ends the program.
            return plat::keep_alive();
        });
    }
    // The progress callback may not have shown anything when no record went out, so the zero count
    // is drawn here.
    if (count.written == 0) ShowCount(0, count.total);
    // The notice covers rows 15 to 19, so the count below it stays readable while it shows.
    ShowFailure(count.failure, FP_Out.printing);
    BEEP();
    W_RESTOR(0, 22, 65, 24, 79, saved, 1);
}

}  // namespace dk
