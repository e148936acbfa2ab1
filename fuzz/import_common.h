// The importers: an input file read as the builder reads it, first to infer a definition,
// then as records under that definition; a database built from the records (when there
// are few) must pass the checker, in either text form.
#pragma once

#include <filesystem>

#include "dkbuild.h"
#include "fuzz_support.h"

namespace dkfuzz {

constexpr size_t kImportBudget = size_t{1} << 20;

// One text form: code page 437 or UTF-8.
inline void ImportAndBuildAs(const std::string& path, dkbuild::InputFormat format, dk::words::TextForm form) {
    auto inferred = dkbuild::infer_definition(path, format);
    if (!inferred.ok) return;
    inferred.def.word_rule.form = form;
    // A budget to suit a few records: the default reserves hundreds of megabytes, whose
    // shadow memory the sanitizer poisons and clears on every build.
    inferred.def.memory_budget = kImportBudget;
    std::string error;
    auto next = dkbuild::open_input(path, format, inferred.def, &error, [](const std::string&) {});
    if (!next) {
        DKFUZZ_CHECK(!error.empty(), "an input that does not open gives no reason");
        return;
    }
    std::vector<dkbuild::Record> records;
    try {
        dkbuild::Record r;
        while (records.size() < 200 && next(r)) {
            records.push_back(r);
            r = {};
        }
    } catch (const dkbuild::InputError& e) {
        DKFUZZ_CHECK(*e.what() != '\0', "an input error without a message");
        return;
    }
    if (records.size() > 40) return;
    const std::string out = WorkDir() + "/built";
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    const auto built = dkbuild::build_database(inferred.def, records, out);
    if (!built.ok) {
        DKFUZZ_CHECK(!built.error.empty(), "a failed build without a message");
        return;
    }
    // A build that indexed nothing writes a database with no index to offer; the checker
    // says so, and that is what such a database is.
    if (built.postings == 0) return;
    const auto report = dkbuild::check_database(built.cfg_path, out);
    DKFUZZ_CHECK(report.ok(), "a database the builder wrote has problems: " + report.problems.front());
}

inline void ImportAndBuild(const std::string& path, dkbuild::InputFormat format) {
    ImportAndBuildAs(path, format, dk::words::TextForm::Cp437);
    ImportAndBuildAs(path, format, dk::words::TextForm::Utf8);
}

}  // namespace dkfuzz
