// CRC-32C (the Castagnoli polynomial, reflected, as iSCSI and ext4 use it), computed the
// fastest way the processor allows, chosen as the program runs: 64 bytes at a time folded by
// carry-less multiplication in 512-bit registers (AVX-512 with VPCLMULQDQ; about three times
// the crc32 instruction's speed), else the crc32 instruction (SSE4.2), else a table a byte
// at a time; every way gives the same value (tested side by side).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace dk::fmt {

// The CRC-32C of bytes, continuing from crc (0 to start; pass a result on to extend it).
uint32_t Crc32c(std::span<const uint8_t> bytes, uint32_t crc = 0);
// The same, a byte at a time from the table (the fallback, for the tests).
uint32_t Crc32cPortable(std::span<const uint8_t> bytes, uint32_t crc = 0);
// The CRC-32C of each of three stretches of n bytes (from 0), into out: on the processor's
// instruction the three go side by side (its latency hidden), three times as fast as one
// after another.
void Crc32cOfThree(const uint8_t* a, const uint8_t* b, const uint8_t* c, size_t n, uint32_t out[3]);
// Whether Crc32c uses the processor's instruction.
bool Crc32cInHardware();

// The ways, for the tests: each gives the same value; a way the processor lacks gives
// nothing.
enum class Crc32cWay { Table, Instruction, Folded };
std::optional<uint32_t> Crc32cBy(Crc32cWay way, std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace dk::fmt
