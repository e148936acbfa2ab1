// The batch search tool from its command line on: the input is database files
// (fuzz_support.h; the configuration in slot kCfg), and slot kExtra holds a search-set file
// (written as SET.SET), a zero byte, then zero-separated arguments that follow CFGBASE and
// DRIVE. Start-up, the set file, the query's parse and resolution and the run all happen
// as in the process, with no display back-end. The tool ends with 0, 1 or 2, and says why
// whenever it fails.
#include <cstdio>

#include "app/searchtool.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kMaxArguments = 12;

// Arguments from the input. An argument that names a place of its own (a directory, a
// drive) is left out: whatever the tool writes stays in the working directory.
std::vector<std::string> Arguments(const std::string& extra, std::string& set_file) {
    std::vector<std::string> args{"delvekit-search", "DB", "E=" + dkfuzz::WorkDir()};
    const size_t cut = extra.find('\0');
    set_file = extra.substr(0, cut);
    for (size_t pos = cut; pos != std::string::npos && pos < extra.size() && args.size() < 3 + kMaxArguments;) {
        const size_t next = extra.find('\0', pos + 1);
        std::string a = extra.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
        if (a.find_first_of("/:") == std::string::npos) args.push_back(std::move(a));
        pos = next;
    }
    return args;
}

// Standard output and standard error of one run, kept in memory: the stdio streams the
// tool writes to are these while it runs.
class CapturedStreams {
public:
    CapturedStreams() : out_(open_memstream(&out_text_, &out_size_)), err_(open_memstream(&err_text_, &err_size_)) {
        if (!out_ || !err_) dkfuzz::Fail("cannot capture the tool's output");
        std::swap(stdout, out_);
        std::swap(stderr, err_);
    }
    CapturedStreams(const CapturedStreams&) = delete;
    CapturedStreams& operator=(const CapturedStreams&) = delete;
    ~CapturedStreams() {
        std::swap(stdout, out_);
        std::swap(stderr, err_);
        std::fclose(out_);
        std::fclose(err_);
        std::free(out_text_);
        std::free(err_text_);
    }
    // What the tool wrote to standard error, once it ran.
    std::string error_text() {
        std::fflush(stderr);
        return {err_text_, err_size_};
    }

private:
    char *out_text_ = nullptr, *err_text_ = nullptr;
    size_t out_size_ = 0, err_size_ = 0;
    std::FILE *out_, *err_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    auto files = Unpack(data, size);
    std::string set_file;
    std::vector<std::string> args = Arguments(files[kExtra], set_file);
    files[kExtra].clear();
    WriteDatabase(files);
    WriteHostFile(WorkDir() + "/SET.SET", set_file);
    plat::set_backend(nullptr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int status = 0;
    std::string said;
    {
        CapturedStreams captured;
        status = dk::RunSearchTool(static_cast<int>(args.size()), argv.data());
        said = captured.error_text();
    }
    DKFUZZ_CHECK(status == 0 || status == 1 || status == 2, "the tool ended with status " + std::to_string(status));
    if (status != 0) DKFUZZ_CHECK(!said.empty(), "the tool failed without a message");
    return 0;
}
