// The key decoder's tables and state machine, fed with what ncurses would deliver.
#include "platform/keydecode.h"

// Must come before curses.h, which checks it: it turns off the header's function macros, so short
// names such as move, clear or erase keep their C++ meaning here and in the standard headers
// included below.
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using plat::keys::ext;
using plat::keys::Input;
using plat::keys::KeyDecoder;
using plat::keys::KeyMap;
using plat::keys::PcKey;
using plat::keys::plain;

// Turns a decoded key into text so that failures print both keys readably. plain('a') gives "char
// 97" and ext(72) gives "ext 72". A key that carries a typed character adds it in decimal despite
// the "U+" prefix: U+2603 shows as "ext 240 U+9731".
std::string show(const std::optional<PcKey>& k) {
    if (!k) return "none";
    return (k->extended ? "ext " : "char ") + std::to_string(k->code) +
           (k->typed != 0 ? " U+" + std::to_string(static_cast<uint32_t>(k->typed)) : "");
}

// Checks the built-in table that turns curses key codes into PC codes. Function keys come in
// blocks of twelve, one block per modifier, so KEY_F(13) starts a new run at 84 and KEY_F(22) is
// 84 + 9 = 93. KEY_F(37) falls back on the same 94 as KEY_F(25), and KEY_F(61) on the same 104 as
// KEY_F(49).
TEST(KeyDecode, StandardKeypadCodes) {
    struct Case {
        int code;
        PcKey want;
    };
    const Case cases[] = {
        {KEY_F(1), ext(59)},   {KEY_F(2), ext(60)},    {KEY_F(10), ext(68)},  {KEY_F(11), ext(133)},
        {KEY_F(12), ext(134)}, {KEY_F(13), ext(84)},   {KEY_F(22), ext(93)},  {KEY_F(25), ext(94)},
        {KEY_F(34), ext(103)}, {KEY_F(37), ext(94)},   {KEY_F(49), ext(104)}, {KEY_F(58), ext(113)},
        {KEY_F(59), ext(139)}, {KEY_F(60), ext(140)},  {KEY_F(61), ext(104)},
        {KEY_HOME, ext(71)},   {KEY_UP, ext(72)},      {KEY_PPAGE, ext(73)},  {KEY_LEFT, ext(75)},
        {KEY_RIGHT, ext(77)},  {KEY_END, ext(79)},     {KEY_DOWN, ext(80)},   {KEY_NPAGE, ext(81)},
        {KEY_IC, ext(82)},     {KEY_DC, ext(83)},      {KEY_BTAB, ext(15)},   {KEY_ENTER, plain(13)},
        {KEY_BACKSPACE, plain(8)}, {KEY_SR, ext(72)},  {KEY_SF, ext(80)},     {KEY_SLEFT, ext(75)},
        {KEY_SRIGHT, ext(77)}, {KEY_SHOME, ext(71)},   {KEY_SEND, ext(79)},   {KEY_SDC, ext(83)},
        {KEY_A1, ext(71)},     {KEY_C3, ext(81)},      {KEY_FIND, ext(71)},   {KEY_SELECT, ext(79)},
    };
    // The empty map means that no run-time binding can supply an answer, so the results come from
    // the built-in table alone.
    const KeyMap none;
    for (const Case& c : cases)
        EXPECT_EQ(show(plat::keys::decode_keycode(c.code, none)), show(c.want)) << "code " << c.code;
    // A key code without a PC counterpart must give an empty result, not a made-up key. KEY_RESIZE
    // reports a window change and is no key press.
    EXPECT_FALSE(plat::keys::decode_keycode(KEY_F(64), none).has_value());
    EXPECT_FALSE(plat::keys::decode_keycode(KEY_RESIZE, none).has_value());
}

TEST(KeyDecode, RunTimeBindingsComeFirst) {
    // 600 lies above curses' KEY_MAX (511), so only the map can know it. KEY_F(13) is in both
    // places: the built-in table would give 84, and the expected 99 shows that the map wins. 601
    // is in neither.
    const KeyMap bound = {{600, ext(141)}, {KEY_F(13), ext(99)}};
    EXPECT_EQ(show(plat::keys::decode_keycode(600, bound)), "ext 141");
    EXPECT_EQ(show(plat::keys::decode_keycode(KEY_F(13), bound)), "ext 99");
    EXPECT_EQ(show(plat::keys::decode_keycode(601, bound)), "none");
}

