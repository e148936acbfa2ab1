// The window of up to 15 loaded hit records and its moves through the hit list.
#include <algorithm>
#include <new>

#include "colours.h"
#include "include/messages.h"
#include "show/show.h"
#include "utils/utils.h"

namespace dk {

std::array<RecordCopy, kWindowSlots> RecAddr;
int16_t MinRec = 0, MaxRec = -1, NumInMem = 0, RecNum = 0, FieldsInRecord = 0;
int32_t TopRec = 0, BtmRec = 0, CurRec = 0;
int32_t MinBuff = 0, MinOffset = 0, MaxBuff = 0, MaxOffset = 0;
uint16_t RecLen = 0;

namespace {

// Hit entries past the search's hit buffer come from the hit file, one block of up to
// 8000 entries at a time; the block is placed so that a window load in either direction
// needs at most one read.
class HitFileBlock {
public:
    // Makes entries first .. first + count - 1 available (at most one read). False when
    // the hit file cannot give them.
    bool Fetch(int64_t first, int64_t count) {
        if (count <= 0) return true;
        const int64_t last = first + count - 1;
        if (last < static_cast<int64_t>(HitBuffer.size())) return true;
        if (first >= start_ && last < start_ + static_cast<int64_t>(entries_.size())) return true;
        return Read(first, last);
    }
    // Entry `index` (0-based); Fetch has made it available.
    [[nodiscard]] const HitEntry* At(int64_t index) const {
        if (index < 0) return nullptr;
        if (index < static_cast<int64_t>(HitBuffer.size())) return &HitBuffer[static_cast<size_t>(index)];
        const int64_t k = index - start_;
        if (k < 0 || k >= static_cast<int64_t>(entries_.size())) return nullptr;
        return &entries_[static_cast<size_t>(k)];
    }
    void Close() {
        file_.close();
        entries_.clear();
        start_ = 0;
    }
    uint64_t blocks_read = 0;

private:
    bool Read(int64_t first, int64_t last) {
        const int64_t hits = Hits;
        // A block starting at the first entry wanted, moved back so that it ends by the
        // last hit: it then also covers the entries before, for backward loads.
        int64_t start = std::min(first, std::max<int64_t>(0, hits - kBufferEntries));
        if (last - start >= kBufferEntries) start = last - kBufferEntries + 1;
        const int64_t n = std::min<int64_t>(kBufferEntries, hits - start);
        if (n <= 0 || last >= start + n) return false;
        if (!file_.is_open() && !file_.open(Lfile, "rb")) return false;
        entries_.resize(static_cast<size_t>(n));
        const size_t bytes = static_cast<size_t>(n) * sizeof(HitEntry);
        ++blocks_read;
        if (!file_.seek(start * static_cast<int64_t>(sizeof(HitEntry)))) {
            entries_.clear();
            return false;
        }
        // A hit file cut short still gives the entries it holds.
        entries_.resize(file_.read(entries_.data(), bytes) / sizeof(HitEntry));
        start_ = start;
        return last < start_ + static_cast<int64_t>(entries_.size());
    }
    plat::File file_;
    std::vector<HitEntry> entries_;
    int64_t start_ = 0;
};

HitFileBlock& HitSource() {
    static HitFileBlock source;
    return source;
}

int64_t EntryIndex(int32_t buff, int32_t offset) {
    return static_cast<int64_t>(buff) * kBufferEntries + offset / 8;
}

void StepForward(int32_t& buff, int32_t& offset) {
    offset += 8;
    if (offset >= kBufferBytes) {
        ++buff;
        offset = 0;
    }
}

void StepBack(int32_t& buff, int32_t& offset) {
    offset -= 8;
    if (offset < 0) {
        --buff;
        offset = kBufferBytes - 8;
    }
}

// Reads the record of the hit entry at (buff, offset) into slot `slot`. False when no
// memory is left for the copy.
bool LoadSlot(int slot, int32_t buff, int32_t offset) {
    RecordCopy& copy = RecAddr[static_cast<size_t>(slot)];
    const HitEntry* entry = HitSource().At(EntryIndex(buff, offset));
    try {
        copy.bytes.assign(entry != nullptr ? entry->RecordLen : 0, 0);
    } catch (const std::bad_alloc&) {
        copy = RecordCopy{};
        return false;
    }
    copy.loaded = true;
    copy.short_read = entry == nullptr;
    if (entry == nullptr) return true;
    RecLen = entry->RecordLen;
    plat::File& records = DBFile[kRecordFile];
    size_t got = 0;
    if (records.is_open() && records.seek(entry->RecordAddr)) got = records.read(copy.bytes.data(), RecLen);
    if (got < RecLen) {
        copy.bytes.resize(got);
        copy.short_read = true;
    }
    return true;
}

void ClearRecordArea() { W_CLEAR(0, 5, 1, 19, 78, Attr(Role::ListText)); }

}  // namespace

void CloseHitFile() { HitSource().Close(); }
uint64_t HitBlocksRead() { return HitSource().blocks_read; }

void LoadNextRecs() {
    if (BtmRec >= Hits) return;
    ClearRecordArea();
    MinBuff = MaxBuff;
    MinOffset = MaxOffset;
    MinRec = 0;
    MaxRec = static_cast<int16_t>(BtmRec + kWindowSlots < Hits ? kWindowSlots - 1 : Hits - BtmRec - 1);
    HitSource().Fetch(EntryIndex(MaxBuff, MaxOffset), MaxRec + 1);
    for (RecNum = 0; RecNum <= MaxRec; ++RecNum) {
        if (!LoadSlot(RecNum, MaxBuff, MaxOffset)) break;
        StepForward(MaxBuff, MaxOffset);
    }
    MaxRec = static_cast<int16_t>(RecNum - 1);
    TopRec = BtmRec + 1;
    BtmRec = TopRec + MaxRec;
}

void LoadPrevRecs() {
    if (TopRec <= 1) return;
    ClearRecordArea();
    MaxBuff = MinBuff;
    MaxOffset = MinOffset;
    StepBack(MinBuff, MinOffset);
    if (TopRec > kWindowSlots) {
        MinRec = 0;
        MaxRec = kWindowSlots - 1;
    } else {
        MinRec = 1;
        MaxRec = static_cast<int16_t>(TopRec - 1);
    }
    const int64_t last = EntryIndex(MinBuff, MinOffset);
    HitSource().Fetch(last - (MaxRec - MinRec), MaxRec - MinRec + 1);
    for (RecNum = MaxRec; RecNum >= MinRec; --RecNum) {
        if (!LoadSlot(RecNum, MinBuff, MinOffset)) break;
        StepBack(MinBuff, MinOffset);
    }
    ++RecNum;
    StepForward(MinBuff, MinOffset);
    MinRec = RecNum;
    BtmRec = TopRec - 1;
    TopRec = BtmRec - (MaxRec - MinRec);
}

void FreeRecs() {
    for (int i = std::max<int>(MinRec, 0); i <= MaxRec && i < kWindowSlots; ++i)
        RecAddr[static_cast<size_t>(i)] = RecordCopy{};
}

void StartAtFirstHit() {
    FreeRecs();
    MaxBuff = MinBuff = 0;
    MaxOffset = MinOffset = 0;
    CurRec = BtmRec = TopRec = 0;
    LoadNextRecs();
    CurRec = 1;
    NumInMem = MinRec;
}

void GoToHit(int32_t n) {
    FreeRecs();
    CurRec = n;
    BtmRec = n - 1;
    MaxBuff = (n - 1) / kBufferEntries;
    MaxOffset = ((n - 1) - kBufferEntries * MaxBuff) * 8;
    LoadNextRecs();
    NumInMem = MinRec;
}

void GoToLastHit() {
    FreeRecs();
    MinBuff = MaxBuff = Hits / kBufferEntries;
    MinOffset = (Hits - kBufferEntries * MinBuff) * 8;
    TopRec = Hits + 1;
    LoadPrevRecs();
    CurRec = Hits;
    NumInMem = MaxRec;
}

void NextRecordFromFull() {
    if (NumInMem == MaxRec) {
        FreeRecs();
        LoadNextRecs();
        CurRec = TopRec;
        NumInMem = MinRec;
    } else {
        ++CurRec;
        ++NumInMem;
    }
}

void PrevRecordFromFull() {
    if (NumInMem == MinRec) {
        FreeRecs();
        LoadPrevRecs();
        CurRec = BtmRec;
        NumInMem = MaxRec;
    } else {
        --CurRec;
        --NumInMem;
    }
}

}  // namespace dk
