// The tagged importer (and the definition it infers, and a build from its records); and the
// same input read in small pieces on several threads gives the same records and error as
// read in one go.
#include "import_common.h"

namespace {

// The records (at most a few hundred) and the error of reading path under def.
std::pair<std::vector<dkbuild::Record>, std::string> ReadTagged(const std::string& path, const dkbuild::DbDefinition& def) {
    std::vector<dkbuild::Record> records;
    std::string error;
    auto next = dkbuild::open_input(path, dkbuild::InputFormat::Tagged, def, &error, [](const std::string&) {});
    if (!next) return {records, error};
    try {
        dkbuild::Record r;
        while (records.size() < 300 && next(r)) {
            records.push_back(r);
            r = {};
        }
    } catch (const dkbuild::InputError& e) {
        error = e.what();
    }
    return {records, error};
}

constexpr size_t kSmallRecordCap = 48;

void CheckPiecesReadAsOneGo(const std::string& path) {
    auto inferred = dkbuild::infer_definition(path, dkbuild::InputFormat::Tagged);
    if (!inferred.ok) return;
    dkbuild::DbDefinition one = inferred.def;
    one.threads = 1;
    dkbuild::DbDefinition pieces = inferred.def;
    pieces.threads = 3;
    pieces.piece_bytes = 5;
    // With the default cap on a record's input, and with a small one that inputs pass.
    for (const size_t cap : {size_t{0}, kSmallRecordCap}) {
        one.record_input_bytes = pieces.record_input_bytes = cap;
        const auto [want, want_error] = ReadTagged(path, one);
        const auto [got, got_error] = ReadTagged(path, pieces);
        DKFUZZ_CHECK(got_error == want_error, "read in pieces, the error differs: " + got_error + " / " + want_error);
        DKFUZZ_CHECK(got.size() == want.size(), "read in pieces, the number of records differs");
        for (size_t k = 0; k < want.size(); ++k)
            DKFUZZ_CHECK(got[k].fields == want[k].fields && got[k].origin == want[k].origin,
                         "read in pieces, record " + std::to_string(k) + " differs");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    WriteDatabase({});
    const std::string path = WorkDir() + "/input.txt";
    WriteHostFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    ImportAndBuild(path, dkbuild::InputFormat::Tagged);
    CheckPiecesReadAsOneGo(path);
    return 0;
}
