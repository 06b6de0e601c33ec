// The --histogram form: how often each interval came, one bucket per
// receiver tick (64 us), as bars scaled to the terminal's width.  Rows run
// from the shortest interval seen to the longest; a stretch of empty
// buckets shows as one "..." row, so the clusters of a protocol's leader
// and bit periods stand out.

#include "analyze_report.h"

#include <cinttypes>
#include <string>

namespace {

// "  13504 us  211 |" before the bar, " 12345678" after it.
constexpr int32_t kRowPrefixWidth = 17;
constexpr int32_t kCountWidth = 9;
constexpr int32_t kNarrowestBar = 10;
// A width beyond any screen's (COLUMNS=2147483647) would make every row
// that long: rows are held to this many columns.
constexpr int32_t kWidestRow = 1000;
// Fewer empty buckets than this in a row are shown as empty rows.
constexpr int32_t kGapRows = 3;
constexpr char kBarCharacter = '#';

}  // namespace

ByteCountRange FindByteCountRange(const int64_t* byteCounts)
{
    ByteCountRange range;
    for (int32_t value = 0; value < kByteValueCount; ++value) {
        if (byteCounts[value] == 0) continue;
        if (range.lowest == kByteValueCount) range.lowest = value;
        range.highest = value;
        if (byteCounts[value] > range.largest) range.largest = byteCounts[value];
        range.total += byteCounts[value];
    }
    return range;
}

void PrintHistogram(FILE* out, const int64_t* byteCounts, int32_t width)
{
    const ByteCountRange range = FindByteCountRange(byteCounts);
    const int32_t lowest = range.lowest;
    const int32_t highest = range.highest;
    const int64_t largest = range.largest;
    const int64_t total = range.total;
    std::fprintf(out, "intervals: %" PRId64 "\n", total);
    if (total == 0) return;

    if (width > kWidestRow) width = kWidestRow;
    int32_t barWidth = width - kRowPrefixWidth - kCountWidth;
    if (barWidth < kNarrowestBar) barWidth = kNarrowestBar;
    int32_t emptyRun = 0;
    // Both ends are buckets that are not empty, so every stretch of empty
    // ones is shown before the bucket after it.
    for (int32_t value = lowest; value <= highest; ++value) {
        const int64_t count = byteCounts[value];
        if (count == 0) {
            ++emptyRun;
            continue;
        }
        if (emptyRun >= kGapRows) {
            std::fputs("      ...\n", out);
        } else {
            for (int32_t empty = value - emptyRun; empty < value; ++empty) {
                std::fprintf(out, "%7d us  %3d |\n", static_cast<int>(empty) * kTickMicroseconds,
                             static_cast<int>(empty));
            }
        }
        emptyRun = 0;
        // At least one mark for a bucket that is not empty.
        int64_t length = count * barWidth / largest;
        if (length < 1) length = 1;
        std::fprintf(out, "%7d us  %3d |%s %" PRId64 "\n",
                     static_cast<int>(value) * kTickMicroseconds, static_cast<int>(value),
                     std::string(static_cast<size_t>(length), kBarCharacter).c_str(), count);
    }
}
