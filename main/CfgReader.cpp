/*
 * Moves one cursor, pos_, through the configuration text, so calls must follow the order of the
 * items in it. Text items and words also consume the white space behind them; numbers and single
 * characters skip only what precedes them.
 */
#include "main/CfgReader.h"

#include <algorithm>
#include <cctype>

namespace dk {

namespace {
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

void CfgReader::skip_white() {
    while (pos_ < data_.size() && is_white(data_[pos_])) ++pos_;
}

void CfgReader::skip_line() {
    while (pos_ < data_.size() && data_[pos_] != '\n') ++pos_;
    if (pos_ < data_.size()) ++pos_;
}

std::optional<std::string> CfgReader::raw_text_item_no_skip() {
    const size_t tilde = data_.find('~', pos_);
    // On an immediate tilde pos_ stays put, so a repeated call fails again until the caller moves
    // on.
    if (tilde == std::string::npos || tilde == pos_) return std::nullopt;
    std::string text = data_.substr(pos_, tilde - pos_);
    pos_ = tilde + 1;
    return text;
}

std::optional<std::string> CfgReader::text_item() {
    auto text = raw_text_item_no_skip();
    if (text) skip_white();
    return text;
}

std::optional<int64_t> CfgReader::number() {
    const size_t start = pos_;
    skip_white();
    size_t p = pos_;
    bool negative = false;
    if (p < data_.size() && (data_[p] == '-' || data_[p] == '+')) {
        negative = data_[p] == '-';
        ++p;
    }
    if (p >= data_.size() || !std::isdigit(static_cast<unsigned char>(data_[p]))) {
        pos_ = start;
        return std::nullopt;
    }
    int64_t value = 0;
    while (p < data_.size() && std::isdigit(static_cast<unsigned char>(data_[p]))) {
        // Capping at 2^40 after each digit keeps value * 10 inside 64 bits however long the number
        // is; the remaining digits are still consumed.
        value = std::min<int64_t>(value * 10 + (data_[p] - '0'), int64_t{1} << 40);
        ++p;
    }
    pos_ = p;
    return negative ? -value : value;
}

std::optional<std::string> CfgReader::word() {
    skip_white();
    if (at_end()) return std::nullopt;
    const size_t start = pos_;
    while (pos_ < data_.size() && !is_white(data_[pos_])) ++pos_;
    std::string w = data_.substr(start, pos_ - start);
    skip_white();
    return w;
}

std::optional<char> CfgReader::character() {
    skip_white();
    if (at_end()) return std::nullopt;
    return data_[pos_++];
}

int CfgReader::line() const {
    // The min keeps the range valid when set_pos went beyond the data. A position on a line feed
    // still counts as the line it ends.
    return 1 + static_cast<int>(std::count(data_.begin(), data_.begin() + static_cast<long>(std::min(pos_, data_.size())), '\n'));
}

}  // namespace dk
