// Fixtures of the output tests: a record file and a hit file written by the test, and the
// session's field table and record file set up as start-up leaves them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "delvekit.h"
#include "formats/record.h"
#include "harness.h"
#include "messages.h"

namespace ot {

// A field table of the given names (padded to 14 as start-up leaves them), all fields
// marked for output.
inline void SetFields(const std::vector<std::string>& names) {
    dk::Fields.clear();
    for (const auto& n : names) {
        dk::FieldData f;
        f.Name = n;
        f.Name.resize(14, ' ');
        f.Selected = {0x10, 0x10};
        dk::Fields.push_back(f);
    }
    dk::NumFields = static_cast<int16_t>(dk::Fields.size());
}

using Record = std::vector<std::pair<uint16_t, std::string>>;

// Writes the records to REC.DAT and their hit entries, in order, to leftside.gbg; opens
// the record file as the session's; Hits = the number of records.
class HitFiles {
public:
    explicit HitFiles(const std::vector<Record>& records, size_t hit_entries = SIZE_MAX) {
        std::string bytes;
        std::vector<dk::HitEntry> hits;
        for (const auto& r : records) {
            const std::string rec = dk::fmt::EncodeRecord(r);
            hits.push_back({static_cast<uint32_t>(bytes.size()), 0, static_cast<uint16_t>(rec.size())});
            bytes += rec;
        }
        dir.write("REC.DAT", bytes);
        hits.resize(std::min(hits.size(), hit_entries));
        dir.write("leftside.gbg", std::string(reinterpret_cast<const char*>(hits.data()),
                                              hits.size() * sizeof(dk::HitEntry)));
        dk::DBFile[dk::kRecordFile].open_host((dir.path() / "REC.DAT").string(), "rb");
        dk::Hits = static_cast<int32_t>(records.size());
        dk::RecTag.assign(records.size() + 1, 0x20);
    }
    ~HitFiles() {
        dk::DBFile[dk::kRecordFile].close();
        dk::Hits = 0;
        dk::RecTag.clear();
    }
    dkt::TempDir dir;
};

// The output text of one record with one field "ID" as the writer lays it out.
inline std::string IdRecordText(const std::string& id) { return "ID          " + id + "\r\n\r\n"; }

}  // namespace ot
