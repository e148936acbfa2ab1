// Support shared by the fuzz harnesses.
#include "fuzz_support.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "dkbuild.h"
#include "formats/record.h"
#include "main/main.h"
#include "query/setfile.h"
#include "utils/utils.h"
#include "platform/dosfs.h"
#include "platform/pckeys.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace dkfuzz {

// Aborting skips the exit handlers, so after a finding the directory made by ProcessDir stays on
// disk with the files that led to it.
void Fail(const std::string& what) {
    std::fprintf(stderr, "dkfuzz: FINDING: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

const char* SlotName(Slot s) {
    // Indexed by the slot's number, so the names must stay in the order of enum Slot: kPostings is
    // 1 and gives "DB.PST", kSkip is 9 and gives "DB.SKP".
    static const char* const kNames[kSlots] = {"DB.cfg", "DB.PST", "DB.LV2", "DB.LV3", "DB.REC",
                                               "DB.HLP", "DB.YRS", "EXTRA",  "DB.CRC", "DB.SKP"};
    return s < kSlots ? kNames[s] : "EXTRA";
}

bool IsOptionalSlot(Slot s) { return s == kCheck || s == kSkip; }

// A stream that failed to open yields no characters, so a missing file reads as "" and callers
// test for emptiness instead of an error.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
    // Truncation matters when a shorter file replaces a longer one: no tail of the old bytes may
    // remain.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// The directory is made on the first call and its path is kept for the life of the process. The
// process id in the name keeps harnesses that run side by side apart.
std::string ProcessDir() {
    static const std::string dir = [] {
        const fs::path p = fs::temp_directory_path() / ("dkfuzz-" + std::to_string(::getpid()));
        // Process ids are reused, so a directory left by an aborted run may already have this
        // name; its files must not mix with the new ones.
        fs::remove_all(p);
        // WriteDatabase makes "work" the current directory and lists it, so it has to exist before
        // the first database is written.
        fs::create_directories(p / "work");
        // Leave no directory behind when the process ends normally.
        std::atexit([] {
            std::error_code ec;
            // The process usually stands in "work", and some systems refuse to remove a current
            // directory, so it steps out first. The error_code forms are used because an exception
            // leaving an exit handler would end the process. The path is built again because a
            // handler for atexit cannot capture p.
            fs::current_path(fs::temp_directory_path(), ec);
            fs::remove_all(fs::temp_directory_path() / ("dkfuzz-" + std::to_string(::getpid())), ec);
        });
        return p.string();
    }();
    return dir;
}

// SoundRecords picks from this list with % 12, so its length and that number must change together.
const char* const kWords[] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT",
                              "GOLF", "HOTEL", "INDIA", "JULIET", "KILO", "LIMA"};

// The order of the indexes is relied on elsewhere: SoundRecordAddresses reads number 2 (ID) and
// SoundSetFile number 1 (WORDS). Adding or moving an index ahead of these means changing both.
dkbuild::DbDefinition SoundDefinition() {
    dkbuild::DbDefinition def;
    def.title = "FUZZ DATABASE";
    def.base = "DB";
    def.fields = {{"ID", 8, 'A', ""}, {"Title", 60, 'A', ""}, {"Text", 400, 'A', ""},
                  {"Year", 4, 'N', ""}, {"Span", 9, 'A', ""}};
    // Indexes name their fields from 0, so {1, 2} is Title and Text.
    def.indexes = {{"TITLE", '3', {1}, dkbuild::TermMode::Words, {}, -2, ""},
                   {"WORDS", '3', {1, 2}, dkbuild::TermMode::Words, {}, -2, ""},
                   {"ID", '3', {0}, dkbuild::TermMode::Whole, {}, -2, ""},
                   {"YEAR", '1', {3}, dkbuild::TermMode::Number, {}, -2, ""},
                   {"year_table", '1', {4}, dkbuild::TermMode::Years, {}, -2, ""}};
    // Formats, unlike the indexes, name fields from 1, followed by start column and width: {4, 1,
    // 4} puts Year in columns 1 to 4, and {2, 6, 60} starts Title at column 6, under the heading's
    // word TITLE.
    def.formats = {{"ID       TITLE", {{1, 1, 8}, {2, 10, 60}}}, {"YEAR TITLE", {{4, 1, 4}, {2, 6, 60}}}};
    def.year_table = dkbuild::YearTableDef{4};
    def.help_general = "The fuzz database.\n{Highlighted} text and plain text.";
    def.help_fields = {"Identifier.", "Title words.", "The text."};
    def.block_size = 13;  // several level-2 blocks even for a small vocabulary
    return def;
}

// The generator starts from a fixed value, so separate processes get the same records and seeds
// made by one fit the database of another. Adding or removing a call to next() changes what
// follows it.
std::vector<dkbuild::Record> SoundRecords() {
    std::vector<dkbuild::Record> recs;
    uint32_t x = 12345;
    // The state wraps at 32 bits and the result is its bits 16 to 30, a value from 0 to 32767. The
    // first call turns 12345 into 3554416254 and returns 21468; 21468 % 12 is 0, so the first
    // title begins with ALPHA.
    auto next = [&x] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
    for (int i = 0; i < 40; ++i) {
        dkbuild::Record r;
        char id[16];
        std::snprintf(id, sizeof id, "R%04d", i);
        std::string title, text;
        for (int k = 0; k < 3; ++k) title += std::string(k ? " " : "") + kWords[next() % 12];
        const int n = 5 + static_cast<int>(next() % 20);
        // Text words carry a digit from 0 to 3, as in BRAVO1, and title words do not, so the WORDS
        // index holds terms that TITLE lacks. The longest text is 24 words of 8 characters with 23
        // spaces, 215 in all, well within the field's 400.
        for (int k = 0; k < n; ++k) text += std::string(k ? " " : "") + kWords[next() % 12] + std::to_string(next() % 4);
        const int year = 1980 + static_cast<int>(next() % 20);
        r.fields = {{0, id}, {1, title}, {2, text}, {3, std::to_string(year)}};
        // Records for which next() is a multiple of 3 get no Span, so the year table is built from
        // a field that may be absent. The others span 0 to 3 years, for example 1994-1996, which
        // fills the field's 9 characters.
        if (next() % 3) r.fields.push_back({4, std::to_string(year) + "-" + std::to_string(year + static_cast<int>(next() % 4))});
        recs.push_back(std::move(r));
    }
    return recs;
}

}  // namespace

