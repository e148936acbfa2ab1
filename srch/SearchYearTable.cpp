// Year ranges: the records that the year table marks ("*") for every year of the range
// Term1..Term2. The table is read in large blocks of whole records; a year outside the
// table counts as not marked, and a table that ends early gives no hits for its missing
// part and a message, as does an entry whose record lies outside the record file.
#include <cctype>
#include <limits>

#include "formats/yeartable.h"
#include "session/databasechecks.h"
#include "srch/srch_internal.h"

namespace dk {

namespace {

constexpr size_t kReadBytes = size_t{1} << 20;

// The leading decimal number of a term (leading blanks skipped), as atoi reads it.
int64_t LeadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1'000'000'000; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

void ReportDamaged() {
    srch::ShowDamaged("YEARTABLE FILE IS DAMAGED: " + YearFile.substr(0, 40));
}

}  // namespace

int32_t SearchYearTable(int s_num) {
    const SearchSetData& set = SearchSet[s_num];
    plat::File table;
    if (!table.open(YearFile, "rb")) {
        srch::ShowNotice("PROBLEM OPENING YEARTABLE FILE ");
        return -1;
    }
    // Every byte read is verified against the check file, when the database has one.
    SequentialCheck check(fmt::CheckedFile::YearTable, static_cast<uint64_t>(std::max<int64_t>(table.size(), 0)));
    const auto verify = [&check](const uint8_t* bytes, size_t n) {
        if (const auto problem = check.add({bytes, n})) hitio::Fail("SEARCH FAILED: " + *problem);
    };
    uint8_t header_bytes[fmt::kYearHeaderBytes];
    const size_t header_read = table.read(header_bytes, sizeof header_bytes);
    verify(header_bytes, header_read);
    const auto header = fmt::DecodeYearHeader(std::span<const uint8_t>(header_bytes, header_read));
    if (!header) {
        ReportDamaged();
        return 0;
    }
    const int16_t num_years = header->num_years;
    const int64_t first_year = LeadingNumber(set.Term1);
    const int64_t loop_count = LeadingNumber(set.Term2) - first_year + 1;
    const int64_t first_flag = first_year - header->start_year;  // flag index of the first year
    // Every year of the range must lie in the table to be marked.
    const bool range_in_table =
        loop_count <= 0 || (first_flag >= 0 && first_flag + loop_count <= num_years);
    if (!range_in_table) return 0;

    const size_t rec_size = header->record_bytes();
    const size_t recs_per_read = std::max<size_t>(kReadBytes / rec_size, 1);
    std::vector<uint8_t> chunk(recs_per_read * rec_size);
    srch::WorkArea& w = srch::Work();
    HitEntry* out = w.buf(0).data();
    const size_t out_size = w.buf(0).size();
    size_t n_out = 0;
    int64_t hits = 0;
    bool outside_reported = false;
    for (size_t left = static_cast<size_t>(header->num_recs); left > 0;) {
        PollWork();
        const size_t want = std::min(left, recs_per_read);
        const size_t got_bytes = table.read(chunk.data(), want * rec_size);
        verify(chunk.data(), got_bytes);
        const size_t got = got_bytes / rec_size;
        const std::span<const uint8_t> records(chunk.data(), got * rec_size);
        for (size_t r = 0; r < got; ++r) {
            const auto rec = fmt::DecodeYearRecord(records, *header, r);
            if (!rec || !rec->marked(first_flag, loop_count)) continue;
            if (!srch::Postings().records_inside(&rec->entry, 1)) {  // a record that does not exist
                if (!outside_reported) ReportDamaged();
                outside_reported = true;
                continue;
            }
            out[n_out++] = rec->entry;
            ++hits;
            if (n_out == out_size) {
                srch::FlushOutputRun(n_out);
                n_out = 0;
            }
        }
        if (got < want) {
            if (!outside_reported) ReportDamaged();
            break;
        }
        left -= want;
    }
    if (n_out > 0) srch::FlushOutputRun(n_out);
    return static_cast<int32_t>(std::min<int64_t>(hits, std::numeric_limits<int32_t>::max()));
}

}  // namespace dk
