// The output destination and the output's session state.
#include <cstdio>

#include "out/out.h"

namespace dk {

int16_t OutRecs = 0;
int32_t NumberOut = 0;
int32_t CurrentRecord = 0;
OutStream FP_Out;
std::string FileName;

bool OutStream::open_file(const std::string& name, const char* mode) {
    printing = false;
    if (!file.open(name, mode)) return false;
    std::setvbuf(file.stream(), nullptr, _IONBF, 0);
    return true;
}

bool OutStream::write(std::string_view text) {
    if (printing) return printer.write(text.data(), text.size());
    // A record that does not go out whole is cut off again, so that the file holds just the
    // records counted as written.
    const int64_t before = file.tell();
    if (file.write(text.data(), text.size()) == text.size() && file.flush()) return true;
    if (before >= 0) file.truncate(before);
    return false;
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
