// Runs a harness without libFuzzer over the inputs named on the command line (files, or
// directories of files): the regression inputs in the ordinary test suite.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto& e : fs::recursive_directory_iterator(argv[i], ec))
                if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                    inputs.push_back(fs::absolute(e.path()).string());
        } else if (fs::exists(argv[i], ec)) {
            inputs.push_back(fs::absolute(argv[i]).string());
        } else {
            std::printf("%s: no inputs there\n", argv[i]);
        }
    }
    // Absolute: a harness works in a directory of its own.
    std::sort(inputs.begin(), inputs.end());
    LLVMFuzzerTestOneInput(nullptr, 0);  // the empty input, always
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs ran\n", inputs.size() + 1);
    return 0;
}
