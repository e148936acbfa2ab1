// JSON Lines input: one JSON object per line, parsed by nlohmann-json.
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "internal.h"
#include "named_input.h"

namespace dkbuild::detail {
namespace {

// Turns a file with one JSON object on a line into records, one for a call of the function that
// jsonl_source returns. A call gathers a line byte by byte under the cap, parses it and has
// flatten walk the object, appending name and value pairs to the record. The open file, the line
// count and the meter are held through shared pointers, so a copy of the function goes on where
// the other stopped. A file that cannot be opened is reported through error, and later failures
// throw InputError.
constexpr int kMaxDepth = 64;  // nesting deeper than this is refused, not followed

// The values of a JSON value under a name: objects add ".key" to it, arrays repeat it.
void flatten(const nlohmann::json& v, const std::string& name, NamedRecord& out, int depth, const std::string& where) {
    // The object of the line has depth 0 and each object or array inside adds one, so values at
    // depth 64 still pass and one at 65 throws.
    if (depth > kMaxDepth) throw InputError(where + ": the object is nested more than " + std::to_string(kMaxDepth) + " levels deep");
    switch (v.type()) {
        case nlohmann::json::value_t::object:
            // {"a":{"b":[1,2]}} gives "a.b" twice, with 1 and then 2. The library's default object
            // type keeps its keys sorted, so values come in key order, not in the order of the
            // line.
            for (const auto& [key, item] : v.items()) flatten(item, name.empty() ? key : name + "." + key, out, depth + 1, where);
            break;
        case nlohmann::json::value_t::array:
            for (const auto& item : v) flatten(item, name, out, depth + 1, where);
            break;
        case nlohmann::json::value_t::string: out.values.emplace_back(name, v.get<std::string>()); break;
        case nlohmann::json::value_t::boolean: out.values.emplace_back(name, v.get<bool>() ? "true" : "false"); break;
        case nlohmann::json::value_t::null:
        // A null adds no pair at all, unlike an empty string, which adds one with an empty value.
        case nlohmann::json::value_t::discarded: break;
        default: out.values.emplace_back(name, v.dump()); break;  // numbers as written
    }
}

// nlohmann's message without its "[json.exception...] parse error at line 1, column 5: ".
std::string parse_problem(const nlohmann::json::exception& e) {
    std::string what = e.what();
    if (const size_t colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
    return what;
}

}  // namespace

NamedSource jsonl_source(const std::string& path, std::string* error, std::shared_ptr<InputMeter> meter, size_t cap) {
    // FilePtr can only be moved, and the shared pointer around it keeps the lambda below copyable.
    auto f = std::make_shared<FilePtr>(open_file(path, "rb"));
    if (!*f) {
        *error = path + ": cannot be read";
        return {};
    }
    std::error_code ec;
    if (const auto size = std::filesystem::file_size(path, ec); meter && !ec) meter->total = size;
    auto line_no = std::make_shared<long>(0);
    return [f, line_no, path, meter, cap](NamedRecord& rec) {
        std::string line;
        for (;;) {
            line.clear();
            int c = 0;
            while ((c = std::fgetc(f->get())) != EOF && c != '\n') {
                // Tested before the byte is added: a line of exactly cap bytes passes, and one
                // byte more throws.
                if (line.size() >= cap)
                    throw InputError(path + ":" + std::to_string(*line_no + 1) + ": expected " +
                                     record_input_limit("a line", cap) + " (one JSON object per line)");
                line.push_back(static_cast<char>(c));
            }
            // A last line without a line feed is still parsed, and the next call then ends here.
            if (c == EOF && line.empty()) {
                if (std::ferror(f->get())) throw InputError(path + ": cannot be read to its end");
                return false;
            }
            ++*line_no;
            if (meter) meter->done += line.size() + 1;
            if (*line_no == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
            // Blank lines are skipped after they were counted, so messages keep the file's own
            // line numbers.
            if (trim_view(line).empty()) continue;
            const std::string where = path + ":" + std::to_string(*line_no);
            nlohmann::json v;
            try {
                v = nlohmann::json::parse(line);
            } catch (const nlohmann::json::parse_error& e) {
                // The column is the parser's byte position, so a letter of two bytes counts as
                // two.
                throw InputError(where + ": column " + std::to_string(e.byte) + ": " + parse_problem(e) +
                                 " (expected one JSON object on the line)");
            } catch (const nlohmann::json::exception& e) {
                // A number beyond the range of a double ("1e400") and the like.
                throw InputError(where + ": " + parse_problem(e) + " (expected one JSON object on the line)");
            }
            if (!v.is_object()) throw InputError(where + ": expected a JSON object ({...}), found " + std::string(v.type_name()));
            // Starts from an empty record, as flatten only appends and values of the previous line
            // would stay.
            rec = NamedRecord{};
            rec.origin = where;
            rec.line = *line_no;
            flatten(v, "", rec, 0, where);
            return true;
        }
    };
}

}  // namespace dkbuild::detail
