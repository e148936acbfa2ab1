// The UTF-8 word rule (words.cpp chooses it by the rule's text form).
#pragma once

#include "words/words.h"

namespace dk::words::utf8 {

// A cut term is at most this many bytes shorter than its room.
inline constexpr size_t kCutSlack = 8;

uint32_t SplitWords(std::string_view text, uint32_t first_position, std::vector<Word>& out);
void FoldTerm(std::string_view text, bool keep_accents, std::string& out);
// FoldTerm without its shortcuts: case mapping and normalization of the whole text by ICU.
void FoldTermByIcu(std::string_view text, bool keep_accents, std::string& out);
// The bytes of the longest start of term within max_bytes that ends between characters
// (a character's marks stay with it).
size_t CutLength(std::string_view term, size_t max_bytes);
// term: folded, without padding.
void FindTerm(std::string_view text, std::string_view term, bool may_be_cut, bool keep_accents, std::vector<Span>& out);

std::optional<RunPairTerms> RunPairs(std::string_view term, int max_distance);

}  // namespace dk::words::utf8
