// The record-output writer over any record bytes, with the fields' output marks from the
// first byte: every field that lies inside the record is written, nothing else.
#include <span>

#include "formats/record.h"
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
    return 0;
}
