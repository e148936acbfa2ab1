// The logical merges of the result so far ("leftside.gbg") with the newest set
// ("riteside.gbg").
#include "engine_fixture.h"

namespace et {
namespace {

using List = std::vector<HitEntry>;

// Checks the three merges that fold the newest set into the result so far. Each check writes both
// input files, runs one merge and reads the files back: the merge returns the number of entries it
// wrote, leaves them in leftside.gbg and does not change riteside.gbg. Hand-written cases fix the
// rules for records held several times, a model covers random lists around the block size, and the
// last test covers files that cannot be opened or created.
enum class Op { And, Or, Not };

uint64_t RunMerge(Op op) {
    switch (op) {
        case Op::And: return dk::MERGE_AND();
        case Op::Or: return dk::MERGE_OR();
        case Op::Not: return dk::MERGE_NOT();
    }
    return 0;
}

struct MergeCase {
    const char* name;
    Op op;
    List left, right, expected;
};

// Addresses rise by step, so with a step of 1 or more the list is already in order and holds no
// record twice: Many(1, 5) gives records 1 to 5 at word positions 0 to 4.
List Many(uint32_t from, size_t n, uint32_t step = 1) {
    List v;
    for (size_t i = 0; i < n; ++i) v.push_back(H(from + uint32_t(i) * step, uint16_t(i % 7)));
    return v;
}

class MergeTest : public EngineTest {};

TEST_F(MergeTest, Cases) {
    const List three_in_one{H(10, 1), H(10, 4), H(10, 9)};
    // In the OR with record 10 twice on the left, the first left entry pairs with the right one,
    // whose position 3 is kept; the second left entry, position 5, has no partner any more and is
    // copied.
    const MergeCase cases[] = {
        {"AND with an empty newest set writes nothing", Op::And, Many(1, 5), {}, {}},
        {"OR with an empty newest set copies the result", Op::Or, Many(1, 5), {}, Many(1, 5)},
        {"NOT with an empty newest set copies the result", Op::Not, Many(1, 5), {}, Many(1, 5)},
        {"AND with an empty result writes nothing", Op::And, {}, Many(1, 5), {}},
        {"NOT with an empty result writes nothing", Op::Not, {}, Many(1, 5), {}},
        {"OR with an empty result copies the newest set", Op::Or, {}, Many(1, 5), Many(1, 5)},
        {"OR of two empty lists", Op::Or, {}, {}, {}},
        {"AND keeps every newest-set entry of a shared record", Op::And, {H(10, 50)}, three_in_one,
         three_in_one},
        {"NOT drops every entry of a shared record", Op::Not, three_in_one, {H(10, 50)}, {}},
        {"OR repeats a record held twice on the left and once on the right", Op::Or,
         {H(10, 1), H(10, 5)}, {H(10, 3)}, {H(10, 3), H(10, 5)}},
        {"OR interleaves", Op::Or, {H(1), H(4), H(6)}, {H(2), H(4, 2), H(9)},
         {H(1), H(2), H(4, 2), H(6), H(9)}},
        {"NOT keeps records between those of the newest set", Op::Not, {H(1), H(3), H(5), H(7)},
         {H(3), H(4), H(8)}, {H(1), H(5), H(7)}},
        {"AND with addresses whose low halves compare the other way", Op::And,
         {H(0x00010000u), H(0x0002FFFFu)}, {H(0x0000FFFFu), H(0x00010000u), H(0x0002FFFFu)},
         {H(0x00010000u), H(0x0002FFFFu)}},
    };
    for (const auto& c : cases) {
        WriteHitFile(dk::Lfile, c.left);
        WriteHitFile(dk::Rfile, c.right);
        EXPECT_EQ(RunMerge(c.op), c.expected.size()) << c.name;
        EXPECT_EQ(ReadHitFile(dk::Lfile), c.expected) << c.name;
        EXPECT_EQ(ReadHitFile(dk::Rfile), c.right) << c.name << ": riteside.gbg changed";
        // The output is built in hits.gbg and must end up as leftside.gbg, so nothing may remain
        // under the first name.
        EXPECT_FALSE(Exists("hits.gbg")) << c.name;
    }
}

// Inputs of exactly 8000 and 16000 entries (whole 64,000-byte blocks), one more and one
// less, and outputs of more than 8000 entries, against the model's rules.
TEST_F(MergeTest, BlockBoundariesAgainstTheModel) {
    std::mt19937 rng(5);
    for (size_t left_n : {size_t{0}, size_t{7999}, size_t{8000}, size_t{8001}, size_t{16000}}) {
        for (size_t right_n : {size_t{1}, size_t{8000}, size_t{16000}, size_t{16001}}) {
            auto make = [&rng](size_t n) {
                List v(n);
                for (auto& e : v) e = H(Rand(rng) % 30000, uint16_t(Rand(rng) % 4));
                return Sorted(v);
            };
            const List left = make(left_n), right = make(right_n);
            for (Op op : {Op::And, Op::Or, Op::Not}) {
                // Both files are written again for each operator, because the merge before
                // replaced leftside.gbg with its result.
                WriteHitFile(dk::Lfile, left);
                WriteHitFile(dk::Rfile, right);
                // ModelAnd takes the newest set first because AND keeps that list's entries,
                // positions included.
                const List expected = op == Op::And  ? ModelAnd(right, left)
                                      : op == Op::Or ? ModelOr(left, right)
                                                     : ModelNot(left, right);
                EXPECT_EQ(RunMerge(op), expected.size());
                EXPECT_EQ(ReadHitFile(dk::Lfile), expected) << left_n << " " << right_n << " op " << int(op);
            }
        }
    }
}

TEST_F(MergeTest, MissingInputOrUnwritableOutputFails) {
    WriteHitFile(dk::Lfile, {H(1)});
    EXPECT_THROW(dk::MERGE_AND(), dk::SearchError);  // no riteside.gbg
    WriteHitFile(dk::Rfile, {H(1)});
    std::filesystem::create_directory("hits.gbg");
    EXPECT_THROW(dk::MERGE_OR(), dk::SearchError);
    EXPECT_EQ(ReadHitFile(dk::Lfile), List{H(1)});
}

}  // namespace
}  // namespace et
