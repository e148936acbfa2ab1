// The database's check file (formats/checkfile.h) as the search and the term lookup use it:
// found beside the session's posting file and opened when first asked for, its parts
// looked up, blocks read from a database file verified against their CRCs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/checkfile.h"

namespace dk {

struct DatabaseCheck {
    enum class State { Absent, Damaged, Loaded } state = State::Absent;
    std::string name;  // the check file's DOS path
    std::string why;   // what is wrong with a damaged one
    const fmt::CheckFile* file = nullptr;  // when loaded
};

// The check file of the session's posting file, opened when first asked for (and again for
// another posting file, or after ReloadDatabaseCheck).
const DatabaseCheck& DatabaseChecks();
void ReloadDatabaseCheck();

// What a read of a database file found: nothing when the check file covers no such part or
// every block matched; else the message that fails the read, naming the file and the part.
// `bytes` are the file's bytes from offset on, a whole number of the covering part's blocks
// from a block's start (the part's last block may be shorter).
std::optional<std::string> VerifyDatabaseBlocks(fmt::CheckedFile file, uint64_t offset, std::span<const uint8_t> bytes);
// Bytes [from, from + n) of a file seen whole in memory (`whole` from its first byte),
// verified by every block of the file's part that holds one of them: nothing when they
// match or the check file has no part for the file (CheckFileCovers), else the message that
// names the file and the block (also when the file's size is not the part's).
std::optional<std::string> VerifyDatabaseRange(fmt::CheckedFile file, std::span<const uint8_t> whole, uint64_t from,
                                               uint64_t n);
// Whether the session's check file is loaded and has a part for that file (one made before
// the skip file was covered has none for it).
bool CheckFileCovers(fmt::CheckedFile file);
// The message for block j of part p of file, read with a CRC other than the check file's.
std::string CheckMismatchMessage(fmt::CheckedFile file, const fmt::CheckPart& p, uint64_t j);

// A file's part read from its start to its end in pieces of any size (the year table),
// each block verified when its last byte arrives; nothing to verify without a check file.
class SequentialCheck {
public:
    // The part of `file` that starts at 0; a file whose size is not the part's fails at once.
    SequentialCheck(fmt::CheckedFile file, uint64_t size);
    // The next bytes; the message once a block does not match (or the size differed).
    std::optional<std::string> add(std::span<const uint8_t> bytes);

private:
    fmt::CheckedFile file_;
    std::optional<fmt::CheckPart> part_;
    std::optional<std::string> problem_;
    uint64_t block_ = 0, done_ = 0;
    uint32_t crc_ = 0;
};

}  // namespace dk
