// Writing records in the output layout, one record at a time from the hit file.
#include "writer/recordwriter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "delvekit.h"
#include "formats/record.h"
#include "messages.h"
#include "writer/outlayout.h"
#include "platform/dosfs.h"

namespace dk {

namespace {

constexpr size_t kHitBlock = 8000;
constexpr char kOutputMark = 0x10;

// Hit numbers start at 1 and index RecTag directly; a hit beyond the end of RecTag counts as
// untagged.
bool IsTagged(int64_t hit) {
    return hit >= 0 && static_cast<size_t>(hit) < RecTag.size() &&
           RecTag[static_cast<size_t>(hit)] == kOutputMark;
}

// Seeks before each read, so hits may name records in any order. On failure the contents of record
// are not to be used.
bool ReadRecord(const HitEntry& hit, std::vector<uint8_t>& record) {
    plat::File& file = DBFile[kRecordFile];
    record.resize(hit.RecordLen);
    return file.seek(hit.RecordAddr) && file.read(record.data(), record.size()) == record.size();
}

}  // namespace

// Fields come out in the order of the decoded layout, and only those marked in Selected[1]. The
// closing line end is added even when no field is selected.
void AppendOutputRecord(std::string& out, std::span<const uint8_t> record) {
    fmt::RecordLayout layout;
    fmt::DecodeRecord(record, Fields.size(), layout);
    for (const fmt::RecordField& f : layout.fields) {
        const FieldData& field = Fields[f.number];
        if (field.Selected[1] != kOutputMark) continue;
        AppendOutputField(out, field.Name, record.subspan(f.offset, f.length), DbTextBytes());
    }
    out += kOutputLineEnd;
}

int64_t CountTaggedHits() {
    int64_t n = 0;
    for (int64_t h = 1; h <= Hits; ++h) n += IsTagged(h) ? 1 : 0;
    return n;
}

void SelectAllOutputFields() {
    for (FieldData& f : Fields) f.Selected[1] = kOutputMark;
}

// Reads the hit file in blocks and passes each record's text to sink in one call. The result
// carries the total and the number written even on failure, so a caller can tell how far it got.
OutputCount WriteHitRecords(bool tagged_only, const OutputSink& sink,
                            const OutputProgress& progress, const RecordFormatter& format) {
    OutputCount count;
    count.total = tagged_only ? CountTaggedHits() : Hits;
    // With nothing to write, the hit file is not opened and no failure is set.
    if (count.total == 0) return count;
    plat::File hits;
    if (!hits.open(Lfile, "rb")) {
        count.failure = OutputFailure::HitFileOpen;
        return count;
    }
    std::vector<HitEntry> block(kHitBlock);
    std::vector<uint8_t> record;
    std::string text;
    int64_t hit_number = 0;
    // The second condition ends the work early: with only hits 3 and 9 tagged, total is 2 and the
    // loop stops after hit 9. For 20000 hits the blocks hold 8000, 8000 and 4000 entries.
    for (int64_t left = Hits; left > 0 && count.written < count.total;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, kHitBlock));
        if (hits.read(block.data(), n * sizeof(HitEntry)) != n * sizeof(HitEntry)) {
            count.failure = OutputFailure::HitFileShort;
            return count;
        }
        left -= static_cast<int64_t>(n);
        for (size_t i = 0; i < n && count.written < count.total; ++i) {
            // Counted before the tag test, since tags go by the hit's place in the whole file,
            // skipped hits included.
            ++hit_number;
            if (tagged_only && !IsTagged(hit_number)) continue;
            if (!ReadRecord(block[i], record)) {
                count.failure = OutputFailure::RecordRead;
                return count;
            }
            text.clear();
            if (format) format(text, record);
            else AppendOutputRecord(text, record);
            if (!sink(text)) {
                count.failure = OutputFailure::Write;
                return count;
            }
            // Counted only after sink took the text; a stop asked for by progress therefore
            // includes the record just written.
            ++count.written;
            if (progress && !progress(count.written, count.total)) {
                count.failure = OutputFailure::Stopped;
                return count;
            }
        }
    }
    return count;
}

// Returns an empty string on success, otherwise a message. With no hits the output is just the
// head. The selection of all fields stays in force after the call.
std::string WriteAllHitsToHostFile(const std::string& host_path, const RecordFormatter& format,
                                   std::string_view head, const OutputProgress& progress) {
    SelectAllOutputFields();
    const bool to_stdout = host_path == "-";
    plat::ReplacementFile file;  // the old file stays until the new one is complete
    if (!to_stdout && !file.open_host(host_path)) return "cannot create " + host_path;
    std::FILE* stream = to_stdout ? stdout : file.file().stream();
    const OutputSink sink = [stream](std::string_view text) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    };
    // An empty head counts as written. If the head fails, no record is read and the failure is
    // reported as a write error.
    const bool head_written = head.empty() || sink(head);
    const OutputCount count = head_written ? WriteHitRecords(false, sink, progress, format)
                                           : OutputCount{0, Hits, OutputFailure::Write};
    // The file is committed only if every record was written; after a failure commit is not
    // called, so the old file is not replaced.
    const bool flushed = to_stdout ? std::fflush(stream) == 0 && std::ferror(stream) == 0
                                   : count.failure == OutputFailure::None && file.commit();
    const std::string where = to_stdout ? std::string("standard output") : host_path;
    switch (count.failure) {
        case OutputFailure::None: break;
        case OutputFailure::HitFileOpen: return "cannot open the hit file " + Lfile;
        case OutputFailure::HitFileShort: return "the hit file " + Lfile + " is shorter than its hit count";
        case OutputFailure::RecordRead:
            // All hits are written here, so the failing one follows the last written: after 4
            // records it is record 5.
            return "cannot read record " + std::to_string(count.written + 1) + " from the record file";
        case OutputFailure::Write: return "cannot write to " + where;
        case OutputFailure::Stopped: return "stopped";
    }
    // Checked last, so that a failure while writing records is reported by its own cause.
    if (!flushed) return "cannot write to " + where;
    return {};
}

}  // namespace dk
