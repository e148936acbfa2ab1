// Sorts the temporary hit file into one hit list: its runs, merged in one pass into the
// work file "merged.txt", which then takes the temporary file's name. Runs that already
// follow each other in order are read as one, so a file that is in order is left alone.
#include "sorthits/hitio.h"

namespace dk {

uint64_t MERGE_FILES(bool first_per_record) {
    using namespace hitio;
    RunFile& temp = TempRuns();
    if (!temp.is_open()) Fail("SEARCH FAILED: NO TEMPORARY HIT FILE IS OPEN");
    const std::string name = temp.name();
    uint64_t total = temp.entries();
    if (temp.ordered_groups().size() <= 1) {
        if (!temp.file().flush()) Fail("SEARCH FAILED: COULD NOT WRITE " + name + " (DISK FULL?)");
        temp.close();
        plat::remove_file(MergedFile);
        return total;
    }
    {
        plat::File out;
        if (!out.open(MergedFile, "wb"))
            Fail(std::string("SEARCH FAILED: COULD NOT CREATE ") + MergedFile +
                 " IN THE CURRENT DIRECTORY");
        auto merged = temp.sorted_source();
        HitWriter writer(out, sort_limits().io_entries, MergedFile);
        std::vector<HitEntry> block(sort_limits().io_entries);
        const bool reduce = first_per_record;
        uint64_t last_addr = kNoKey;
        while (const size_t n = merged->fill(block.data(), block.size())) {
            if (!reduce) {
                writer.put(std::span<const HitEntry>(block.data(), n));
                continue;
            }
            for (size_t i = 0; i < n; ++i) {
                if (block[i].RecordAddr == last_addr) continue;
                last_addr = block[i].RecordAddr;
                writer.put(block[i]);
            }
        }
        writer.flush();
        if (!reduce && writer.written() != total) Fail("SEARCH FAILED: SORT LOST ENTRIES OF " + name);
        total = writer.written();
        if (!out.flush()) Fail(std::string("SEARCH FAILED: COULD NOT WRITE ") + MergedFile);
    }
    temp.close();
    ReplaceFile(MergedFile, name);
    return total;
}

}  // namespace dk
