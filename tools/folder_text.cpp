// One document's bytes as a title and a text: plain text, Markdown, HTML (libxml2).
#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <mutex>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include "folder.h"
#include "formats/utf8text.h"
#include "internal.h"

namespace dkbuild::detail {
namespace {

// Judges a document by its name and first bytes, and turns the bytes into a title, a text and
// parts that fit a record. HTML is parsed by libxml2 and its tree gone through twice, for the
// title and then for the text, where the first heading is noted as a substitute title. Markdown is
// searched for a title alone, its markup staying in the text. Splitting works on finished text of
// whatever kind.
bool ends_with_nocase(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && upper(s.substr(s.size() - end.size())) == upper(end);
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// ------------------------------------------------------------------ HTML
struct XmlDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct XmlCharFree {
    void operator()(xmlChar* s) const { xmlFree(s); }
};

std::string_view node_name(const xmlNode* n) {
    return n->name ? std::string_view(reinterpret_cast<const char*>(n->name)) : std::string_view();
}

// Elements whose content is no text of the page.
bool is_hidden(std::string_view tag) {
    // The title is listed because page_title() fetches it separately; it would otherwise appear in
    // the text as well.
    static constexpr std::array<std::string_view, 7> hidden = {"head", "script", "style", "noscript", "template",
                                                               "title", "svg"};
    return std::find(hidden.begin(), hidden.end(), tag) != hidden.end();
}

// Elements that stand apart from the text around them: a paragraph break before and after.
bool is_block(std::string_view tag) {
    static constexpr std::array<std::string_view, 33> blocks = {
        "p",      "div",     "li",     "ul",       "ol",      "dl",     "dt",         "dd",    "tr",
        "table",  "h1",      "h2",     "h3",       "h4",      "h5",     "h6",         "pre",   "blockquote",
        "section", "article", "header", "footer",  "nav",     "aside",  "main",       "hr",    "address",
        "figure", "figcaption", "form", "fieldset", "caption", "details"};
    return std::find(blocks.begin(), blocks.end(), tag) != blocks.end();
}

// Table cells stand apart from their neighbours by a blank ("<td>a</td><td>b</td>" is "a b").
bool is_cell(std::string_view tag) { return tag == "td" || tag == "th"; }

bool is_heading(std::string_view tag) { return tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6'; }

// The text under a node, blank runs as one blank.
std::string node_text(xmlNode* n) {
    // libxml2 returns a fresh copy that the caller must free, or null, which becomes an empty
    // string.
    const std::unique_ptr<xmlChar, XmlCharFree> content(xmlNodeGetContent(n));
    return content ? squeeze_blanks(reinterpret_cast<const char*>(content.get()), '\n') : std::string();
}

// Appends a text node's characters, every run of white space as one blank (inside <pre>,
// line breaks kept).
void append_text(std::string& out, std::string_view s, bool pre) {
    for (char c : s) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (pre && c != '\r') out.push_back(c);
        else if (!space) out.push_back(c);
        else if (!out.empty() && out.back() != ' ' && out.back() != '\n') out.push_back(' ');
    }
}

void paragraph_break(std::string& out) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Safe to repeat: "a" and "a\n" both become "a\n\n", which then stays as it is, so nested
    // blocks closing together leave one blank line.
    if (!out.empty() && !out.ends_with("\n\n")) out += out.back() == '\n' ? "\n" : "\n\n";
}

// The page's text: the tree walked without recursion (a page may nest deeply), through
// each node's children, then its next sibling, else up to the next sibling of an ancestor.
void collect_text(xmlNode* root, std::string& out, std::string& heading) {
    // Counts the open <pre> elements. It goes up on entry and must come down once for each: at
    // once when the element has no children, else on the way up.
    int pre_depth = 0;
    xmlNode* n = root;
    while (n) {
        // Stays false for hidden elements, so everything below them is passed over.
        bool descend = false;
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if (n->content) append_text(out, reinterpret_cast<const char*>(n->content), pre_depth > 0);
        } else if (n->type == XML_ELEMENT_NODE) {
            const std::string tag = [&] {
                std::string t(node_name(n));
                for (char& c : t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
                return t;
            }();
            if (tag == "br") {
                while (!out.empty() && out.back() == ' ') out.pop_back();
                out.push_back('\n');
            } else if (!is_hidden(tag)) {
                if (is_block(tag)) paragraph_break(out);
                if (is_cell(tag) && !out.empty() && out.back() != ' ' && out.back() != '\n') out.push_back(' ');
                // The walk still goes into the heading afterwards, so its words stay in the text
                // too. A heading without text leaves this empty, and the next one is tried.
                if (heading.empty() && is_heading(tag)) heading = node_text(n);
                if (tag == "pre") ++pre_depth;
                descend = n->children != nullptr;
                if (!descend && is_block(tag)) paragraph_break(out);
                if (!descend && tag == "pre") --pre_depth;
            }
        }
        if (descend) {
            n = n->children;
            continue;
        }
        // Leaving n: to its next sibling, else up, closing the blocks left.
        while (n && n != root && !n->next) {
            // Climbs until a node has a next sibling, closing each element on the way. In
            // "<div><p>a</p></div>b", the text "a" leads up through p and div, then on to "b",
            // giving "a", a blank line and "b".
            n = n->parent;
            if (!n || n->type != XML_ELEMENT_NODE) continue;
            std::string tag(node_name(n));
            for (char& c : tag) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            if (is_block(tag)) paragraph_break(out);
            if (tag == "pre") --pre_depth;
        }
        if (!n || n == root) break;
        n = n->next;
    }
}

// The first <title> of the page, wherever the parser put it.
std::string page_title(xmlNode* root) {
    xmlNode* n = root;
    while (n) {
        if (n->type == XML_ELEMENT_NODE && upper(node_name(n)) == "TITLE") return node_text(n);
        // The body is not entered, so the <title> of an svg drawing inside it is not taken for the
        // page's.
        if (n->children && n->type == XML_ELEMENT_NODE && upper(node_name(n)) != "BODY") {
            n = n->children;
            continue;
        }
        while (n && n != root && !n->next) n = n->parent;
        if (!n || n == root) break;
        n = n->next;
    }
    return "";
}

}  // namespace

DocumentKind document_kind(std::string_view name) {
    // The suffix goes first, so "a.md.gz" counts as Markdown.
    if (ends_with_nocase(name, ".gz")) name.remove_suffix(3);
    if (ends_with_nocase(name, ".md") || ends_with_nocase(name, ".markdown")) return DocumentKind::Markdown;
    if (ends_with_nocase(name, ".html") || ends_with_nocase(name, ".htm") || ends_with_nocase(name, ".xhtml"))
        return DocumentKind::Html;
    return DocumentKind::Plain;
}

std::string binary_reason(std::string_view bytes, DocumentKind kind) {
    std::string_view block = bytes.substr(0, std::min(bytes.size(), kSniffBytes));
    if (const size_t zero = block.find('\0'); zero != std::string_view::npos)
        return "a zero byte at offset " + std::to_string(zero);
    // A page may declare another character set, so only the zero byte test applies to HTML.
    if (kind == DocumentKind::Html) return "";
    // A character that the end of the block cuts is judged by the bytes it has.
    if (bytes.size() > block.size()) {
        // If the byte after the block continues a character, steps back to that character's first
        // byte and leaves it out of the check. A three-byte character at 8190 to 8192 thus
        // shortens the block to 8190 bytes.
        size_t end = block.size();
        while (end > 0 && block.size() - end < 3 && is_continuation(bytes[end])) --end;
        block = block.substr(0, end);
    }
    if (const size_t bad = dk::fmt::FirstInvalidUtf8(block); bad != std::string_view::npos)
        return "bytes that are not UTF-8 at offset " + std::to_string(bad);
    return "";
}

DocumentText html_document(std::string_view bytes) {
    static std::once_flag init;
    std::call_once(init, [] { xmlInitParser(); });
    DocumentText out;
    constexpr int kOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    // The parser takes its length as an int, so the size is capped before the conversion.
    const int size = static_cast<int>(std::min<size_t>(bytes.size(), std::min<size_t>(kMaxDocumentBytes, INT_MAX)));
    const std::unique_ptr<xmlDoc, XmlDocFree> doc(htmlReadMemory(bytes.data(), size, nullptr, nullptr, kOptions));
    if (!doc) return out;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) return out;
    std::string heading;
    out.title = page_title(root);
    collect_text(root, out.text, heading);
    while (!out.text.empty() && (out.text.back() == '\n' || out.text.back() == ' ')) out.text.pop_back();
    // The heading is filled in by collect_text(), which therefore has to run first.
    if (out.title.empty()) out.title = heading;
    return out;
}

