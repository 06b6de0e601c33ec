// The summary's counts: each distinct code, and each distinct hint for the
// unclaimed runs, kept once in the order first seen and found again through
// a hash table of their indices.  A frame costs the same however many codes
// came before it, and memory grows with the distinct codes alone.

#include "analyze_report.h"

namespace {

// Slots of a fresh table (a power of two); it doubles to stay at most half
// full.
constexpr size_t kFirstTableSize = 64;
constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;

uint64_t MixHash(uint64_t hash, uint64_t value)
{
    hash = (hash ^ value) * kHashMultiplier;
    return hash ^ (hash >> 29);
}

// A code is protocol, address and command: the toggle of RC5 and RC6, part
// of their data, only tells one press from the next, and their address and
// command give every other bit of the data.  So the data takes part in a
// code's identity only where the frame has no toggle.
uint64_t CodeData(uint64_t data, bool toggled)
{
    return toggled ? 0 : data;
}

uint64_t HashCode(int32_t protocol, int32_t bits, uint64_t codeData, int32_t address,
                  int32_t command)
{
    uint64_t hash = MixHash(0, static_cast<uint32_t>(protocol));
    hash = MixHash(hash, static_cast<uint32_t>(bits));
    hash = MixHash(hash, codeData);
    hash = MixHash(hash, static_cast<uint32_t>(address));
    return MixHash(hash, static_cast<uint32_t>(command));
}

uint64_t HashOfCode(const CodeCount& code)
{
    return HashCode(code.protocol, code.bits, CodeData(code.data, code.toggled), code.address,
                    code.command);
}

uint64_t HashOfHint(const UnknownHint& hint)
{
    uint64_t hash = MixHash(0, static_cast<uint32_t>(hint.shape));
    hash = MixHash(hash, static_cast<uint32_t>(hint.bits));
    hash = MixHash(hash, static_cast<uint32_t>(hint.leaderMicroseconds));
    return MixHash(hash, static_cast<uint32_t>(hint.halfBitMicroseconds));
}

bool IsSameHint(const UnknownHint& a, const UnknownHint& b)
{
    return a.shape == b.shape && a.bits == b.bits && a.leaderMicroseconds == b.leaderMicroseconds &&
           a.halfBitMicroseconds == b.halfBitMicroseconds;
}

// The slot of `table` (record index + 1, 0 for free) that holds the record
// for which isRecord(index) holds, or the free slot where it belongs.
template <typename IsRecord>
uint32_t* FindIndexSlot(std::vector<uint32_t>* table, uint64_t hash, IsRecord isRecord)
{
    if (table->empty()) table->assign(kFirstTableSize, 0);
    const size_t mask = table->size() - 1;
    for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
        uint32_t& slot = (*table)[at];
        if (slot == 0 || isRecord(slot - 1)) return &slot;
    }
}

// After a record was added: doubles the table once it is half full.
template <typename Record>
void KeepTableSparse(std::vector<uint32_t>* table, const std::vector<Record>& records,
                     uint64_t (*hashOf)(const Record&))
{
    if (records.size() * 2 <= table->size()) return;
    std::vector<uint32_t> grown(table->size() * 2, 0);
    const size_t mask = grown.size() - 1;
    for (size_t index = 0; index < records.size(); ++index) {
        size_t at = static_cast<size_t>(hashOf(records[index])) & mask;
        while (grown[at] != 0) at = (at + 1) & mask;
        grown[at] = static_cast<uint32_t>(index + 1);
    }
    table->swap(grown);
}

uint64_t HashOfHintCount(const HintCount& counted)
{
    return HashOfHint(counted.hint);
}

}  // namespace

bool IsSameCode(const DecodedFrame& frame, const CodeCount& code)
{
    const bool toggled = frame.toggle != kNoValue;
    return frame.protocol == code.protocol && frame.bits == code.bits &&
           toggled == code.toggled &&
           CodeData(frame.data, toggled) == CodeData(code.data, code.toggled) &&
           frame.address == code.address && frame.command == code.command;
}

void ClearSummary(AnalyzeReport* report)
{
    report->frames = 0;
    report->unknownRuns = 0;
    report->codes.clear();
    report->codeTable.clear();
    report->hints.clear();
    report->hintTable.clear();
}

void CountFrame(AnalyzeReport* report, const DecodedFrame& frame)
{
    ++report->frames;
    const bool toggled = frame.toggle != kNoValue;
    uint32_t* slot = FindIndexSlot(
        &report->codeTable,
        HashCode(frame.protocol, frame.bits, CodeData(frame.data, toggled), frame.address,
                 frame.command),
        [&](uint32_t index) { return IsSameCode(frame, report->codes[index]); });
    if (*slot != 0) {
        ++report->codes[*slot - 1].count;
        return;
    }
    CodeCount code;
    code.protocol = frame.protocol;
    code.bits = frame.bits;
    code.data = frame.data;
    code.address = frame.address;
    code.command = frame.command;
    code.count = 1;
    code.toggled = toggled;
    report->codes.push_back(code);
    *slot = static_cast<uint32_t>(report->codes.size());
    KeepTableSparse(&report->codeTable, report->codes, HashOfCode);
}

void CountUnknown(AnalyzeReport* report, const UnknownRun& run)
{
    // A long run comes in pieces: it is one run, hinted at by its first.
    if (run.continued) return;
    ++report->unknownRuns;
    const UnknownHint hint = ClassifyUnknownRun(run);
    uint32_t* slot = FindIndexSlot(&report->hintTable, HashOfHint(hint), [&](uint32_t index) {
        return IsSameHint(report->hints[index].hint, hint);
    });
    if (*slot != 0) {
        ++report->hints[*slot - 1].count;
        return;
    }
    report->hints.push_back({hint, 1});
    *slot = static_cast<uint32_t>(report->hints.size());
    KeepTableSparse(&report->hintTable, report->hints, HashOfHintCount);
}