// Checks how typed characters become code page 437 bytes. CR and LF both mean Enter, 8 and 127
// both mean Backspace, and NUL gives no key. The glyph that the code page draws for byte 1 must
// not become plain(1), or typing it would look the same as the control key 1.
TEST(KeyDecode, Characters) {
    struct Case {
        char32_t ch;
        std::optional<PcKey> want;
    };
    const Case cases[] = {
        {U'\r', plain(13)}, {U'\n', plain(13)}, {127, plain(8)},   {8, plain(8)},
        {U'\t', plain(9)},  {U'a', plain('a')}, {U'Z', plain('Z')}, {U' ', plain(' ')},
        {U'~', plain('~')}, {1, plain(1)},      {U'é', plain(0x82)}, {U'ü', plain(0x81)},
        {U'£', plain(0x9C)}, {U'½', plain(0xAB)}, {U'ß', plain(0xE1)}, {U'\u00A0', plain(0xFF)},
        {0, std::nullopt},
        // characters the code page lacks, and the glyphs of its control bytes and of 127,
        // come as the TypedUnicode key with the character
        {U'€', PcKey{true, 0xF0, U'€'}}, {U'☃', PcKey{true, 0xF0, U'☃'}},
        {U'中', PcKey{true, 0xF0, U'中'}}, {U'☺', PcKey{true, 0xF0, U'☺'}},
        {U'⌂', PcKey{true, 0xF0, U'⌂'}},
        // C1 controls and lone combining marks are not typed characters
        {0x9B, std::nullopt}, {0x0301, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(plat::keys::decode_char(c.ch)), show(c.want)) << "U+" << std::hex << uint32_t(c.ch);
}

TEST(KeyDecode, AltLettersGiveTheirScanCodes) {
    // The codes follow the rows of a PC keyboard: Q to P are 16 to 25, A to L are 30 to 38, and Z
    // to M are 44 to 50.
    const std::map<char, int> scan = {
        {'Q', 16}, {'W', 17}, {'E', 18}, {'R', 19}, {'T', 20}, {'Y', 21}, {'U', 22},
        {'I', 23}, {'O', 24}, {'P', 25}, {'A', 30}, {'S', 31}, {'D', 32}, {'F', 33},
        {'G', 34}, {'H', 35}, {'J', 36}, {'K', 37}, {'L', 38}, {'Z', 44}, {'X', 45},
        {'C', 46}, {'V', 47}, {'B', 48}, {'N', 49}, {'M', 50},
    };
    // A std::map silently drops a repeated key, so a letter entered twice in place of another
    // would shrink the table. The assertion stops the test before it could pass with a letter
    // untested.
    ASSERT_EQ(scan.size(), 26u);
    for (const auto& [letter, code] : scan) {
        EXPECT_EQ(plat::keys::with_alt(plain(static_cast<uint8_t>(letter))), ext(static_cast<uint8_t>(code))) << letter;
        // The lower-case letter must give the same scan code, since an extended key has no case:
        // Alt-q and Alt-Q are both ext(16).
        const char lower = static_cast<char>(letter - 'A' + 'a');
        EXPECT_EQ(plat::keys::with_alt(plain(static_cast<uint8_t>(lower))), ext(static_cast<uint8_t>(code))) << lower;
    }
}

// Keys with no Alt form come back unchanged instead of being dropped. The ESC prefix relies on
// this: in the EscapePrefix test, ESC followed by '!' yields plain('!').
TEST(KeyDecode, AltOfOtherKeys) {
    struct Case {
        PcKey key, want;
    };
    const Case cases[] = {
        {plain(','), ext(51)}, {plain('.'), ext(52)}, {plain(13), ext(28)}, {plain('1'), ext(120)},
        {plain('0'), ext(129)}, {plain(8), ext(14)},  {ext(59), ext(104)},  {ext(68), ext(113)},
        {ext(133), ext(139)},
        // cursor-pad keys with Alt stand in for Ctrl
        {ext(72), ext(141)},   {ext(80), ext(145)},  {ext(75), ext(115)},  {ext(77), ext(116)},
        {ext(71), ext(119)},   {ext(79), ext(117)},  {ext(82), ext(146)},  {ext(83), ext(147)},
        // no Alt form: unchanged
        {plain(0x82), plain(0x82)}, {plain('!'), plain('!')}, {ext(84), ext(84)},
    };
    for (const Case& c : cases) EXPECT_EQ(show(plat::keys::with_alt(c.key)), show(c.want));
}

// ---------------------------------------------------------------- ESC prefix

Input ch(int c) { return {Input::Kind::Char, c}; }
// The kind has to travel with the number because the two ranges overlap: 259 is KEY_UP as a key
// code but U+0103 as a character.
Input code(int c) { return {Input::Kind::KeyCode, c}; }

// Feeds the items in order and joins the keys they release. One item may release none, because the
// decoder is holding it back, or several, when it ends a held prefix and is also a key itself.
std::vector<PcKey> run(KeyDecoder& d, const std::vector<Input>& items, bool then_timeout) {
    std::vector<PcKey> out;
    for (const Input& in : items) {
        const auto ks = d.feed(in);
        out.insert(out.end(), ks.begin(), ks.end());
    }
    // The timeout stands for input that has stopped. It settles what the decoder still holds: a
    // lone ESC becomes plain(27), and ESC [ becomes Alt-[.
    if (then_timeout) {
        const auto ks = d.escape_timeout();
        out.insert(out.end(), ks.begin(), ks.end());
    }
    return out;
}

TEST(KeyDecode, EscapePrefix) {
    struct Case {
        const char* name;
        std::vector<Input> items;
        std::vector<PcKey> want;
    };
    // After ESC, '[' and 'O' are ambiguous: each may open a terminal sequence or be an Alt key.
    // They count as Alt when nothing follows or when a key code or another ESC does. Once a
    // sequence has begun, an unknown one is swallowed up to its final character, so ESC [ 1 ; 7 A
    // x leaves only x and no stray digits reach the program.
    const Case cases[] = {
        {"Esc alone", {ch(27)}, {plain(27)}},
        {"Esc twice", {ch(27), ch(27)}, {plain(27), plain(27)}},
        {"Alt-S", {ch(27), ch('s')}, {ext(31)}},
        {"Alt-B", {ch(27), ch('B')}, {ext(48)}},
        {"Alt-comma", {ch(27), ch(',')}, {ext(51)}},
        {"Alt-period", {ch(27), ch('.')}, {ext(52)}},
        {"Alt-Enter", {ch(27), ch('\r')}, {ext(28)}},
        {"Alt-Enter by keypad", {ch(27), code(KEY_ENTER)}, {ext(28)}},
        {"Alt-F1 as prefix", {ch(27), code(KEY_F(1))}, {ext(104)}},
        {"Alt-F1 as F49", {code(KEY_F(49))}, {ext(104)}},
        {"Esc then key without Alt form", {ch(27), ch('!')}, {plain('!')}},
        {"Esc then a character with no key", {ch(27), ch(0x9B)}, {plain(27)}},
        {"Esc then a character the code page lacks", {ch(27), ch(0x2603)}, {PcKey{true, 0xF0, 0x2603}}},
        {"plain keys", {ch('a'), code(KEY_UP), ch('\n')}, {plain('a'), ext(72), plain(13)}},
        {"Alt-x then key", {ch(27), ch('x'), ch('y')}, {ext(45), plain('y')}},
        {"unknown CSI sequence is dropped", {ch(27), ch('['), ch('1'), ch(';'), ch('7'), ch('A'), ch('x')},
         {plain('x')}},
        {"unknown SS3 key is dropped", {ch(27), ch('O'), ch('z')}, {}},
        {"keypad digits", {ch(27), ch('O'), ch('p'), ch(27), ch('O'), ch('w'), ch(27), ch('O'), ch('y')},
         {plain('0'), plain('7'), plain('9')}},
        {"keypad operators", {ch(27), ch('O'), ch('k'), ch(27), ch('O'), ch('m'), ch(27), ch('O'), ch('j'),
                              ch(27), ch('O'), ch('o'), ch(27), ch('O'), ch('n')},
         {plain('+'), plain('-'), plain('*'), plain('/'), plain('.')}},
        {"Alt-[", {ch(27), ch('[')}, {ext(26)}},
        {"Alt-O", {ch(27), ch('O')}, {ext(24)}},
        {"sequence cut short", {ch(27), ch('['), ch('1'), ch(';')}, {}},
        {"Alt-[ then a key", {ch(27), ch('['), code(KEY_UP)}, {ext(26), ext(72)}},
        {"Alt-[ then Esc", {ch(27), ch('['), ch(27)}, {ext(26), plain(27)}},
        {"Alt-O then Esc", {ch(27), ch('O'), ch(27)}, {ext(24), plain(27)}},
    };
    const KeyMap none;
    for (const Case& c : cases) {
        // The decoder remembers a half-read sequence between calls, so each case gets a fresh one.
        KeyDecoder d(none);
        std::vector<std::string> got, want;
        for (const PcKey& k : run(d, c.items, true)) got.push_back(show(k));
        for (const PcKey& k : c.want) want.push_back(show(k));
        EXPECT_EQ(got, want) << c.name;
        // Whatever the input was, the timeout must leave nothing held, or the next key typed would
        // be taken as an Alt key.
        EXPECT_FALSE(d.escape_pending()) << c.name;
    }
}

// Follows one decoder through its waiting states. escape_pending() is already true after a bare
// ESC, while sequence_pending() becomes true only once '[' has arrived, so the two answer
// different questions. The order of the calls matters, as each check depends on what was fed
// before it.
TEST(KeyDecode, EscapeWaitsForTheNextItem) {
    const KeyMap none;
    KeyDecoder d(none);
    EXPECT_TRUE(d.feed(ch(27)).empty());
    EXPECT_TRUE(d.escape_pending());
    // ncurses has waited for what follows a lone ESC: no second wait
    EXPECT_FALSE(d.sequence_pending());
    EXPECT_TRUE(d.feed(ch('[')).empty());
    EXPECT_TRUE(d.sequence_pending());  // the rest of a sequence may still come
    EXPECT_TRUE(d.feed(ch('1')).empty());
    EXPECT_TRUE(d.sequence_pending());
    // ESC [ 1 has gone too far to be Alt-[, so the timeout discards it and yields no key.
    EXPECT_TRUE(d.escape_timeout().empty());
    EXPECT_TRUE(d.feed(ch(27)).empty());
    // Here only ESC is held, so the timeout releases that one key. The call on the next line finds
    // nothing left, which shows that the first one consumed it.
    EXPECT_TRUE(d.escape_timeout().size() == 1);
    EXPECT_TRUE(d.escape_timeout().empty());
}

// ---------------------------------------------------------------- binding terminal keys

// A terminal description and ncurses key table in memory.
class FakeDefinitions : public plat::keys::KeyDefinitions {
public:
    std::map<std::string, std::string> caps;  // capability -> string
    std::map<std::string, int> keys;          // sequence -> code
    std::map<std::string, int> defined;       // what define() added

    // Returns null for a capability the description lacks. The pointer refers to the string stored
    // in caps, so it is good only until that entry is changed or removed.
    const char* capability(const char* name) override {
        const auto it = caps.find(name);
        return it == caps.end() ? nullptr : it->second.c_str();
    }
    // Answers like ncurses' key_defined(): 0 for an unknown sequence, a positive code for a bound
    // one, and -1, when a test stores it, for a sequence that conflicts with a longer one.
    int code_of(const char* seq) override {
        const auto it = keys.find(seq);
        return it == keys.end() ? 0 : it->second;
    }
    // Replaces any earlier binding and reports success every time. The separate record in defined
    // lets a test tell bindings made by the code under test from those it set up itself in keys.
    bool define(const char* seq, int c) override {
        keys[seq] = c;
        defined[seq] = c;
        return true;
    }
};

// Takes the same two steps as a real key press: sequence to curses code, then code to PC key.
// "unbound" means that the sequence has no code, while "none" means that its code leads to no key.
std::string decode_sequence(FakeDefinitions& f, const KeyMap& map, const std::string& seq) {
    const int c = f.code_of(seq.c_str());
    if (c == 0) return "unbound";
    return show(plat::keys::decode_keycode(c, map));
}

TEST(KeyBinding, NamedModifiedKeysUseTheTerminalsCodes) {
    FakeDefinitions f;
    // ncurses hands out codes for extended key names at run time, so they can't be constants. The
    // test numbers them from 600, and the binder has to go from name to sequence to code to find
    // them.
    int next = 600;
    for (const char* cap : {"kUP5", "kDN5", "kLFT5", "kRIT5", "kHOM5", "kEND5", "kPRV5", "kNXT5",
                            "kIC5", "kDC5", "kUP3"}) {
        const std::string seq = std::string("\033[") + cap;  // any distinct string will do
        f.caps[cap] = seq;
        f.keys[seq] = next++;
    }
    // The second argument is the lowest code the binder may use for sequences it defines itself.
    // The tests below check that new bindings start there, clear of the codes already in use.
    const KeyMap map = plat::keys::bind_terminal_keys(f, 0x3010);
    // kUP3 is Up with Alt and kUP5 is Up with Ctrl; both give 141, in line with with_alt(), where
    // Alt on a cursor key stands in for Ctrl.
    const std::map<std::string, int> want = {
        {"kUP5", 141}, {"kDN5", 145}, {"kLFT5", 115}, {"kRIT5", 116}, {"kHOM5", 119},
        {"kEND5", 117}, {"kPRV5", 132}, {"kNXT5", 118}, {"kIC5", 146}, {"kDC5", 147}, {"kUP3", 141},
    };
    for (const auto& [cap, scan] : want)
        EXPECT_EQ(decode_sequence(f, map, f.caps[cap]), show(ext(static_cast<uint8_t>(scan)))) << cap;
}

TEST(KeyBinding, XtermFormsAreBoundWhereTheDescriptionLacksThem) {
    FakeDefinitions f;  // like the "screen" entry: plain keys only
    f.keys = {{"\033OA", KEY_UP}, {"\033OP", KEY_F(1)}, {"\033[1~", KEY_HOME}, {"\033[3~", KEY_DC}};
    const KeyMap map = plat::keys::bind_terminal_keys(f, 0x3010);
    // In xterm's forms the number after the semicolon is 1 plus the modifiers: Shift 1, Alt 2,
    // Ctrl 4. So ESC [ 1 ; 5 A is Ctrl-Up (141) and ESC [ 24 ; 3 ~ is Alt-F12 (140). Shift on a
    // cursor key is ignored, which is why ESC [ 1 ; 2 A is plain Up (72).
    const std::map<std::string, std::string> want = {
        {"\033[1;5A", "ext 141"}, {"\033[1;5B", "ext 145"}, {"\033[1;5D", "ext 115"},
        {"\033[1;5C", "ext 116"}, {"\033[1;5F", "ext 117"}, {"\033[1;5H", "ext 119"},
        {"\033[2;5~", "ext 146"}, {"\033[3;5~", "ext 147"}, {"\033[1;2P", "ext 84"},
        {"\033[1;5P", "ext 94"},  {"\033[1;3P", "ext 104"}, {"\033[21;2~", "ext 93"},
        {"\033[24;3~", "ext 140"}, {"\033[2;3~", "ext 146"}, {"\033[1;2A", "ext 72"},
        {"\033[Z", "ext 15"},     {"\033[A", "ext 72"},     {"\033[H", "ext 71"},
        {"\033OF", "ext 79"},     {"\033[6~", "ext 81"},
        // the terminal's own bindings stay as they are
        {"\033OA", "ext 72"},     {"\033OP", "ext 59"},     {"\033[1~", "ext 71"},
    };
    // substr(1) leaves out the ESC, so a failure message can't send a control sequence to the
    // terminal that shows it.
    for (const auto& [seq, key] : want) EXPECT_EQ(decode_sequence(f, map, seq), key) << seq.substr(1);
    EXPECT_EQ(f.defined.count("\033OA"), 0u);
    EXPECT_EQ(f.defined.count("\033[1~"), 0u);
    for (const auto& [seq, c] : f.defined) EXPECT_GE(c, 0x3010) << seq.substr(1);
}

TEST(KeyBinding, KeypadSequencesGiveDigitsWhateverTheirCode) {
    FakeDefinitions f;  // like xterm: the corner keys named ka1.., an operator as kpADD
    // KEY_A1 would decode to Home (ext 71) through the built-in table. The binder must put the
    // code the terminal uses into the map as '7' (char 55), which works because the map is
    // consulted first.
    f.keys = {{"\033Ow", KEY_A1}, {"\033Oq", KEY_C1}, {"\033Ou", KEY_B2}, {"\033Ok", 700}};
    const KeyMap map = plat::keys::bind_terminal_keys(f, 0x3010);
    const std::map<std::string, std::string> want = {
        {"\033Ow", "char 55"}, {"\033Oq", "char 49"}, {"\033Ou", "char 53"}, {"\033Ok", "char 43"},
        {"\033Op", "char 48"}, {"\033Oy", "char 57"}, {"\033Om", "char 45"}, {"\033Oj", "char 42"},
        {"\033Oo", "char 47"}, {"\033On", "char 46"},
    };
    for (const auto& [seq, key] : want) EXPECT_EQ(decode_sequence(f, map, seq), key) << seq.substr(1);
}

TEST(KeyBinding, ExtendedCodesOfKnownSequencesAreTakenOver) {
    FakeDefinitions f;  // the Linux console: kcbt is ESC Tab, its kcbt2 "ESC [ Z" an extended name
    f.keys = {{"\033\t", KEY_BTAB}, {"\033[Z", 650}};
    // The code 650 is unknown to the built-in table. The binder must add 650 itself to the map as
    // Shift-Tab and not define the sequence again, since that would replace the terminal's own
    // binding.
    const KeyMap map = plat::keys::bind_terminal_keys(f, 0x3010);
    EXPECT_EQ(decode_sequence(f, map, "\033[Z"), "ext 15");
    EXPECT_EQ(decode_sequence(f, map, "\033\t"), "ext 15");
    EXPECT_EQ(f.defined.count("\033[Z"), 0u);
}

TEST(KeyBinding, ConflictingSequencesAreLeftAlone) {
    FakeDefinitions f;
    f.keys["\033[1;5A"] = -1;  // ncurses reports a prefix conflict
    const KeyMap map = plat::keys::bind_terminal_keys(f, 0x3010);
    EXPECT_EQ(f.defined.count("\033[1;5A"), 0u);
    EXPECT_EQ(f.keys["\033[1;5A"], -1);
    // No usable key was preset, so each code in the map must be a newly issued one. An entry made
    // for the conflict value -1 would fail here.
    for (const auto& [c, key] : map) EXPECT_GE(c, 0x3010);
}

// ---------------------------------------------------------------- mouse reports

using plat::keys::MouseDecoder;
using plat::keys::MouseReport;

// The body reads button;column;row, counted from 1, with M for a press and m for a release. The
// report holds row, column and a button mask, counted from 0, where left is 1 and right is 2. The
// decoder keeps the mask between reports, so each line builds on the one before: left and right
// held give 3, and releasing left leaves 2.
TEST(MouseReports, SgrPressDragRelease) {
    MouseDecoder m(25, 80);
    EXPECT_EQ(m.sgr("0;10;5M"), (MouseReport{4, 9, 1}));    // left press at column 10, row 5
    EXPECT_EQ(m.sgr("32;11;5M"), (MouseReport{4, 10, 1}));  // drag
    EXPECT_EQ(m.sgr("2;11;6M"), (MouseReport{5, 10, 3}));   // right pressed too
    EXPECT_EQ(m.sgr("0;11;6m"), (MouseReport{5, 10, 2}));   // left released
    EXPECT_EQ(m.sgr("2;11;6m"), (MouseReport{5, 10, 0}));
    // 35 is the motion flag 32 plus 3, which stands for no button.
    EXPECT_EQ(m.sgr("35;12;6M"), (MouseReport{5, 11, 0}));  // motion, no button (any-motion mode)
    EXPECT_EQ(m.sgr("1;12;6M"), (MouseReport{5, 11, 0}));   // middle button is not used
}

// Wheel steps fill the fourth field, -1 for up and 1 for down, and never enter the button mask.
// The Ctrl case is 64 + 1 + 16 = 81, and the modifier makes no difference to the step.
TEST(MouseReports, WheelSteps) {
    MouseDecoder m(25, 80);
    EXPECT_EQ(m.sgr("64;10;5M"), (MouseReport{4, 9, 0, -1}));
    EXPECT_EQ(m.sgr("65;10;5M"), (MouseReport{4, 9, 0, 1}));
    EXPECT_EQ(m.sgr("81;10;5M"), (MouseReport{4, 9, 0, 1}));  // with Ctrl
    EXPECT_FALSE(m.sgr("66;10;5M").has_value());             // sideways
    EXPECT_FALSE(m.sgr("64;10;5m").has_value());
    EXPECT_EQ(m.legacy(32 + 65, 33, 33), (MouseReport{0, 0, 0, 1}));
    EXPECT_EQ(m.buttons(), 0);
}

TEST(MouseReports, MalformedReportsAreIgnored) {
    MouseDecoder m(25, 80);
    // The list covers missing, extra and empty fields, signs and letters, a wrong or absent final
    // character, text after it, a coordinate of 0, and a number too large for a 32-bit int.
    for (const char* body : {"128;1;1M", "", "M", "0;1M", "a;1;1M", "0;1;1X", "0;0;1M",
                             "0;1;0M", "0;1;1;1M", "0;1;1", "99999999999;1;1M", "0;1;1mM", ";1;1M",
                             "-1;1;1M", "0;1,1M"})
        EXPECT_FALSE(m.sgr(body).has_value()) << body;
    // A rejected report must not leave a button marked as held.
    EXPECT_EQ(m.buttons(), 0);
}

TEST(MouseReports, PressOutsideTheScreenIsIgnoredButReleaseIsNot) {
    MouseDecoder m(25, 80);
    EXPECT_FALSE(m.sgr("0;90;5M").has_value());             // column 89: beyond the screen
    EXPECT_FALSE(m.sgr("0;5;30M").has_value());             // row 29
    EXPECT_EQ(m.buttons(), 0);
    EXPECT_EQ(m.sgr("0;80;25M"), (MouseReport{24, 79, 1}));  // the last cell
    // Once a press on the screen has been accepted, later reports are clamped to the edge instead
    // of refused: column 100 becomes 79 and row 40 becomes 24. If the release were refused as
    // well, the button would stay held.
    EXPECT_EQ(m.sgr("32;100;40M"), (MouseReport{24, 79, 1})); // dragged off: clamped
    EXPECT_EQ(m.sgr("0;100;40m"), (MouseReport{24, 79, 0}));  // released off the screen
}

// The older encoding adds 32 to each value, and positions count from 1, so 33 is the first column
// or row: 33 + 3 is column 3. The arguments come as button, column, row, while the report puts the
// row first.
TEST(MouseReports, LegacyEncoding) {
    MouseDecoder m(25, 80);
    EXPECT_EQ(m.legacy(32 + 0, 33 + 3, 33 + 2), (MouseReport{2, 3, 1}));
    EXPECT_EQ(m.legacy(32 + 32, 33 + 4, 33 + 2), (MouseReport{2, 4, 1}));
    // Button code 3 is a release that doesn't say which button went up, so the whole mask is
    // cleared.
    EXPECT_EQ(m.legacy(32 + 3, 33 + 4, 33 + 2), (MouseReport{2, 4, 0}));
    EXPECT_EQ(m.legacy(32 + 2, 33, 33), (MouseReport{0, 0, 2}));
    EXPECT_FALSE(m.legacy(32 + 128, 40, 40).has_value());
    // Values below 32 can't carry the offset, and a coordinate of exactly 32 would mean position
    // 0; both are refused.
    EXPECT_FALSE(m.legacy(10, 40, 40).has_value());
    EXPECT_FALSE(m.legacy(32, 32, 40).has_value());
}

TEST(MouseReports, OnlyTerminalsThatSendSgrReportsHaveAMouse) {
    struct Case {
        const char* term;
        const char* kmous;
        const char* xm;
        bool want;
    };
    // Any one of three signs is enough: a known terminal name, a kmous that starts SGR reports, or
    // an XM string that switches on mode 1006. The older kmous "ESC [ M" proves nothing by itself:
    // "screen" and "linux" both have it, and only the name separates them.
    const Case cases[] = {
        {"xterm-256color", "\033[<", "\033[?1006;1000%?%p1%{1}%=%th%el%;", true},
        {"tmux-256color", "\033[M", "", true},
        {"screen", "\033[M", "", true},
        {"screen.xterm-256color", "\033[M", "", true},
        {"rxvt-unicode-256color", "\033[M", "", true},
        {"st-256color", "\033[M", "", true},
        {"foo", "\033[<", "", true},         // the description says so
        {"bar", "", "\033[?1006;1000h", true},
        {"linux", "\033[M", "", false},      // the console reports no mouse to programs
        {"vt100", "", "", false},
        {"vt220", "", "", false},
        {"ansi", "", "", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::keys::reports_sgr_mouse(c.term, c.kmous, c.xm), c.want) << c.term;
}

}  // namespace
