// Support shared by the fuzz harnesses: a small sound database built once per process, the
// inputs' container of replacement database files, key scripts decoded from bytes, and a
// session of the program on the headless platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "srch/srch.h"

// Every harness defines these two; replay_main.cpp and libFuzzer call them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace dkfuzz {

// A finding that is not a crash (a wrong answer, a missing message): report and abort, so
// that libFuzzer and the replay test stop on it as on a sanitizer report.
[[noreturn]] void Fail(const std::string& what);
#define DKFUZZ_CHECK(cond, what)                                   \
    do {                                                           \
        if (!(cond)) ::dkfuzz::Fail(std::string(#cond) + ": " + (what)); \
    } while (0)

// The files of a database, by slot; the check file and the skip file are optional (a slot
// of no bytes is no file).
enum Slot : uint8_t { kCfg, kPostings, kLevel2, kLevel3, kRecords, kHelp, kYears, kExtra, kCheck, kSkip, kSlots };
const char* SlotName(Slot s);  // "DB.cfg", "DB.PST", ...; kExtra "EXTRA" (harness data)
bool IsOptionalSlot(Slot s);

// The sound database: 40 records with a title, words, a year and a year span; indexes of
// title words, all words, identifiers, years (numeric) and the year table; two browse
// formats; database help. Built once per process, with fixed file times, so that seeds
// written by one process (search-set identification lines) match in another.
const std::map<Slot, std::string>& SoundFiles();
// The check file and the skip file the build wrote beside the sound database (not among
// SoundFiles(): a harness that damages the other files is then not stopped by their CRCs).
const std::string& SoundOptionalFile(Slot s);

// The record address and length of every record of the sound database, ascending.
const std::vector<std::pair<uint32_t, uint16_t>>& SoundRecordAddresses();

// An input as database files: a sequence of (slot byte, 32-bit little-endian length,
// bytes). A slot not given keeps its sound file; a length past the end is cut there.
std::map<Slot, std::string> Unpack(const uint8_t* data, size_t size);
std::string Pack(const std::map<Slot, std::string>& files);

// A fresh working directory (the process's current directory while a harness runs), with
// the database files written into it; drive E: maps to it.
std::string WriteDatabase(const std::map<Slot, std::string>& files);
std::string WorkDir();

// A key script: each byte is a step (printable characters are typed; other values choose
// an extended key, Enter, Esc, Backspace, Tab, a mouse click at the cell the next two
// bytes give, or a pause of the virtual clock).
std::deque<plat::ScriptStep> DecodeKeys(std::string_view bytes, size_t max_steps = 400);
// Installs the headless platform with that script.
plat::HeadlessBackend& InstallHeadless(std::deque<plat::ScriptStep> script, bool mouse = true);

// Starts a batch session on the database in WorkDir() (configuration DB.cfg, drive E:).
// 0 when it started, otherwise the exit status start-up ended with (its messages are in
// ExitMessages()).
int StartBatchSession(const std::vector<std::string>& commands = {});

// The input as database files (Unpack), written, with the platform installed without input
// and a batch session started on them: the bytes of slot kExtra when the session started.
std::optional<std::string> StartSessionOn(const uint8_t* data, size_t size);

// A search's report, kept: its notices and its failure.
struct KeptReport : dk::SearchReport {
    std::vector<std::string> notices;
    std::string failure_text;
    bool failed = false, ended = false;
    void notice(const std::string& text) override { notices.push_back(text); }
    void failure(const std::string& text) override {
        DKFUZZ_CHECK(!failed, "a search reported two failures");
        failed = true;
        failure_text = text;
    }
    void finished() override { ended = true; }
    [[nodiscard]] bool said_something() const { return failed || !notices.empty(); }
};

// Seed inputs for every harness, by harness name.
std::map<std::string, std::vector<std::string>> AllSeeds();

// Reads a whole host file ("" when missing).
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, std::string_view bytes);

}  // namespace dkfuzz