std::string markdown_title(std::string_view text) {
    std::string prev;  // the line before, when it may be underlined
    bool fenced = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string line = trim(text.substr(start, nl - start));
        start = nl + 1;
        if (line.starts_with("```") || line.starts_with("~~~")) {
            fenced = !fenced;
            // Without this, a "---" after the fenced block would turn the line before the block
            // into a title.
            prev.clear();
            continue;
        }
        if (fenced) continue;
        if (line.starts_with('#')) {
            const size_t hashes = line.find_first_not_of('#');
            if (hashes == std::string::npos && line.size() <= 6) continue;  // an empty heading
            // One to six hashes and then a blank make a heading; "#tag" does not and goes on as an
            // ordinary line.
            if (hashes != std::string::npos && hashes <= 6 && (line[hashes] == ' ' || line[hashes] == '\t')) {
                // "## Intro ##" becomes "Intro ##", then "Intro " without the closing hashes, and
                // "Intro" after the last trim.
                std::string title = trim(line.substr(hashes));
                while (!title.empty() && title.back() == '#') title.pop_back();  // closing hashes
                if (!trim(title).empty()) return trim(title);
            }
        }
        const bool underline = line.size() >= 2 && (line.find_first_not_of('=') == std::string::npos ||
                                                     line.find_first_not_of('-') == std::string::npos);
        // After a blank line there is no text to underline, so a "---" there is a rule and not a
        // heading mark.
        if (underline && !prev.empty()) return prev;
        prev = line;
    }
    return "";
}