// The build runs on the first call, and the bytes are then served from memory. The "sound"
// directory stays as built, because the functions below read it again; damaged copies go to
// "work".
const std::map<Slot, std::string>& SoundFiles() {
    static const std::map<Slot, std::string> files = [] {
        const fs::path dir = fs::path(ProcessDir()) / "sound";
        const auto result = dkbuild::build_database(SoundDefinition(), SoundRecords(), dir.string());
        if (!result.ok) Fail("cannot build the sound database: " + result.error);
        std::map<Slot, std::string> out;
        for (uint8_t s = kCfg; s < kExtra; ++s)
            out[static_cast<Slot>(s)] = ReadHostFile((dir / SlotName(static_cast<Slot>(s))).string());
        // An empty entry lets callers use the harness slot like the others, and WriteDatabase then
        // writes an empty EXTRA file.
        out[kExtra] = "";
        // A build can report success and still leave a file out or empty; stopping here keeps the
        // harnesses from running on a partial database.
        for (uint8_t s = kCfg; s < kExtra; ++s)
            if (out[static_cast<Slot>(s)].empty()) Fail(std::string("the sound database has no ") + SlotName(static_cast<Slot>(s)));
        return out;
    }();
    return files;
}

const std::string& SoundOptionalFile(Slot s) {
    static const std::map<Slot, std::string> files = [] {
        // Called for its effect: the files read below exist once the build has run.
        SoundFiles();
        const fs::path dir = fs::path(ProcessDir()) / "sound";
        std::map<Slot, std::string> out;
        for (Slot o : {kCheck, kSkip}) out[o] = ReadHostFile((dir / SlotName(o)).string());
        // The skip file may be empty here without a complaint; SoundSkipFile makes one with lists
        // for the seeds that need them.
        if (out[kCheck].empty()) Fail("the sound database has no check file");
        return out;
    }();
    // The function returns a reference, so the answer for slots other than the two optional ones
    // must outlive the call.
    static const std::string none;
    const auto it = files.find(s);
    return it == files.end() ? none : it->second;
}

