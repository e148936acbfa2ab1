// The folder importer: the input's bytes as an HTML page, as the bytes of a .gz file (read
// through zlib, damaged or not) and gzip-compressed as a Markdown file, in a folder of
// their own (the definition it infers, and a build from its records, as for the other
// importers).
#include <filesystem>

#include <zlib.h>

#include "import_common.h"

namespace {

// The bytes as a gzip stream (zlib's gzip wrapper, default level).
std::string gzipped(std::string_view bytes) {
    z_stream z{};
    constexpr int kGzipWindow = 15 + 16;
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    WriteDatabase({});
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string dir = WorkDir() + "/docs";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir + "/sub", ec);
    WriteHostFile(dir + "/page.html", in);
    WriteHostFile(dir + "/sub/raw.htm.gz", in);
    WriteHostFile(dir + "/sub/notes.md.gz", gzipped(in));
    ImportAndBuild(dir, dkbuild::InputFormat::Folder);
    return 0;
}
