// The record layout: any bytes decode to fields that lie inside them, and the fields of a
// sound record encode back to a record that decodes to the same fields.
#include <span>

#include "formats/record.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    const size_t num_fields = size > 0 ? data[0] % 40 : 5;
    const std::span<const uint8_t> bytes(data + (size > 0), size - (size > 0));
    const auto layout = dk::fmt::DecodeRecord(bytes, num_fields);
    std::vector<std::pair<uint16_t, std::string>> fields;
    for (const auto& f : layout.fields) {
        DKFUZZ_CHECK(uint64_t{f.offset} + f.length <= bytes.size(), "a field runs past the record");
        DKFUZZ_CHECK(f.number < num_fields, "a field the database does not have");
        fields.push_back({f.number, std::string(reinterpret_cast<const char*>(bytes.data()) + f.offset, f.length)});
    }
    (void)dk::fmt::RecordDamageText(layout.damage);
    const std::string again = dk::fmt::EncodeRecord(fields);
    if (again.empty()) return 0;
    const auto relayout = dk::fmt::DecodeRecord(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(again.data()), again.size()), num_fields);
    DKFUZZ_CHECK(!relayout.damaged() && relayout.fields.size() == fields.size(), "an encoded record does not decode");
    for (size_t i = 0; i < fields.size(); ++i)
        DKFUZZ_CHECK(relayout.fields[i].number == fields[i].first && relayout.fields[i].length == fields[i].second.size(),
                     "an encoded record decodes to other fields");
    return 0;
}
