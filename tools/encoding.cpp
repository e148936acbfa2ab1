// The database's text form: the names of --encoding and the choice of Auto.
#include <algorithm>
#include <memory>

#include "dkbuild.h"
#include "internal.h"

namespace dkbuild {

// Translates encoding names to values and back, and settles the text form before a database is
// built. A fixed encoding takes a single build; Auto builds in strict code page 437 first and, if
// a record reader throws TextFormNeeded, builds a second time as UTF-8. The input is then opened
// again, so the opener must be able to start from the beginning twice.
std::optional<Encoding> encoding_named(std::string_view name) {
    const std::string n = detail::upper(name);
    if (n == "AUTO") return Encoding::Auto;
    if (n == "CP437") return Encoding::Cp437;
    if (n == "UTF-8" || n == "UTF8") return Encoding::Utf8;
    return std::nullopt;
}

const char* encoding_name(Encoding e) {
    switch (e) {
        case Encoding::Auto: return "auto";
        case Encoding::Cp437: return "cp437";
        case Encoding::Utf8: return "utf-8";
    }
    return "auto";
}

namespace {

BuildResult build_once(const DbDefinition& def, const InputOpener& open, const std::string& out_dir) {
    std::string error;
    auto next = open(def, &error);
    if (!next) {
        BuildResult r;
        r.error = error;
        return r;
    }
    return build_database_stream(def, next, out_dir);
}

}  // namespace

BuildResult build_database_inputs(const DbDefinition& def, const InputOpener& open, const std::string& out_dir) {
    DbDefinition d = def;
    d.strict_cp437 = false;
    if (def.encoding != Encoding::Auto) {
        d.word_rule.form = def.encoding == Encoding::Utf8 ? dk::words::TextForm::Utf8 : dk::words::TextForm::Cp437;
        return build_once(d, open, out_dir);
    }
    // First as code page 437, stopping at the first character the code page lacks; the
    // inputs' warnings are held until it is known that this attempt stands.
    d.word_rule.form = dk::words::TextForm::Cp437;
    d.strict_cp437 = true;
    std::vector<std::string> held;
    std::string needed;
    const auto warn = def.warn;
    // The sink refers to the local list, so it serves this attempt alone and is replaced before
    // the second one.
    d.warn = [&held](const std::string& w) { held.push_back(w); };
    const InputOpener noting = [&](const DbDefinition& dd, std::string* error) -> std::function<bool(Record&)> {
        auto next = open(dd, error);
        if (!next) return next;
        return [next, &needed](Record& r) {
            try {
                return next(r);
            } catch (const TextFormNeeded& e) {
                // The message is noted before the exception goes on, because it is the signal
                // below that a second build is due.
                needed = e.what();
                throw;
            }
        };
    };
    BuildResult r = build_once(d, noting, out_dir);
    // Other failures leave this empty too: they return with their error, without a second build.
    if (needed.empty()) {
        if (warn)
            for (const auto& w : held) warn(w);
        return r;
    }
    d.word_rule.form = dk::words::TextForm::Utf8;
    d.strict_cp437 = false;
    // Warnings held from the first attempt are dropped here; the second reads the input anew and
    // reports straight to the caller.
    d.warn = warn;
    r = build_once(d, open, out_dir);
    r.text_form_note = "the database is UTF-8, since the input holds characters that code page 437 lacks (first: " +
                       needed + "); --encoding cp437 transliterates them instead";
    return r;
}

}  // namespace dkbuild
