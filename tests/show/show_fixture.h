// Hand-made record files and hit lists for the record displays: any number of records,
// the hit buffer and the hit file filled as a search leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/record.h"
#include "include/messages.h"
#include "harness.h"
#include "show/show.h"
#include "utils/utils.h"

namespace showtest {

inline std::string Padded(const std::string& name) {
    std::string n = name.substr(0, 14);
    n.resize(14, ' ');
    return n;
}

// "R000042": the text of hit 42's first field in NumberedRecords.
inline std::string Numbered(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "R%06d", i);
    return buf;
}

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dk::ResetSession();
        dk::CloseHitFile();
        SetFields({{"Number", 'A'}, {"Title", 'A'}, {"Text", 'A'}});
        dk::BFData = {};
        dk::BFData[0] = {0, 0, 10, 1, 12, 40, -1};
        dk::BFHdrs[0] = "  NUMBER      TITLE";
        dk::NumFormats = 1;
        dk::Options() = dk::DisplayOptions{};
    }
    void TearDown() override {
        dk::FreeRecs();
        dk::CloseHitFile();
        dk::DBFile[dk::kRecordFile].close();
        dk::ResetSession();
    }
    static void SetFields(const std::vector<std::pair<std::string, char>>& fields) {
        dk::Fields.clear();
        for (const auto& [name, type] : fields) {
            dk::FieldData f;
            f.Name = Padded(name);
            f.Length = 80;
            f.Type = type;
            dk::Fields.push_back(f);
        }
        dk::NumFields = static_cast<int16_t>(dk::Fields.size());
    }
    // Writes the records (raw bytes) to the record file and all of them as the hit list:
    // the hit file, and its first 24,000 entries in the hit buffer.
    void Records(const std::vector<std::string>& records, const std::vector<int>& lengths = {}) {
        std::string file, hits;
        dk::HitBuffer.clear();
        for (size_t i = 0; i < records.size(); ++i) {
            const auto addr = static_cast<uint32_t>(file.size());
            const auto len = static_cast<uint16_t>(i < lengths.size() && lengths[i] >= 0 ? lengths[i] : records[i].size());
            dk::HitEntry e{addr, 0, len};
            hits.append(reinterpret_cast<const char*>(&e), sizeof e);
            if (dk::HitBuffer.size() < 24000) dk::HitBuffer.push_back(e);
            file += records[i];
        }
        dir.write("RECS.DAT", file);
        dir.write("leftside.gbg", hits);
        dk::DBFile[dk::kRecordFile].close();
        ASSERT_TRUE(dk::DBFile[dk::kRecordFile].open_host((dir.path() / "RECS.DAT").string(), "rb"));
        dk::Hits = static_cast<int32_t>(records.size());
    }
    // n records: field 0 "R000001" .. , field 1 "TITLE OF i".
    void NumberedRecords(int n) {
        std::vector<std::string> recs;
        recs.reserve(static_cast<size_t>(n));
        for (int i = 1; i <= n; ++i)
            recs.push_back(dk::fmt::EncodeRecord({{0, Numbered(i)}, {1, "TITLE OF " + std::to_string(i)}}));
        Records(recs);
    }
    dkt::TempDir dir;
};

// The first field of the record in a window slot.
inline std::string FirstField(int slot) {
    const auto& copy = dk::RecAddr[static_cast<size_t>(slot)];
    const auto layout = dk::fmt::DecodeRecord(copy.bytes, dk::Fields.size());
    if (!copy.loaded || layout.fields.empty()) return "<none>";
    const auto& f = layout.fields[0];
    return std::string(reinterpret_cast<const char*>(copy.bytes.data()) + f.offset, f.length);
}

// A fresh headless screen with the default colours.
inline plat::HeadlessBackend& StartScreen(dkt::Script script, bool mouse = false) {
    auto& backend = dkt::install_headless(std::move(script), mouse);
    plat::mouse().feed(0, 0, 0);
    dk::SETVMODE(3);
    dk::Mouse = mouse ? static_cast<int16_t>(dk::M_EXIST()) : 0;
    return backend;
}

using dkt::Drive;

}  // namespace showtest
