// The full record display over any record bytes, driven by keys: the input is the record
// (its first two bytes say how many bytes it has), then the keys. The record is laid out,
// highlighted for a query over the sound database, and shown, as code page 437 or UTF-8.
#include "fuzz_support.h"
#include "main/main.h"
#include "show/show.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    WriteDatabase(SoundFiles());
    InstallHeadless({}, false);
    if (StartBatchSession() != 0) Fail("the sound database does not start");
    const size_t len = size >= 2 ? std::min<size_t>(data[0] | data[1] << 8, size - 2) : 0;
    // Half the inputs read the record as a UTF-8 database's (by cells, highlights as spans).
    dk::DbWords.form = (len & 0x10) != 0 ? dk::words::TextForm::Utf8 : dk::words::TextForm::Cp437;
    dk::RecordCopy rec;
    rec.bytes.assign(data + std::min<size_t>(2, size), data + std::min<size_t>(2, size) + len);
    rec.loaded = true;
    rec.short_read = len % 7 == 3;
    dk::SearchSet[0].IndexName = "WORDS";
    dk::SearchSet[0].IndexNum = 1;
    dk::SearchSet[0].Term1 = "ALPHA1";
    dk::SearchSet[1] = dk::SearchSet[0];
    dk::SearchSet[1].Term1 = "B";
    dk::NumSets = 2;
    dk::Hits = 1;
    const std::string_view keys(reinterpret_cast<const char*>(data) + 2 + len, size - std::min(size, 2 + len));
    InstallHeadless(DecodeKeys(keys), false);
    try {
        (void)dk::LayoutRecord(rec);
        dk::HiliteRecord(rec.bytes, 1 + static_cast<int>(len % 3));
        (void)dk::FullRecordDisplay(rec);
    } catch (const plat::ScriptExhausted&) {
    }
    dk::DbWords = {};
    dk::Utf8Hilites = {};
    plat::set_backend(nullptr);
    return 0;
}
