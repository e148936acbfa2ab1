// The record output layout, byte for byte, and the writer that walks the hit file.
#include <gtest/gtest.h>

#include <string>

#include "outfixture.h"
#include "writer/outlayout.h"
#include "writer/recordwriter.h"

namespace {

// The explicit size keeps zero bytes inside the text, which the layout treats as line ends. No
// text form is passed, so these cases use the default one.
std::string Field(const std::string& name, const std::string& text) {
    std::string out;
    dk::AppendOutputField(out, name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    return out;
}

// Continuation lines are indented by 12 blanks, the width of the name column, so wrapped text
// lines up under the first line.
const std::string kCont = "\r\n            ";

// Runs of letters without a blank, repeating after 26. Starting at 'A' for the second part makes
// it easy to see where a line was cut.
std::string Letters(size_t n, char from = 'a') {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(from + i % 26);
    return s;
}

}  // namespace

TEST(OutputLayout, FieldsByteForByte) {
    // 60 bytes is the longest text left on one line and 61 the shortest that is wrapped.
    const std::string s60 = Letters(60), s61 = Letters(61);
    // 61 bytes without a blank: the line is 31 bytes long, the rest follows.
    const std::string no_blank = s61.substr(0, 31) + kCont + s61.substr(31);
    // A blank exactly 60 bytes after the line start ends the line after it.
    const std::string at60 = Letters(60) + " " + Letters(10, 'A');
    // A blank 29 bytes back from there is found; one 31 back is not (the line is then
    // 31 bytes, not 30).
    const std::string back29 = Letters(31) + " " + Letters(40, 'A');
    // The blank is at index 29, 31 back from index 60, so it is not used. The cut falls after 31
    // bytes: 29 letters, the blank and one capital.
    const std::string back31 = Letters(29) + " " + Letters(41, 'A');
    // Names are cut or filled to exactly 12 bytes, so a long one runs straight into the text. A
    // zero byte inside the text ends a line without being written, and a further one at the end
    // then adds an empty continuation. Strings holding zeros need their lengths spelled out, as a
    // plain literal would stop at the first.
    struct Case {
        std::string name, text, want;
    } cases[] = {
        {"TITLE         ", "Short", "TITLE       Short\r\n"},
        {"A_VERY_LONG_NAME", "x", "A_VERY_LONG_x\r\n"},
        {"ID", "1", "ID          1\r\n"},
        {"EMPTY         ", "", "EMPTY       \r\n"},
        {"F", s60, "F           " + s60 + "\r\n"},
        {"F", s61, "F           " + no_blank + "\r\n"},
        {"F", at60, "F           " + at60.substr(0, 61) + kCont + at60.substr(61) + "\r\n"},
        {"F", back29, "F           " + back29.substr(0, 32) + kCont + back29.substr(32) + "\r\n"},
        {"F", back31, "F           " + back31.substr(0, 31) + kCont + back31.substr(31) + "\r\n"},
        {"F", std::string("AB\0CD", 5), "F           AB" + kCont + "CD\r\n"},
        {"F", std::string("AB\0CD\0", 6), "F           AB" + kCont + "CD" + kCont + "\r\n"},
        // A zero byte only at the end does not make the text pre-formatted.
        {"F", std::string("ABC\0", 4), std::string("F           ABC\0\r\n", 18)},
        // Pre-formatted parts are not wrapped however long they are.
        {"F", s61 + std::string(1, '\0') + "x", "F           " + s61 + kCont + "x\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Field(c.name, c.text), c.want) << c.name << " / " << c.text.size();
}

TEST(OutputLayout, LongTextWrapsIntoLinesOfSixty) {
    std::string text;
    // Each word takes 6 bytes with its blank, so blanks fall at indexes 5, 11 and on to 59. The
    // lines therefore break after 60 bytes, giving three lines of 60.
    for (int i = 0; i < 30; ++i) text += "word" + std::to_string(i % 10) + " ";  // 180 bytes
    const std::string got = Field("ABSTRACT", text);
    ASSERT_EQ(got.substr(0, 12), "ABSTRACT    ");
    // Every line but the last ends after a blank within 61 bytes, then the continuation.
    std::string rebuilt;
    // Starts past the 12-byte name column. Each turn takes the text up to the next continuation
    // and then skips the continuation itself.
    size_t pos = 12;
    for (;;) {
        const size_t next = got.find(kCont, pos);
        if (next == std::string::npos) break;
        const std::string line = got.substr(pos, next - pos);
        EXPECT_LE(line.size(), 61u);
        EXPECT_EQ(line.back(), ' ');
        rebuilt += line;
        pos = next + kCont.size();
    }
    // The last line has no continuation after it, just the closing line end, whose 2 bytes are
    // left out. The parts must add up to the original text, so wrapping neither drops nor adds a
    // byte.
    rebuilt += got.substr(pos, got.size() - pos - 2);
    EXPECT_EQ(rebuilt, text);
    EXPECT_EQ(got.substr(got.size() - 2), "\r\n");
}

TEST(OutputLayout, RecordWritesMarkedFieldsInTableOrder) {
    ot::SetFields({"TITLE", "ABSTRACT", "YEAR"});
    // The record is encoded once and laid out repeatedly; the span refers to rec's own bytes, so
    // rec has to outlive it.
    const std::string rec = dk::fmt::EncodeRecord({{0, "Parsers"}, {1, "About parsing."}, {2, "1994"}});
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(rec.data()), rec.size());
    std::string out;
    dk::AppendOutputRecord(out, bytes);
    EXPECT_EQ(out, "TITLE       Parsers\r\nABSTRACT    About parsing.\r\nYEAR        1994\r\n\r\n");
    // 0x20 in Selected[1] takes a field out of the output. Field 1 is ABSTRACT, and the other two
    // keep their order.
    dk::Fields[1].Selected[1] = 0x20;
    out.clear();
    dk::AppendOutputRecord(out, bytes);
    EXPECT_EQ(out, "TITLE       Parsers\r\nYEAR        1994\r\n\r\n");
    // With no field marked, the empty line that closes a record is still written.
    for (auto& f : dk::Fields) f.Selected[1] = 0x20;
    out.clear();
    dk::AppendOutputRecord(out, bytes);
    EXPECT_EQ(out, "\r\n");
    // A record cut inside its field table writes nothing of it.
    out.clear();
    dk::AppendOutputRecord(out, bytes.subspan(0, 5));
    EXPECT_EQ(out, "\r\n");
}

namespace {

// Numbered from 1, so that hit h holds the text "R" followed by h, matching the way the tag table
// is indexed below.
std::vector<ot::Record> IdRecords(int n) {
    std::vector<ot::Record> records;
    for (int i = 1; i <= n; ++i) records.push_back({{0, "R" + std::to_string(i)}});
    return records;
}

// What one run of the writer produced. last_progress stays 0 if progress is not reported.
struct Written {
    dk::OutputCount count;
    std::string text;
    int64_t last_progress = 0;
};

Written WriteAll(bool tagged) {
    Written w;
    // Both callbacks return true to let the writer go on; the text is appended at once, so the
    // view need not stay valid after the call.
    w.count = dk::WriteHitRecords(
        tagged,
        [&](std::string_view t) {
            w.text += t;
            return true;
        },
        [&](int64_t written, int64_t) {
            w.last_progress = written;
            return true;
        });
    return w;
}

}  // namespace

TEST(OutputWriter, AllHitsAcrossBlocksOfEightThousand) {
    ot::SetFields({"ID"});
    // One record is a partly filled block, and the others fill one, two and five blocks exactly,
    // where an off-by-one at a block's edge would lose or repeat a record.
    for (int n : {1, 8000, 16000, 40000}) {
        ot::HitFiles files(IdRecords(n));
        const Written w = WriteAll(false);
        EXPECT_EQ(w.count.failure, dk::OutputFailure::None) << n;
        EXPECT_EQ(w.count.written, n);
        EXPECT_EQ(w.count.total, n);
        EXPECT_EQ(w.last_progress, n);
        std::string want;
        for (int i = 1; i <= n; ++i) want += ot::IdRecordText("R" + std::to_string(i));
        EXPECT_EQ(w.text, want) << n;
    }
}

TEST(OutputWriter, TaggedHitsOnly) {
    ot::SetFields({"ID"});
    ot::HitFiles files(IdRecords(40000));
    // Tags are indexed by hit number from 1. The choices sit on both sides of the first block's
    // edge, at the very last hit, and at 33000, which does not fit a signed 16-bit number.
    for (int h : {1, 7999, 8000, 8001, 33000, 40000}) dk::RecTag[static_cast<size_t>(h)] = 0x10;
    EXPECT_EQ(dk::CountTaggedHits(), 6);
    const Written w = WriteAll(true);
    EXPECT_EQ(w.count.written, 6);
    // The total is the number of tagged hits, not the 40000 in the file.
    EXPECT_EQ(w.count.total, 6);
    std::string want;
    for (int h : {1, 7999, 8000, 8001, 33000, 40000}) want += ot::IdRecordText("R" + std::to_string(h));
    EXPECT_EQ(w.text, want);
    // No tag table at all: nothing is tagged, nothing read.
    dk::RecTag.clear();
    EXPECT_EQ(WriteAll(true).count.total, 0);
}

TEST(OutputWriter, FailuresStopWithTheCountWritten) {
    ot::SetFields({"ID"});
    {
        ot::HitFiles files(IdRecords(10), 4);  // the hit file holds only 4 entries
        const Written w = WriteAll(false);
        EXPECT_EQ(w.count.failure, dk::OutputFailure::HitFileShort);
        EXPECT_EQ(w.count.written, 0);  // the block of 10 entries cannot be read
    }
    {
        ot::HitFiles files(IdRecords(10));
        std::filesystem::resize_file(files.dir.path() / "REC.DAT", 30);  // records 1 to 3 fit
        // Opened again after the cut so that the reads go to the shortened file. The three whole
        // records are written and counted before the fourth fails.
        dk::DBFile[dk::kRecordFile].open_host((files.dir.path() / "REC.DAT").string(), "rb");
        const Written w = WriteAll(false);
        EXPECT_EQ(w.count.failure, dk::OutputFailure::RecordRead);
        EXPECT_EQ(w.count.written, 3);
        EXPECT_EQ(w.last_progress, 3);
    }
    {
        ot::HitFiles files(IdRecords(10));
        // The hit file is opened when the writer runs, so removing it after the fixture is built
        // is enough to make the opening fail.
        std::filesystem::remove(files.dir.path() / "leftside.gbg");
        EXPECT_EQ(WriteAll(false).count.failure, dk::OutputFailure::HitFileOpen);
    }
    {
        ot::HitFiles files(IdRecords(10));
        int calls = 0;
        // The fifth call returns false. Text arrives one call per record, so four records count as
        // written and the refused one does not. An empty progress callback is allowed.
        const auto count = dk::WriteHitRecords(false, [&](std::string_view) { return ++calls < 5; }, {});
        EXPECT_EQ(count.failure, dk::OutputFailure::Write);
        EXPECT_EQ(count.written, 4);
    }
}

// UTF-8 text is laid out by characters: the same rule, never a cut inside a character.
TEST(OutputLayout, Utf8FieldsByCells) {
    // Same as Field above but with the UTF-8 form passed, where widths are counted in screen cells
    // instead of bytes.
    auto named = [](const std::string& name, const std::string& text) {
        std::string out;
        dk::AppendOutputField(out, name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                              plat::TextForm::Utf8);
        return out;
    };
    auto field = [&](const std::string& text) { return named("Text", text); };
    auto repeat = [](const std::string& ch, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += ch;
        return s;
    };
    // The alpha is 2 bytes and one cell, the kanji 3 bytes and two cells, so byte, character and
    // cell counts all differ. The third is the replacement character U+FFFD.
    const std::string alpha = "\xCE\xB1", kanji = "\xE6\x9D\xB1", fffd = "\xEF\xBF\xBD";
    const std::string head = "Text        ";
    // A combining accent adds no cell, so 61 accented letters wrap like 61 plain ones. Each byte
    // that cannot be decoded becomes one replacement character, so the cut-off "\xE6\x9D" gives
    // two. One literal is split before "b" because b would otherwise be read as a further hex
    // digit.
    struct Case {
        std::string name, text, want;
    } cases[] = {
        {"60 characters stay one line", repeat(alpha, 60), head + repeat(alpha, 60) + "\r\n"},
        {"61 without a blank: 31 characters, then the rest", repeat(alpha, 61),
         head + repeat(alpha, 31) + kCont + repeat(alpha, 30) + "\r\n"},
        {"30 double-width characters fill the 60 cells", repeat(kanji, 30), head + repeat(kanji, 30) + "\r\n"},
        {"31 of them without a blank: 15 (30 cells; the 16th would take cell 31), then the rest",
         repeat(kanji, 31), head + repeat(kanji, 15) + kCont + repeat(kanji, 16) + "\r\n"},
        {"a double-width character on cells 60 and 61 goes to the next line with what follows the blank",
         repeat("a", 58) + " " + kanji + "b", head + repeat("a", 58) + " " + kCont + kanji + "b\r\n"},
        {"combining marks stay with their letter", repeat("e\xCC\x81", 61),
         head + repeat("e\xCC\x81", 31) + kCont + repeat("e\xCC\x81", 30) + "\r\n"},
        {"a blank 60 characters on ends the line after it", repeat(alpha, 60) + " " + repeat(kanji, 10),
         head + repeat(alpha, 60) + " " + kCont + repeat(kanji, 10) + "\r\n"},
        {"a paragraph mark ends a line", alpha + "\xFF" + kanji, head + alpha + kCont + kanji + "\r\n"},
        {"bytes that are not UTF-8", "a\x82" "b\xE6\x9D", head + "a" + fffd + "b" + fffd + fffd + "\r\n"},
        {"pre-formatted lines", std::string("\xCE\xB1 1\0\xCE\xB2 2", 9), head + alpha + " 1" + kCont + "\xCE\xB2 2\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(field(c.text), c.want) << c.name;
    // Names take 12 cells: a double-width character is never halved.
    EXPECT_EQ(named(repeat(kanji, 7), "x"), repeat(kanji, 6) + "x\r\n");
    // Thirteen letters are 26 bytes but 13 cells, so just one is cut.
    EXPECT_EQ(named(repeat(alpha, 13), "x"), repeat(alpha, 12) + "x\r\n");
    // The alpha and five kanji take 11 cells. A sixth kanji would need cells 12 and 13, so it is
    // left out and a blank fills cell 12.
    EXPECT_EQ(named("\xCE\xB1\xE6\x9D\xB1" + repeat(kanji, 5), "x"), alpha + repeat(kanji, 5) + " x\r\n");
}
