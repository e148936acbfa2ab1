// The record-output writer over any record bytes, with the fields' output marks from the
// first byte: every field that lies inside the record is written, nothing else; as a UTF-8
// database's record, the output and its JSON form are UTF-8.
#include <span>
#include <string>
#include <vector>

#include "formats/record.h"
#include "formats/recordtext.h"
#include "formats/utf8text.h"
#include "fuzz_support.h"
#include "main/main.h"
#include "writer/recordwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    static const bool started = [] {
        WriteDatabase(SoundFiles());
        InstallHeadless({}, false);
        return StartBatchSession() == 0;
    }();
    if (!started) Fail("the sound database does not start");
    const uint8_t marks = size > 0 ? data[0] : 0xFF;
    for (size_t f = 0; f < dk::Fields.size(); ++f) dk::Fields[f].Selected[1] = (marks >> (f % 8)) & 1 ? 0x10 : 0x20;
    const std::span<const uint8_t> record(data + (size > 0), size - (size > 0));
    std::string out;
    dk::AppendOutputRecord(out, record);
    const auto layout = dk::fmt::DecodeRecord(record, dk::Fields.size());
    size_t data_bytes = 0;
    for (const auto& f : layout.fields) data_bytes += f.length;
    // A field's name and line end, and at most a continuation line per byte of text.
    DKFUZZ_CHECK(out.size() <= 2 + layout.fields.size() * 16 + data_bytes * 16,
                 "the output is larger than the record's fields can make");
    // The same record as a UTF-8 database's: the output and the JSON form are UTF-8
    // whatever the bytes (the sound database's field names are ASCII).
    dk::DbWords.form = dk::words::TextForm::Utf8;
    std::string utf8;
    dk::AppendOutputRecord(utf8, record);
    std::vector<std::string> names;
    for (const auto& f : dk::Fields) names.push_back(f.Name);
    std::string json;
    dk::fmt::AppendJsonRecord(json, record, names, plat::TextForm::Utf8);
    dk::DbWords.form = dk::words::TextForm::Cp437;
    DKFUZZ_CHECK(utf8.size() <= 2 + layout.fields.size() * 16 + data_bytes * 16,
                 "the UTF-8 output is larger than the record's fields can make");
    DKFUZZ_CHECK(dk::fmt::FirstInvalidUtf8(utf8) == std::string::npos, "the UTF-8 output is not UTF-8");
    DKFUZZ_CHECK(dk::fmt::FirstInvalidUtf8(json) == std::string::npos, "the JSON form is not UTF-8");
    return 0;
}