const std::vector<std::pair<uint32_t, uint16_t>>& SoundRecordAddresses() {
    static const std::vector<std::pair<uint32_t, uint16_t>> addrs = [] {
        SoundFiles();
        const fs::path dir = fs::path(ProcessDir()) / "sound";
        dkbuild::DbReader db;
        std::string error;
        if (!db.open((dir / SlotName(kCfg)).string(), dir.string(), &error)) Fail("cannot read the sound database: " + error);
        // Keyed by address, the map drops repeated postings of a record and gives the ascending
        // order that callers are promised.
        std::map<uint32_t, uint16_t> seen;
        const auto terms = db.terms(2);  // ID: one term per record
        if (!terms) Fail("the sound database has no ID index");
        for (const auto& t : *terms)
            for (const auto& p : db.postings(2, t).value_or(std::vector<dkbuild::Posting>{}))
                seen[p.record_addr] = p.record_len;
        return std::vector<std::pair<uint32_t, uint16_t>>(seen.begin(), seen.end());
    }();
    return addrs;
}

// Starts from the sound files and replaces what the input names. The bytes 07 03 00 00 00 41 42 43
// set EXTRA to "ABC" and leave the rest sound; an empty input gives the undamaged database.
std::map<Slot, std::string> Unpack(const uint8_t* data, size_t size) {
    std::map<Slot, std::string> files = SoundFiles();
    size_t i = 0;
    // A header takes five bytes, so a tail of one to four bytes is ignored.
    while (i + 5 <= size) {
        // The remainder turns an arbitrary byte into a valid slot: 17 % 10 is 7, kExtra. Adding a
        // slot changes what existing inputs mean.
        const auto slot = static_cast<Slot>(data[i] % kSlots);
        const uint32_t len = uint32_t{data[i + 1]} | uint32_t{data[i + 2]} << 8 | uint32_t{data[i + 3]} << 16 |
                             uint32_t{data[i + 4]} << 24;
        i += 5;
        // The cut keeps i at or below size, so a huge length takes the rest of the input and ends
        // the loop.
        const size_t n = std::min<size_t>(len, size - i);
        // A slot given twice keeps its last bytes. The optional slots are not in the map until the
        // input names them.
        files[slot].assign(reinterpret_cast<const char*>(data + i), n);
        i += n;
    }
    return files;
}

// The inverse of Unpack, written in ascending slot order. A slot with no bytes still gets its five
// header bytes, so "given but empty" stays distinct from "not given", which Unpack fills with the
// sound file.
std::string Pack(const std::map<Slot, std::string>& files) {
    std::string out;
    for (const auto& [slot, bytes] : files) {
        out += static_cast<char>(slot);
        const auto n = static_cast<uint32_t>(bytes.size());
        // Low byte first, as Unpack reads it: 300 becomes 2C 01 00 00.
        for (int k = 0; k < 4; ++k) out += static_cast<char>((n >> (8 * k)) & 0xFF);
        out += bytes;
    }
    return out;
}

std::string WorkDir() {
    static const std::string dir = (fs::path(ProcessDir()) / "work").string();
    return dir;
}

std::string WriteDatabase(const std::map<Slot, std::string>& files) {
    const fs::path dir = WorkDir();
    std::error_code ec;
    // Relative file names used during a run then land in the working directory, where the next
    // call clears them away.
    fs::current_path(dir, ec);
    // What is on disk now: files a harness does not give are removed, the others written
    // only when their bytes differ from the last run's.
    static std::map<std::string, std::string> on_disk;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        bool wanted = false;
        for (const auto& [slot, bytes] : files)
            wanted = wanted || (name == SlotName(slot) && !(IsOptionalSlot(slot) && bytes.empty()));
        // A name missing from on_disk was not written by this function, for example a report or
        // set file saved by the previous run, and must not be seen by the next.
        if (!wanted || !on_disk.count(name)) {
            fs::remove_all(e.path(), ec);
            // The record has to go with the file, or the loop below would take a later file with
            // the same bytes as already written.
            on_disk.erase(name);
        }
    }
    // A fixed time: search-set identification lines carry the files' dates and times.
    const auto when = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{
        std::chrono::sys_days{std::chrono::year{2024} / 3 / 1}.time_since_epoch() + std::chrono::hours{12}});
    for (const auto& [slot, bytes] : files) {
        if (IsOptionalSlot(slot) && bytes.empty()) continue;  // no such file
        const std::string name = SlotName(slot);
        const auto known = on_disk.find(name);
        if (known != on_disk.end() && known->second == bytes) continue;
        const fs::path p = dir / name;
        WriteHostFile(p.string(), bytes);
        // Set after the file is written and closed, since writing would move the time again.
        fs::last_write_time(p, when, ec);
        on_disk[name] = bytes;
    }
    plat::map_drive('E', dir.string());
    return dir.string();
}

