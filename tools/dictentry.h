// One entry of a dictd dictionary, split into the parts a reader looks things up by.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dkbuild::detail {

// The fields of an entry's text, (upper-case field name, UTF-8 value), in this order where
// present: HEADWORD (the headword alone), PRONUNCIATION, GRAMMAR, LABELS (sense labels
// such as "constr." or "IBM"), SYNONYMS (further names), SENSES (the short translations,
// "; " between them), TEXT, CATEGORIES, XREFS ({...} references), DATE and YEAR (a closing
// "(YYYY-MM-DD)"). index_headwords are the names the index gives the entry.
//
// Shapes read: a translating dictionary ("château /ʃato/ <n, masc>" and the translations
// on the lines below), an English dictionary ("Abdicative \Ab"di*ca*tive\, a. [L. ...]"
// and indented text), a glossary (the headword, indented pronunciation and grammar lines,
// a blank line, the text) and a computing dictionary (names joined by "%%%" or one per
// line, a blank line, "<categories>" and text).
std::vector<std::pair<std::string, std::string>> dict_entry_fields(const std::string& text,
                                                                   const std::vector<std::string>& index_headwords);

// Whether an index headword names dictionary metadata ("00-database-short",
// "00databaseinfo", "00-gcide-url", ...) rather than an entry.
bool is_dict_header(const std::string& headword);

// The index and dictionary files of a dictionary named by either or by its base name
// (".index", ".dict.dz" or ".dict").
struct DictPaths {
    std::string index, dict;
};
DictPaths dict_paths(const std::string& path);

// The dictionary's own short name (its "00-database-short" entry), or "" when it has none
// or it cannot be read.
std::string dict_title(const std::string& path);

// The dictionary's own short name from the text of its "00-database-short" entry (the
// entry's name on its first line dropped), or "".
std::string dict_short_name(const std::string& entry_text);

}  // namespace dkbuild::detail
