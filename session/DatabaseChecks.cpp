/*
 * Compares database bytes with the block CRCs of a check file that is looked for beside the
 * posting file. DatabaseChecks loads that file on first use and keeps it in the run state, and the
 * other functions go through it. Blocks can be checked as they are read, as a range of a whole
 * file in memory, or piece by piece through SequentialCheck. Each way returns nothing when no
 * mismatch was found, which includes data the check file does not cover, and otherwise a message
 * for the user.
 */
#include "session/databasechecks.h"

#include <memory>

#include "delvekit.h"
#include "formats/crc32c.h"
#include "formats/skipfile.h"
#include "runstate.h"
#include "platform/dosfs.h"

namespace dk {

namespace {

struct Opened {
    plat::File file;
    plat::FileView view;
    std::optional<fmt::CheckFile> parsed;
};

// check.file points into the object that opened holds, so the two must be replaced together.
struct ChecksState {
    bool tried = false;
    std::string posting_name;  // the posting file it was looked for beside
    DatabaseCheck check;
    std::shared_ptr<Opened> opened;  // shared: a run state is reset by assignment
};

// A check file is a few bytes per KiB of the database: anything far larger is not one.
constexpr int64_t kLargestCheckFile = int64_t{1} << 32;

void Load(ChecksState& st) {
    // Starting from a fresh state drops the earlier file; tried is set at once, so a missing check
    // file is not looked for again on every call.
    st = ChecksState{};
    st.tried = true;
    st.posting_name = DbName[kPostingFile];
    if (st.posting_name.empty()) return;
    st.check.name = fmt::CheckFileName(st.posting_name);
    if (!plat::file_exists(st.check.name)) return;
    auto o = std::make_shared<Opened>();
    // Set before the first attempt, so that each early return below leaves the state Damaged; only
    // a complete parse changes it to Loaded.
    st.check.state = DatabaseCheck::State::Damaged;
    const int64_t size = o->file.open(st.check.name, "rb") ? o->file.size() : -1;
    if (size <= 0 || size > kLargestCheckFile || !o->view.map(o->file, 0, static_cast<size_t>(size))) {
        st.check.why = "IT CANNOT BE READ";
        return;
    }
    // Its own CRC is left until a block does not match (CheckMismatchMessage): a search
    // reads the CRCs of its blocks only.
    o->parsed = fmt::CheckFile::Parse({o->view.data(), o->view.size()}, &st.check.why, false);
    if (!o->parsed) return;
    st.check.state = DatabaseCheck::State::Loaded;
    // Moving the shared pointer on the next line does not move the object, so this address stays
    // good.
    st.check.file = &*o->parsed;
    st.opened = std::move(o);
}

std::string FileName(fmt::CheckedFile file) {
    switch (file) {
        case fmt::CheckedFile::Postings: return DbName[kPostingFile];
        case fmt::CheckedFile::Level2: return DbName[kLevel2File];
        case fmt::CheckedFile::Level3: return DbName[kLevel3File];
        case fmt::CheckedFile::YearTable: return YearFile;
        case fmt::CheckedFile::SkipFile: return fmt::SkipFileName(DbName[kPostingFile]);
    }
    return "";
}

}  // namespace

const DatabaseCheck& DatabaseChecks() {
    ChecksState& st = RunState<ChecksState>();
    // A changed posting file name means another database, whose check file must be loaded instead.
    if (!st.tried || st.posting_name != DbName[kPostingFile]) Load(st);
    return st.check;
}

// Loads again even under an unchanged name. The state is overwritten in place, so do not keep a
// file pointer from an earlier DatabaseChecks call across this one.
void ReloadDatabaseCheck() { Load(RunState<ChecksState>()); }

// The check file's own CRC is tested first, because a damaged check file says nothing about the
// database. The byte numbers are inclusive: a block at 1024 of length 1024 is reported as 1024 TO
// 2047.
std::string CheckMismatchMessage(fmt::CheckedFile file, const fmt::CheckPart& p, uint64_t j) {
    const DatabaseCheck& check = DatabaseChecks();
    if (check.file && !check.file->own_crc_matches())
        return "THE CHECK FILE " + check.name + " IS DAMAGED: its own CRC does not match";
    const uint64_t from = p.block_offset(j);
    return FileName(file) + " DOES NOT MATCH ITS CHECK FILE " +
           DatabaseChecks().name + " IN BYTES " + std::to_string(from) + " TO " +
           std::to_string(from + p.block_length(j) - 1);
}

std::optional<std::string> VerifyDatabaseBlocks(fmt::CheckedFile file, uint64_t offset, std::span<const uint8_t> bytes) {
    const DatabaseCheck& check = DatabaseChecks();
    if (check.state != DatabaseCheck::State::Loaded || bytes.empty()) return std::nullopt;
    const auto part = check.file->covering(file, offset, bytes.size());
    // Block CRCs can only be compared from a block's start, so a run that begins inside a block is
    // left unchecked.
    if (!part || (offset - part->offset) % part->block != 0) return std::nullopt;
    // j is the block within the part and at the position within bytes: with 1024-byte blocks, 2048
    // bytes into the part gives j = 2.
    for (uint64_t j = (offset - part->offset) / part->block, at = 0; at < bytes.size(); ++j) {
        const auto n = static_cast<size_t>(std::min<uint64_t>(part->block_length(j), bytes.size() - at));
        if (n != part->block_length(j) || fmt::Crc32c(bytes.subspan(at, n)) != part->crc(j))
            return CheckMismatchMessage(file, *part, j);
        at += n;
    }
    return std::nullopt;
}

bool CheckFileCovers(fmt::CheckedFile file) {
    const DatabaseCheck& check = DatabaseChecks();
    return check.state == DatabaseCheck::State::Loaded && check.file->starting(file, 0).has_value();
}

std::optional<std::string> VerifyDatabaseRange(fmt::CheckedFile file, std::span<const uint8_t> whole, uint64_t from,
                                               uint64_t n) {
    const DatabaseCheck& check = DatabaseChecks();
    if (check.state != DatabaseCheck::State::Loaded || n == 0) return std::nullopt;
    const auto part = check.file->covering(file, from, n);
    if (!part) {
        if (!check.file->starting(file, 0)) return std::nullopt;  // a file it does not cover
        return FileName(file) + " DOES NOT MATCH ITS CHECK FILE " + check.name + ": ITS SIZE DIFFERS";
    }
    // Blocks are compared in full even where the range touches only a piece of them, so the whole
    // part must lie in memory.
    if (part->offset + part->length > whole.size())
        return FileName(file) + " DOES NOT MATCH ITS CHECK FILE " + check.name + ": ITS SIZE DIFFERS";
    // The last block is inclusive: with 1024-byte blocks and a part at 0, from = 1000 and n = 100
    // gives blocks 0 to 1099 / 1024 = 1.
    const uint64_t last = (from + n - 1 - part->offset) / part->block;
    for (uint64_t j = (from - part->offset) / part->block; j <= last; ++j) {
        const auto bytes = whole.subspan(static_cast<size_t>(part->block_offset(j)), static_cast<size_t>(part->block_length(j)));
        if (fmt::Crc32c(bytes) != part->crc(j)) return CheckMismatchMessage(file, *part, j);
    }
    return std::nullopt;
}

SequentialCheck::SequentialCheck(fmt::CheckedFile file, uint64_t size) : file_(file) {
    const DatabaseCheck& check = DatabaseChecks();
    if (check.state != DatabaseCheck::State::Loaded) return;
    part_ = check.file->starting(file, 0);
    if (!part_) return;
    // The parts one after another from the start must end where the file does.
    uint64_t end = 0;
    // A part of length zero ends the walk, since it would leave end where it is and the loop would
    // not finish.
    for (auto p = part_; p && p->length > 0; p = check.file->starting(file, end)) end += p->length;
    if (end != size)
        problem_ = FileName(file) + " DOES NOT MATCH ITS CHECK FILE " + check.name + ": ITS SIZE DIFFERS";
}

// Takes pieces of any size in file order, as block_, done_ and crc_ carry over between calls. With
// 1024-byte blocks and pieces of 600, the second piece gives 424 bytes to block 0 and 176 to block
// 1. Once a problem is set, later calls return it without reading further.
std::optional<std::string> SequentialCheck::add(std::span<const uint8_t> bytes) {
    while (part_ && !problem_ && !bytes.empty()) {
        if (block_ == part_->blocks()) {  // on to the part that follows
            part_ = DatabaseChecks().file->starting(file_, part_->offset + part_->length);
            block_ = 0;
            if (!part_ || part_->length == 0) {
                part_.reset();
                break;
            }
            continue;
        }
        const uint64_t want = part_->block_length(block_) - done_;
        const auto n = static_cast<size_t>(std::min<uint64_t>(want, bytes.size()));
        crc_ = fmt::Crc32c(bytes.first(n), crc_);
        done_ += n;
        bytes = bytes.subspan(n);
        if (done_ == part_->block_length(block_)) {
            if (crc_ != part_->crc(block_)) problem_ = CheckMismatchMessage(file_, *part_, block_);
            ++block_;
            done_ = 0;
            crc_ = 0;
        }
    }
    return problem_;
}

}  // namespace dk