std::deque<plat::ScriptStep> DecodeKeys(std::string_view bytes, size_t max_steps) {
    namespace k = dk::key;
    // Exactly 32 keys, so b & 31 cannot index past the end. The order is part of the input format:
    // 0x81 is Down and 0x8A is F1, and the seeds count on it.
    static const int kExtended[] = {k::Up, k::Down, k::PgUp, k::PgDn, k::Home, k::End, k::Left,
                                    k::Right, k::Ins, k::Del, k::F1, k::F2, k::F3, k::F4, k::F5,
                                    k::F6, k::F7, k::F8, k::F9, k::F10, k::CtrlHome, k::CtrlEnd,
                                    k::CtrlPgUp, k::CtrlPgDn, k::CtrlUp, k::CtrlDown, k::CtrlIns,
                                    k::CtrlDel, k::AltS, k::ShiftTab, k::AltEnter, k::CtrlLeft};
    std::deque<plat::ScriptStep> out;
    auto add = [&out](plat::ScriptStep::Kind kind, int code) {
        plat::ScriptStep s;
        s.kind = kind;
        s.code = code;
        out.push_back(std::move(s));
    };
    for (size_t i = 0; i < bytes.size() && out.size() < max_steps; ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b >= 0x20 && b < 0x7F) {
            add(plat::ScriptStep::Kind::Key, b);
        } else if (b >= 0x80) {
            add(plat::ScriptStep::Kind::ExtKey, kExtended[b & 31]);
        } else if (b < 4) {
            // Bytes 0 to 3 in order, so a zero byte is Enter and 1 is Esc.
            static const int kPlain[] = {k::Enter, k::Esc, k::Backspace, k::Tab};
            add(plat::ScriptStep::Kind::Key, kPlain[b]);
        } else if (b < 8 && i + 2 < bytes.size()) {
            // A click (left or right, press then release) on a cell.
            const int row = static_cast<uint8_t>(bytes[i + 1]) % 25, col = static_cast<uint8_t>(bytes[i + 2]) % 80;
            // Steps over the two cell bytes; the loop's own increment passes the button byte.
            i += 2;
            // An odd byte presses button value 2, an even one 1, and 0 is the release. The bytes
            // 05 1A 51 press and release 2 at row 26 % 25 = 1, column 81 % 80 = 1.
            for (int buttons : {b & 1 ? 2 : 1, 0}) {
                plat::ScriptStep s;
                s.kind = plat::ScriptStep::Kind::Mouse;
                s.row = row;
                s.col = col;
                s.buttons = buttons;
                out.push_back(std::move(s));
            }
        } else {
            // Takes bytes 8 to 31 and 0x7F, and also 4 to 7 when fewer than two bytes follow to
            // name a cell. Byte 8 waits 320.
            add(plat::ScriptStep::Kind::Wait, 40 * b);
        }
    }
    return out;
}

plat::HeadlessBackend& InstallHeadless(std::deque<plat::ScriptStep> script, bool mouse) {
    auto backend = std::make_unique<plat::HeadlessBackend>(mouse);
    backend->script = std::move(script);
    // Taken before the move, which leaves backend null. The platform owns the object from then on,
    // so the reference is good for as long as that backend stays installed.
    auto& ref = *backend;
    plat::set_backend(std::move(backend));
    return ref;
}

