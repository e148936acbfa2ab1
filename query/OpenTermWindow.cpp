#include <cstring>
#include <vector>

#include "query/termwindow.h"
#include "session/databasechecks.h"

namespace dk {

TermWindow TW;

namespace {

bool Damaged(const char* what) {
    TW.problem = what;
    return false;
}

// The entries read starting at directory record k: a pair of full blocks, the last two
// blocks, or the last block alone.
int32_t EntriesReadFrom(int32_t k) {
    const int32_t n = TW.num_blocks;
    if (k == n - 1) return n == 1 ? TW.tot_terms : TW.end;
    if (k == n - 2) return TW.top + TW.end;
    return 2 * TW.top;
}

// The shape of the index against the window's limits.
bool CheckShape(const IndexData& ix) {
    int32_t n = ix.LV2NumBlks;
    if (n == 0 && ix.LV2TopBlkSize != 0) n = 1;
    TW.num_blocks = n;
    TW.top = ix.LV2TopBlkSize;
    TW.end = ix.LV2EndBlkSize;
    if (n < 1) return Damaged("IT HAS NO TERM BLOCKS");
    if (n > kLV1Entries - 1) return Damaged("MORE THAN 2169 TERM BLOCKS");
    if (TW.end < 1) return Damaged("ITS LAST TERM BLOCK IS EMPTY");
    if (n == 1) {
        // The one block is held whole, however few terms it has: its size stands for the
        // block size in the window's arithmetic.
        TW.top = TW.end;
        if (TW.end > kLV2Entries) return Damaged("TERM BLOCKS TOO LARGE FOR THE TERM WINDOW");
    } else {
        // A page of 13 terms must lie within the two blocks held.
        if (TW.top < 13) return Damaged("TERM BLOCKS OF FEWER THAN 13 TERMS");
        if (2 * TW.top > kLV2Entries || TW.top + TW.end > kLV2Entries)
            return Damaged("TERM BLOCKS TOO LARGE FOR THE TERM WINDOW");
    }
    TW.tot_terms = (n - 1) * TW.top + TW.end;
    if (static_cast<int64_t>(ix.LV2Addr) + static_cast<int64_t>(TW.tot_terms) * static_cast<int64_t>(fmt::kLevel2EntryBytes) >
        TW.lv2_size)
        return Damaged("ITS TERMS DO NOT FIT THE TERM FILE");
    if (static_cast<int64_t>(ix.LV3Addr) + (static_cast<int64_t>(n) + 1) * static_cast<int64_t>(fmt::kLevel3EntryBytes) > DBFile[kLevel3File].size())
        return Damaged("ITS DIRECTORY DOES NOT FIT ITS FILE");
    return true;
}

// The n + 1 directory records, one read.
bool ReadDirectory(const IndexData& ix) {
    const int32_t records = TW.num_blocks + 1;
    std::vector<uint8_t> bytes(static_cast<size_t>(records) * fmt::kLevel3EntryBytes);
    CountDirectoryRead();
    if (!DBFile[kLevel3File].seek(ix.LV3Addr) || DBFile[kLevel3File].read(bytes.data(), bytes.size()) != bytes.size())
        return Damaged("CANNOT READ THE DIRECTORY FILE");
    // The directory records against the database's check file, when it has one.
    if (const auto problem = VerifyDatabaseBlocks(fmt::CheckedFile::Level3, ix.LV3Addr, bytes)) {
        TW.problem = *problem;
        return false;
    }
    const int64_t lv2_size = TW.lv2_size;
    for (int32_t k = 0; k < records; ++k) {
        const auto rec = fmt::DecodeLevel3(bytes, static_cast<size_t>(k));
        if (!rec) return Damaged("CANNOT READ THE DIRECTORY FILE");
        LV1Struct& d = LV1Info[static_cast<size_t>(k)];
        d = *rec;
        bool terminated = false;
        fmt::EntryTerm(d, &terminated);
        if (!terminated) return Damaged("A DIRECTORY TERM WITHOUT ITS END MARK");
        const int32_t entries = k < TW.num_blocks ? EntriesReadFrom(k) : 1;
        if (static_cast<int64_t>(d.Addr) + static_cast<int64_t>(entries) * static_cast<int64_t>(fmt::kLevel2EntryBytes) > lv2_size)
            return Damaged("A DIRECTORY ADDRESS OUTSIDE THE TERM FILE");
    }
    return true;
}

}  // namespace

bool OpenTermWindow(int ndx) {
    TW = TermWindow{};
    TW.ndx = ndx;
    if (ndx < 0 || ndx >= static_cast<int>(Index.size())) return Damaged("NO SUCH INDEX");
    const IndexData& ix = Index[static_cast<size_t>(ndx)];
    TW.type = ix.Type;
    if (!DBFile[kPostingFile].is_open() || !DBFile[kLevel2File].is_open() || !DBFile[kLevel3File].is_open())
        return Damaged("ITS FILES ARE NOT OPEN");
    TW.lv2_size = DBFile[kLevel2File].size();
    TW.postings_size = DBFile[kPostingFile].size();
    if (!CheckShape(ix) || !ReadDirectory(ix)) return false;
    const int32_t n = TW.num_blocks;
    const int32_t count = n == 1 ? TW.end : n == 2 ? TW.top + TW.end : 2 * TW.top;
    if (!ReadTermEntries(ix.LV2Addr, count, LV2Info.data())) return false;
    TW.terms_in_mem = count;
    TW.termnum = 0;
    TW.cur_term = 0;
    return true;
}

}  // namespace dk
