// Reads the items of a configuration file held in memory: text items ending in "~",
// decimal numbers and blank-separated words. Every read stays inside the buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dk {

class CfgReader {
public:
    explicit CfgReader(std::string bytes) : data_(std::move(bytes)) {}

    // All characters up to the next "~", then the "~" and the white space after it.
    // Nothing when no "~" follows or the text is empty.
    std::optional<std::string> text_item();
    // A decimal integer after white space; nothing (position unchanged) when none follows.
    std::optional<int64_t> number();
    // A run of non-blank characters followed by skipped white space.
    std::optional<std::string> word();
    // One non-blank character after white space.
    std::optional<char> character();
    // The characters up to the "~" from the current position, without skipping anything
    // first (field names keep their leading blanks).
    std::optional<std::string> raw_text_item_no_skip();
    void skip_white();
    void skip_line();  // up to and including the next line feed
    [[nodiscard]] bool at_end() const { return pos_ >= data_.size(); }
    [[nodiscard]] size_t pos() const { return pos_; }
    void set_pos(size_t p) { pos_ = p; }
    // 1-based line of the current position, for messages.
    [[nodiscard]] int line() const;

private:
    std::string data_;
    size_t pos_ = 0;
};

}  // namespace dk