int StartBatchSession(const std::vector<std::string>& commands) {
    // One process runs many inputs, so the state and messages of the previous session are dropped
    // before start-up can add to them.
    dk::ResetSession();
    dk::ExitMessages().clear();
    std::vector<std::string> args{"C:\\DK\\DELVEKIT", "DB", "E=" + WorkDir()};
    args.insert(args.end(), commands.begin(), commands.end());
    try {
        dk::StartUpBatch(args);
        return 0;
    } catch (const plat::ProgramExit& e) {
        // Start-up can end the program with status 0; that becomes 1 here, because 0 tells the
        // caller that the session is running. Other exceptions pass through to the harness.
        return e.status == 0 ? 1 : e.status;
    }
}

// The order counts: the files must be on disk and the platform installed before start-up runs. An
// empty string means a session that started with no harness data, while nullopt means none
// started.
std::optional<std::string> StartSessionOn(const uint8_t* data, size_t size) {
    auto files = Unpack(data, size);
    WriteDatabase(files);
    InstallHeadless({}, false);
    // The screens a harness drives start on a blank screen, as the program's start-up
    // leaves it (a batch start-up draws nothing).
    dk::SETVMODE(3);
    if (StartBatchSession() != 0) return std::nullopt;
    return files[kExtra];
}

namespace {

// A search-set file of three sets over the sound database, as File/Save writes it.
std::string SoundSetFile() {
    // WriteSetFile works on the program's own globals, so a real session is started first to fill
    // dk::Index from the database.
    WriteDatabase(SoundFiles());
    InstallHeadless({}, false);
    if (StartBatchSession() != 0) Fail("the sound database does not start");
    const fs::path dir = fs::path(ProcessDir()) / "sound";
    dkbuild::DbReader db;
    std::string error;
    if (!db.open((dir / SlotName(kCfg)).string(), dir.string(), &error)) Fail(error);
    const auto terms = db.terms(1).value_or(std::vector<dkbuild::TermEntry>{});
    if (terms.size() < 4) Fail("the sound database has too few words");
    for (int s = 0; s < 3; ++s) {
        auto& set = dk::SearchSet[static_cast<size_t>(s)];
        const auto& t = terms[static_cast<size_t>(s) * 2];
        set = {};
        set.IndexName = dk::Index[1].Name;
        set.IndexNum = 1;
        set.IndexType = dk::Index[1].Type;
        set.Term1 = t.term;
        set.Count = static_cast<int32_t>(t.count);
        // The term's address counts from the start of its index, so the index's offset is added to
        // it.
        set.MainAddr = static_cast<int32_t>(dk::Index[1].MainOffset + t.addr);
        set.Logic = static_cast<int16_t>(s == 0 ? 0 : s);
        set.SearchType = set.Logic;
    }
    dk::NumSets = 3;
    plat::File f;
    if (!f.open("SEED.SET", "w") || !dk::WriteSetFile(f)) Fail("cannot write a search-set file");
    // Closed before it is read back, so that buffered bytes have reached the disk.
    f.close();
    plat::set_backend(nullptr);
    return ReadHostFile(WorkDir() + "/SEED.SET");
}

std::string Half(const std::string& s) { return s.substr(0, s.size() / 2); }

// A string literal with its zero bytes.
template <size_t N>
std::string Lit(const char (&s)[N]) {
    // N counts the closing zero, which is dropped. Building from a plain pointer would stop at the
    // first zero byte, so Lit("\0/B") would come out empty instead of three bytes long.
    return std::string(s, N - 1);
}

// A skip file of the sound database with lists to damage (short lists, small blocks).
std::string SoundSkipFile() {
    const std::string dir = WriteDatabase(SoundFiles());
    // Written into the working directory from the sound files just put there, so the skip file
    // describes that same database.
    const auto r = dkbuild::write_skip_file(dir + "/" + SlotName(kCfg), dir, 3, 2);
    if (!r.ok || r.lists == 0) Fail("no skip file with lists for the sound database: " + r.error);
    const std::string bytes = ReadHostFile(r.path);
    std::error_code ec;
    fs::remove(r.path, ec);
    return bytes;
}

}  // namespace

