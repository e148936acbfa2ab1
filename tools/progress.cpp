// The progress line of an import.
#include <cmath>
#include <cstdio>

#include "dkbuild.h"

namespace dkbuild {
namespace {

// The rate and the estimate of the time left wait for this much of the reading: earlier
// they swing.
constexpr double kRateSeconds = 0.25;
constexpr double kSettleSeconds = 1.0;

// 1234567 -> "1,234,567".
std::string grouped(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (size_t k = 0; k < digits.size(); ++k) {
        // A comma goes ahead of a digit when the digits from it to the end are a multiple of
        // three: with seven digits, at k = 1 and k = 4. The k > 0 test keeps "123456" from
        // starting with one.
        if (k > 0 && (digits.size() - k) % 3 == 0) out.push_back(',');
        out.push_back(digits[k]);
    }
    return n < 0 ? "-" + out : out;
}

// 42 -> "0:42", 3725 -> "1:02:05".
std::string clock_text(long long seconds) {
    char buf[32];
    if (seconds >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", seconds / 60, seconds % 60);
    return buf;
}

}  // namespace

// 1500 records in 2 seconds with 25 of 100 bytes done give "reading: 1,500 records, 750/s, 25%,
// 0:06 left". With a total of 0 the line stops after the rate, which also keeps the percentage
// from dividing by zero.
std::string import_progress_line(long long records, double seconds, uint64_t done, uint64_t total) {
    std::string line = "reading: " + grouped(records) + (records == 1 ? " record" : " records");
    if (seconds >= kRateSeconds) line += ", " + grouped(std::llround(static_cast<double>(records) / seconds)) + "/s";
    if (total == 0) return line;
    if (done > total) done = total;
    line += ", " + std::to_string(done * 100 / total) + "%";
    if (done > 0 && done < total && seconds >= kSettleSeconds) {
        // The rest is taken to go at the pace so far: 2 * 75 / 25 = 6 seconds.
        const double left = seconds * static_cast<double>(total - done) / static_cast<double>(done);
        line += ", " + clock_text(std::llround(left)) + " left";
    }
    return line;
}

}  // namespace dkbuild
