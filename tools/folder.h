// A folder of documents as records: the walk over the folder and how one document's bytes
// become a title and a text (plain text, Markdown, HTML).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dkbuild::detail {

// The bytes of the first block decide whether a file is text.
constexpr size_t kSniffBytes = 8192;
// A document's text (inflated, for a .gz) longer than this is skipped; a compressed file is
// never inflated further.
constexpr size_t kMaxDocumentBytes = 32u << 20;
// A record holds at most 65,535 bytes: a longer text is split into parts of at most this.
constexpr size_t kMaxPartBytes = 50000;

enum class DocumentKind { Plain, Markdown, Html };
// By the file name, a compression suffix (".gz") left out: .md .markdown; .html .htm .xhtml.
DocumentKind document_kind(std::string_view name);

// Why the first block of a document's bytes makes it binary, or "" for text: a zero byte,
// or (except in HTML, whose parser follows the page's declared character set) bytes that are
// not UTF-8; a character cut by the end of the block counts as UTF-8.
std::string binary_reason(std::string_view bytes, DocumentKind kind);

struct DocumentText {
    std::string title;  // "" when the document names none
    std::string text;   // UTF-8; "\n\n" between paragraphs
};
// An HTML page through libxml2's HTML parser (no network, no external entities): its
// <title>, else its first heading, and the text of its body, blocks as paragraphs, scripts
// and styles left out.
DocumentText html_document(std::string_view bytes);
// The first heading of a Markdown text ("# Title", or a line underlined by === or ---),
// outside fenced code; "" when there is none.
std::string markdown_title(std::string_view text);

// A text in parts of at most max_bytes, each cut after a paragraph, else a line, else a
// blank, else a character; one part when it fits (an empty text is one empty part).
std::vector<std::string> split_parts(std::string_view text, size_t max_bytes);

}  // namespace dkbuild::detail