std::map<std::string, std::vector<std::string>> AllSeeds() {
    const auto& sound = SoundFiles();
    std::map<std::string, std::vector<std::string>> seeds;
    // Decodes to Enter, Enter, D, E, L, Enter, Up, Up, Enter. The literal is split because a hex
    // escape takes in the hex digits after it: joined, D and E would become part of the escape.
    const std::string keys_a = Lit("\x00\x00" "DEL\x00\x80\x80\x00");
    const std::string keys_b = Lit("\x81\x81\x83\x83\x82\x84\x85\x8a\x01\x01");
    const std::string keys_c = Lit("A\x00\x00" "CH\x00S\x00" "D\x00\x00\x81\x81\x00\x01\x01Q\x00");
    seeds["config"] = {sound.at(kCfg), sound.at(kCfg) + Lit("\0/B\0/M=100\0/N=4")};
    seeds["setfile"] = {SoundSetFile()};
    // Packing EXTRA alone keeps a seed small, since Unpack supplies the sound files.
    seeds["helpfile"] = {Pack({{kExtra, Lit("\x01\x02") + keys_b}}),
                         Pack({{kExtra, Lit("\x00\x03") + keys_b}})};
    // After the term and its zero, the bytes 0 to 4 try the five moves of fuzz_termwindow.cpp
    // once: down, up, last term, read first, read last. Then come down, down, up.
    seeds["termwindow"] = {Pack({{kExtra, Lit("DELTA\0\x00\x01\x02\x03\x04\x00\x00\x01")}}),
                           Pack({{kLevel2, Half(sound.at(kLevel2))}, {kExtra, Lit("C\0\x00\x00\x02")}})};
    for (const char* name : {"termbrowser", "session"})
        seeds[name] = {Pack({{kExtra, keys_a}}), Pack({{kExtra, keys_c}}), Pack({{kExtra, keys_b}})};
    // The database with its check file and skip file, for the session to verify what it reads.
    const std::string& check = SoundOptionalFile(kCheck);
    seeds["session"].push_back(Pack({{kCheck, check}, {kSkip, SoundOptionalFile(kSkip)}, {kExtra, keys_c}}));
    seeds["session"].push_back(Pack({{kPostings, Half(sound.at(kPostings))}, {kExtra, keys_c}}));
    seeds["search"] = {Lit("\x10\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a"),
                       std::string(64, '\x07'), std::string(200, '\x31')};
    // The batch tool: a set file, then its arguments after CFGBASE and DRIVE.
    const std::string set_file = seeds["setfile"].front();
    // These begin with a zero byte because no set file comes first. An octal escape takes at most
    // three digits, so \0005 is a zero byte and then the character 5.
    for (const std::string& args :
         {Lit("\0--query\0WORDS=ALPHA* OR TITLE=BRAVO"), Lit("\0--list-indexes"),
          Lit("\0--terms\0WORDS\0B\0--limit\0005"), Lit("\0--query\0YEAR=1985..\"1990\" NOT ID=R0001\0--save\0OUT.SET"),
          Lit("\0--query\0TITLE=DELTA ADJ2 ECHO\0--output\0OUT.TXT\0--format\0json"),
          Lit("\0--query\0WORDS=BRAVO1\0--addresses"), Lit("\0--query\0WORDS=ALPHA\0--output\0DB.REC")})
        seeds["searchtool"].push_back(Pack({{kExtra, args}}));
    seeds["searchtool"].push_back(Pack({{kExtra, set_file + Lit("\0SET.SET\0--output\0-\0--format\0tsv")}}));
    // The configuration is not an optional slot, so no bytes here means an empty DB.cfg on disk,
    // not the sound one.
    seeds["searchtool"].push_back(Pack({{kCfg, ""}, {kExtra, Lit("\0--query\0WORDS=ALPHA")}}));
    seeds["searchtool"].push_back(Pack({{kCheck, check}, {kExtra, Lit("\0--query\0WORDS=ALPHA* AND YEAR=1985..1995\0--addresses")}}));
    seeds["searchtool"].push_back(Pack({{kCheck, check}, {kExtra, Lit("\0--terms\0TITLE")}}));
    seeds["searchtool"].push_back(Pack({{kCfg, sound.at(kCfg).substr(0, 40)}, {kExtra, Lit("\0--list-indexes")}}));
    // The empty input, which unpacks to the undamaged database; the loop below adds one seed for
    // each file from DB.PST to DB.YRS cut in half.
    seeds["checker"] = {Pack({})};
    for (uint8_t s = kPostings; s < kExtra; ++s)
        seeds["checker"].push_back(Pack({{static_cast<Slot>(s), Half(sound.at(static_cast<Slot>(s)))}}));
    // The skip file travels in EXTRA, so no DB.SKP is written beside the database.
    seeds["checker"].push_back(Pack({{kExtra, SoundSkipFile()}}));
    seeds["checker"].push_back(Pack({{kCheck, check}}));
    seeds["import_tagged"] = {"Title: Hello world\nYear: 1994\nNotes: one\n  more\n .\n  after\n\nTitle: Second\nYear: 1995-1997\n"};
    seeds["import_csv"] = {"Title,Year,Notes\nHello,1994,x\n\"Quoted, \"\"y\"\"\",1995,\"a\nb\"\n"};
    seeds["import_dictd"] = {Lit("word\tA\tP\nother\tP\tK\n\0" "A definition.\nMore text\n")};
    seeds["definition"] = {dkbuild::format_definition(SoundDefinition())};
    seeds["helpcompiler"] = {"comment\n@topic 0\nHello {world}\n\\{ x \\}\n@topic 1\nSecond topic\n"};
    // Without the variable the harness keeps its one built-in seed.
    if (const char* src = std::getenv("DELVEKIT_SRC"))
        seeds["helpcompiler"].push_back(ReadHostFile(std::string(src) + "/data/help/DELVEKIT.txt"));
    const auto& first = SoundRecordAddresses().front();
    seeds["record"] = {std::string(1, '\x05') + sound.at(kRecords).substr(first.first, first.second),
                       std::string(1, '\x03') + dk::fmt::EncodeRecord({{0, "abc"}, {2, ""}, {1, "x"}})};
    const std::string rec = sound.at(kRecords).substr(first.first, first.second);
    // Two bytes, low first, are enough because record lengths are held in 16 bits.
    const std::string rec_len{static_cast<char>(rec.size() & 0xFF), static_cast<char>(rec.size() >> 8)};
    seeds["fullrecord"] = {rec_len + rec + keys_b, rec_len + rec + Lit("\x80\x80\x81\x8a\x01\x8b")};
    seeds["output"] = {Lit("\xff") + rec, Lit("\x05") + rec};
    const std::string help = sound.at(kHelp);
    // The text viewer harness reads the size from the first three bytes and skips the fourth.
    const std::string help_len{static_cast<char>(help.size() & 0xFF), static_cast<char>((help.size() >> 8) & 0xFF),
                               static_cast<char>((help.size() >> 16) & 0xFF), '\0'};
    // 0x0b is 11, the length of "line one", CR, LF and x; the keys start right after.
    seeds["textviewer"] = {help_len + help + keys_b, Lit("\x0b\0\0\0line one\r\nx") + keys_b};
    seeds["words"] = {Lit("\x00\x05" "HEARTHeart, heart\x82s caf\x82 se\xa4or"),
                      Lit("\x01\x0c" "\xd0\x9c\xd0\x9e\xd0\xa1\xd0\x9a\xd0\x92\xd0\x90" "\xd0\x92 \xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb5"),
                      Lit("\x02\x00" "Cre\xcc\x80me \xe6\x9d\xb1\xe4\xba\xac\xe9\x83\xbd \xe0\xb8\xa0\xe0\xb8\xb2\xe0\xb8\xa9\xe0\xb8\xb2 \xe1\x84\x80\xe1\x85\xa1")};
    // The second byte is the text's length: 0x10 takes 16 bytes, up to the first z, and the second
    // z becomes the first key. The texts mix wide, combining and joining characters with invalid
    // bytes.
    seeds["utf8text"] = {Lit("\x05\x10" "a\xe4\xb8\xad\xce\xb8" "e\xcc\x81\xff\x01" "x\xe2\x80\x8d" "zz") + keys_b,
                         Lit("\x4f\x06\xf0\x9f\x98\x80\xc0\xaf") + Lit("\x80\x47\x08")};
    seeds["fileselect"] = {Lit("A.SET/b.set/SUB\\/long name.txt/\x82t\xe9.SET\0*.*\0") + keys_b,
                           Lit("X.SET/Y.SET/DIR\\\0*.SET\0\x81\x00\x81\x00")};
    return seeds;
}

}  // namespace dkfuzz