std::vector<std::string> split_parts(std::string_view text, size_t max_bytes) {
    std::vector<std::string> parts;
    // Four bytes are the longest UTF-8 character, so a part has room for at least one.
    max_bytes = std::max<size_t>(max_bytes, 4);
    while (text.size() > max_bytes) {
        const std::string_view room = text.substr(0, max_bytes);
        size_t cut = room.rfind("\n\n");
        size_t skip = 2;
        // A break in the first half of the room is refused, as it would leave a very short part.
        // With 50000 bytes, a paragraph end at 20000 is passed over and a line end is tried next.
        if (cut == std::string_view::npos || cut < max_bytes / 2) {
            cut = room.rfind('\n');
            skip = 1;
        }
        if (cut == std::string_view::npos || cut < max_bytes / 2) {
            cut = room.rfind(' ');
            skip = 1;
        }
        if (cut == std::string_view::npos || cut < max_bytes / 2) {
            cut = dk::fmt::Utf8CutBefore(text, max_bytes);
            if (cut == 0) cut = max_bytes;  // no character boundary: not UTF-8, cut anywhere
            skip = 0;
        }
        parts.emplace_back(text.substr(0, cut));
        // The separator belongs to neither part. With a limit of 10, "aaaaaaa", a blank line and
        // "bbbb" are cut at 7, two bytes are skipped and "bbbb" remains.
        text.remove_prefix(cut + skip);
    }
    parts.emplace_back(text);
    return parts;
}

}  // namespace dkbuild::detail
