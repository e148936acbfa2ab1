// The output destination and the output's session state.
#include "out/out.h"

namespace dk {

int16_t OutRecs = 0;
int32_t NumberOut = 0;
int32_t CurrentRecord = 0;
OutStream FP_Out;
std::string FileName;

bool OutStream::write(std::string_view text) {
    if (printing) return printer.write(text.data(), text.size());
    return file.write(text.data(), text.size()) == text.size() && file.flush();
}

bool OutStream::close() {
    bool ok = true;
    if (printing) {
        ok = printer.finish();
        printing = false;
    } else if (file.is_open()) {
        ok = file.flush() && !file.error();
        file.close();
    }
    return ok;
}

}  // namespace dk
