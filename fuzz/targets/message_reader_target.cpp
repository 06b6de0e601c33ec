// The long-message reader over any values: fed whole, and fed in pieces of
// fuzzer-chosen sizes with silence or a break between some of them.
// Checked:
//   - every value lies in exactly one event (a message, the values it spans
//     and the closing value after it; or unclaimed values), in stream order;
//   - a section has at least 8 bits of '0' and '1', no more than the values
//     it spans, and lies inside its message;
//   - unclaimed values are the stream's own;
//   - fed without silence or breaks, the events do not depend on how the
//     values were split;
//   - the values held stay bounded.
//
// Input: a control byte (low 4 bits: how many piece-size bytes follow),
// the piece-size bytes (low 6 bits the size; bit 6: silence after the
// piece, bit 7: a frame after it), then the values.

#include <cstdint>
#include <vector>

#include "analyze/message_reader.h"
#include "support/fuzz_input.h"

namespace {

constexpr uint8_t kPieceCountMask = 0x0F;
constexpr uint8_t kPieceSizeMask = 0x3F;
constexpr uint8_t kSilenceFlag = 0x40;
constexpr uint8_t kBreakFlag = 0x80;
// A run is read at 4096 values at the latest, and its sections span four
// times that before they are reported.
constexpr size_t kMostHeldValues = 6 * 4096;

void CheckEvents(const std::vector<uint8_t>& values, const std::vector<MessageEvent>& events) {
    int64_t reached = 0;
    for (const MessageEvent& event : events) {
        if (event.kind == MessageUnclaimedEvent) {
            FuzzCheck(event.start == reached, "unclaimed values out of order");
            for (size_t index = 0; index < event.values.size(); ++index) {
                FuzzCheck(event.values[index] == values[static_cast<size_t>(event.start) + index],
                          "unclaimed values that are not the stream's");
            }
            reached += static_cast<int64_t>(event.values.size());
            continue;
        }
        const LongMessage& message = event.message;
        FuzzCheck(message.start == reached, "message out of order");
        FuzzCheck(!message.sections.empty(), "message without sections");
        FuzzCheck(message.sections.front().start == message.start, "message does not start at its section");
        FuzzCheck(message.gapTicks.size() + 1 == message.sections.size(), "gaps do not match the sections");
        int64_t sectionReached = message.start;
        for (const MessageSection& section : message.sections) {
            FuzzCheck(section.start >= sectionReached, "sections out of order");
            FuzzCheck(section.bits.size() >= 8, "section of fewer than 8 bits");
            FuzzCheck(static_cast<int64_t>(section.bits.size()) <= section.end - section.start,
                      "more bits than values");
            for (char bit : section.bits) FuzzCheck(bit == '0' || bit == '1', "bit neither 0 nor 1");
            sectionReached = section.end;
        }
        FuzzCheck(message.end >= sectionReached && message.end <= sectionReached + 1, "message end");
        reached = message.end;
    }
    FuzzCheck(reached == static_cast<int64_t>(values.size()), "values not reported");
}

void CheckSameEvents(const std::vector<MessageEvent>& a, const std::vector<MessageEvent>& b) {
    FuzzCheck(a.size() == b.size(), "events depend on the split");
    for (size_t index = 0; index < a.size(); ++index) {
        FuzzCheck(a[index].kind == b[index].kind && a[index].start == b[index].start &&
                      a[index].values == b[index].values && a[index].message.start == b[index].message.start &&
                      a[index].message.end == b[index].message.end &&
                      a[index].message.sections.size() == b[index].message.sections.size(),
                  "events depend on the split");
        for (size_t section = 0; section < a[index].message.sections.size(); ++section) {
            FuzzCheck(a[index].message.sections[section].bits == b[index].message.sections[section].bits,
                      "bits depend on the split");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input{data, size, 0};
    const int32_t pieceCount = TakeFuzzByte(input) & kPieceCountMask;
    std::vector<uint8_t> pieces;
    for (int32_t index = 0; index < pieceCount; ++index) pieces.push_back(TakeFuzzByte(input));
    const std::vector<uint8_t> values(data + input.used, data + size);

    MessageReader whole;
    std::vector<MessageEvent> wholeEvents;
    FeedMessageReader(&whole, 0, values.data(), values.size(), &wholeEvents);
    FinishMessageReader(&whole, &wholeEvents);
    CheckEvents(values, wholeEvents);

    MessageReader split;
    std::vector<MessageEvent> splitEvents;
    bool marked = false;
    size_t at = 0;
    for (size_t piece = 0; at < values.size(); ++piece) {
        const uint8_t control = pieces.empty() ? 1 : pieces[piece % pieces.size()];
        const size_t count = std::min<size_t>(values.size() - at, (control & kPieceSizeMask) + 1u);
        FeedMessageReader(&split, static_cast<int64_t>(at), values.data() + at, count, &splitEvents);
        FuzzCheck(split.values.size() <= kMostHeldValues && split.unreported.size() <= kMostHeldValues,
                  "too many values held");
        at += count;
        if (control & kSilenceFlag) {
            MarkMessageSilence(&split, &splitEvents);
            marked = true;
        } else if (control & kBreakFlag) {
            BreakMessageRun(&split, &splitEvents);
            marked = true;
        }
    }
    FinishMessageReader(&split, &splitEvents);
    CheckEvents(values, splitEvents);
    if (!marked) CheckSameEvents(wholeEvents, splitEvents);
    return 0;
}
