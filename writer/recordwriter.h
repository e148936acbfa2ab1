// The one record-output writer: F8's output and `delvekit-search --output` both write
// through it, so the same hits with the same fields give the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace dk {

// Appends one record in the output layout: every field whose output mark is set, in
// table order, then the CR LF that ends the record. Fields of a damaged record that do
// not lie within its bytes are left out.
void AppendOutputRecord(std::string& out, std::span<const uint8_t> record);

// Hits whose tag byte is set (hit numbers 1 to Hits).
int64_t CountTaggedHits();

enum class OutputFailure {
    None,
    HitFileOpen,   // the hit file cannot be opened
    HitFileShort,  // the hit file holds fewer entries than Hits
    RecordRead,    // a record cannot be read in full from the record file
    Write,         // the destination refused the text (a full disk, a printer that stopped)
    Stopped,       // the progress asked to stop (Ctrl-C): nothing more is written
};

struct OutputCount {
    int64_t written = 0;  // records written in full
    int64_t total = 0;    // records that were to be written
    OutputFailure failure = OutputFailure::None;
};

// Receives the text; false when it cannot be written.
using OutputSink = std::function<bool(std::string_view)>;
// Told after each record: written so far, and the total; false stops the writing.
using OutputProgress = std::function<bool(int64_t, int64_t)>;

// Appends one record's text in some layout (the output layout is AppendOutputRecord).
using RecordFormatter = std::function<void(std::string&, std::span<const uint8_t>)>;

// Writes all hits (tagged_only false) or the tagged hits of the hit file "leftside.gbg"
// in hit order: the hit list is read in blocks of 8000 entries, each record with one
// positioning and one read of its length from the record file. Each record is laid out
// by format (the output layout when empty).
OutputCount WriteHitRecords(bool tagged_only, const OutputSink& sink,
                            const OutputProgress& progress, const RecordFormatter& format = {});

// Marks every field for output.
void SelectAllOutputFields();

// All hits with all fields, as the program's output of all hits with all fields writes
// them, to a host file (created, or replaced once complete: a failed or stopped output
// leaves an existing file as it was) or, for "-", to standard output. Returns an empty
// text on success, else what went wrong.
// With format, each record is laid out by it instead, after the text head; progress, when
// given, is told after each record and may stop the output.
std::string WriteAllHitsToHostFile(const std::string& host_path, const RecordFormatter& format = {},
                                   std::string_view head = {}, const OutputProgress& progress = {});

}  // namespace dk
