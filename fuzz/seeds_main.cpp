// Writes the seed corpora of every harness: fuzz_seeds OUTDIR makes OUTDIR/<harness>/.
#include <cstdio>
#include <filesystem>

#include "fuzz_support.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    // Resolved before AllSeeds runs, so a relative OUTDIR means the directory the tool was started
    // in.
    const std::filesystem::path out = std::filesystem::absolute(argv[1]);
    const auto seeds = dkfuzz::AllSeeds();
    for (const auto& [name, inputs] : seeds) {
        std::filesystem::create_directories(out / name);
        // Numbering starts at 0 for each harness; nothing here removes files left by an earlier,
        // longer set.
        for (size_t i = 0; i < inputs.size(); ++i)
            dkfuzz::WriteHostFile((out / name / ("seed-" + std::to_string(i))).string(), inputs[i]);
        std::printf("%-16s %zu seeds\n", name.c_str(), inputs.size());
    }
    return 0;
}
