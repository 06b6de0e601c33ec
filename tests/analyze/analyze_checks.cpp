/*
 * Runs the stream analyzer over a byte string and checks that the events it reports are sound for
 * that string. AnalyzeWhole and AnalyzeInPieces each take one analyzer through create, feed,
 * finish and free, so a single feed and a piecewise feed can be compared through DescribeEvents.
 * FindUnsoundEvent walks the events in order and keeps the index the next one may start at.
 * Unknown runs must equal the bytes, message sections must be in order, and each frame value must
 * fit a window of its protocol. Those windows come from a table of nominal microsecond intervals,
 * which FitsProtocol turns into 64 us ticks.
 */
#include "analyze_checks.h"

#include <algorithm>
#include <cstdio>

namespace {

// Nominal intervals in us that may appear inside a frame of each protocol
// (pauses aside), from the protocols' timings.
struct ProtocolTimes {
    int32_t protocol;
    // Microsecond values, which FitsProtocol divides by 64 to compare with one received byte.
    std::vector<double> intervals;
};

// Units in us: the RC5 and RC6 entries below list their intervals as multiples of these.
const double kRc5T = 889;
const double kRc6T = 444.444;

const std::vector<ProtocolTimes>& AllTimes() {
    // Built once, on the first call, as a function-local static. A protocol with no entry here
    // fits no value.
    static const std::vector<ProtocolTimes> times = {
        {ProtocolNec, {13500, 11250, 1125, 2250}},
        {ProtocolSamsung32, {9000, 1120, 2250}},
        {ProtocolJvc, {12600, 1050, 2100}},
        {ProtocolLg, {13500, 12600, 11250, 1120, 2250}},
        {ProtocolKaseikyo, {5184, 864, 1728}},
        {ProtocolSharp, {1000, 2000}},
        {ProtocolSony, {3000, 1200, 1800}},
        {ProtocolRc5, {2 * kRc5T, 3 * kRc5T, 4 * kRc5T}},
        {ProtocolRc6, {8 * kRc6T, 2 * kRc6T, 3 * kRc6T, 4 * kRc6T, 5 * kRc6T, 6 * kRc6T}},
        {ProtocolDenon, {1000, 2000}},
        {ProtocolNec42, {13500, 11250, 1125, 2250}},
        {ProtocolRca, {8000, 1500, 2500}},
    };
    return times;
}

bool FitsProtocol(int32_t protocol, uint8_t value) {
    for (const ProtocolTimes& entry : AllTimes()) {
        if (entry.protocol != protocol) {
            continue;
        }
        for (double us : entry.intervals) {
            const double ticks = us / 64.0;
            // A value fits if it lies within 25% of the interval in ticks, with the upper end
            // capped at a byte's 255. NEC's 2250 us is 35.16 ticks, so 27 to 43 fit. Its 13500 us
            // leader is 210.9 ticks, so 159 to 255 fit.
            if (value >= ticks * 0.75 && value <= std::min(ticks * 1.25, 255.0)) {
                return true;
            }
        }
    }
    return false;
}

// Offsets inside a frame's span that are pauses, not intervals of it.
bool IsPauseInside(const DecodedFrame& frame, int64_t offset) {
    switch (frame.protocol) {
        case ProtocolNec:
        case ProtocolNec42:
        case ProtocolLg: {
            // Offsets count from the frame's first value. For NEC every second offset from 33 is a
            // pause, for LG from 29, and for NEC42 from 43. For JVC every 17th offset from 17 is a
            // pause, and for Sharp and Denon only offset 15.
            const int64_t first = frame.protocol == ProtocolNec ? 33 : frame.protocol == ProtocolLg ? 29 : 43;
            return offset >= first && (offset - first) % 2 == 0;
        }
        case ProtocolJvc:
            return offset >= 17 && (offset - 17) % 17 == 0;
        case ProtocolSharp:
        case ProtocolDenon:
            return offset == 15;
        default:
            return false;
    }
}

// The first value of `frame` that fits none of its protocol's windows, its
// leader taken as the sum of its first two values if `merged`; "" if all fit.
std::string FindUnfitValue(const std::vector<uint8_t>& bytes, const DecodedFrame& frame, int64_t merged) {
    const size_t first = static_cast<size_t>(frame.start);
    // A merged leader needs both first values inside the stream, a sum of at most 255, and a sum
    // that fits a window. For example, 100 and 80 sum to 180, which is inside NEC's 159 to 255
    // leader window.
    if (merged != 0 && (first + 1 >= bytes.size() || bytes[first] + bytes[first + 1] > 255 ||
                        !FitsProtocol(frame.protocol, static_cast<uint8_t>(bytes[first] + bytes[first + 1])))) {
        return "no merged leader";
    }
    // The merged pair takes two bytes but only one offset, so the scan starts two bytes in while
    // the offset drops by one. The byte at start+2 is therefore offset 1.
    for (int64_t i = frame.start + 2 * merged; i < frame.end; ++i) {
        if (!IsPauseInside(frame, i - frame.start - merged) &&
            !FitsProtocol(frame.protocol, bytes[static_cast<size_t>(i)])) {
            char text[200];
            std::snprintf(text, sizeof text, "%s frame at %lld: byte %lld (%u) fits no window",
                          ProtocolName(frame.protocol), static_cast<long long>(frame.start),
                          static_cast<long long>(i), bytes[static_cast<size_t>(i)]);
            return text;
        }
    }
    return "";
}

}  // namespace

std::vector<StreamEvent> AnalyzeWhole(const std::vector<uint8_t>& bytes) {
    StreamAnalyzer* analyzer = CreateStreamAnalyzer();
    std::vector<StreamEvent> events;
    FeedStreamAnalyzer(analyzer, bytes.data(), bytes.size(), &events);
    // Finish is called before Free so that its events join the same vector as the fed ones.
    FinishStreamAnalyzer(analyzer, &events);
    FreeStreamAnalyzer(analyzer);
    return events;
}

std::vector<StreamEvent> AnalyzeInPieces(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces) {
    StreamAnalyzer* analyzer = CreateStreamAnalyzer();
    std::vector<StreamEvent> events;
    size_t at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
        // Piece sizes are taken in a cycle, and the last piece is cut short to the bytes left. For
        // example, 10 bytes with pieces {3,4} are fed as 3, 4 and 3.
        const size_t size = std::min(pieces[i % pieces.size()], bytes.size() - at);
        FeedStreamAnalyzer(analyzer, bytes.data() + at, size, &events);
        at += size;
    }
    FinishStreamAnalyzer(analyzer, &events);
    FreeStreamAnalyzer(analyzer);
    return events;
}

std::vector<DecodedFrame> FramesOf(const std::vector<StreamEvent>& events) {
    std::vector<DecodedFrame> frames;
    for (const StreamEvent& event : events) {
        if (event.kind == StreamFrameEvent) {
            frames.push_back(event.frame);
        }
    }
    return frames;
}

std::string DescribeEvents(const std::vector<StreamEvent>& events) {
    std::string text;
    char line[200];
    for (const StreamEvent& event : events) {
        if (event.kind == StreamFrameEvent) {
            const DecodedFrame& f = event.frame;
            std::snprintf(line, sizeof line, "frame %lld-%lld %s bits %d data %llX addr %d cmd %d rep %lld tog %d err %.3f\n",
                          static_cast<long long>(f.start), static_cast<long long>(f.end),
                          ProtocolName(f.protocol), f.bits, static_cast<unsigned long long>(f.data), f.address,
                          f.command, static_cast<long long>(f.repeats), f.toggle, f.errorPercent);
        } else if (event.kind == StreamMessageEvent) {
            const LongMessage& m = event.message;
            std::string shape;
            for (const MessageSection& section : m.sections) shape += " " + section.bits;
            // %.150s caps the sections' bit strings so that the line stays within the
            // 200-character buffer.
            std::snprintf(line, sizeof line, "message %lld-%lld%.150s\n", static_cast<long long>(m.start),
                          static_cast<long long>(m.end), shape.c_str());
        } else {
            std::snprintf(line, sizeof line, "unknown %lld +%zu%s\n", static_cast<long long>(event.unknown.start),
                          event.unknown.bytes.size(), event.unknown.continued ? " continued" : "");
        }
        text += line;
    }
    return text;
}

std::string FindUnsoundEvent(const std::vector<uint8_t>& bytes, const std::vector<StreamEvent>& events) {
    int64_t next = 0;  // the earliest index the next event may start at
    bool afterFrame = false;
    char text[200];
    for (const StreamEvent& event : events) {
        const int64_t start = event.kind == StreamFrameEvent     ? event.frame.start
                              : event.kind == StreamMessageEvent ? event.message.start
                                                                 : event.unknown.start;
        // Only the pause after a frame lies outside every event.
        if (start < next || start > next + (afterFrame ? 1 : 0)) {
            // Events must join end to end: each starts exactly at next, or one byte later after a
            // frame. A gap or an overlap ends the check here.
            std::snprintf(text, sizeof text, "event at %lld, expected at %lld", static_cast<long long>(start),
                          static_cast<long long>(next));
            return text;
        }
        // An unknown run must be non-empty, lie inside the stream and hold exactly the received
        // bytes from its start.
        if (event.kind == StreamUnknownEvent) {
            const UnknownRun& run = event.unknown;
            if (run.bytes.empty() || start + static_cast<int64_t>(run.bytes.size()) > static_cast<int64_t>(bytes.size()) ||
                !std::equal(run.bytes.begin(), run.bytes.end(), bytes.begin() + start)) {
                return "unknown run differs from the bytes at " + std::to_string(start);
            }
            next = start + static_cast<int64_t>(run.bytes.size());
            afterFrame = false;
            continue;
        }
        if (event.kind == StreamMessageEvent) {
            // Its sections in order, each of at least 8 bits, one value a bit.
            const LongMessage& message = event.message;
            // reached is where the previous section ended, so sections may not overlap. The
            // message must also end at or after its last section.
            int64_t reached = start;
            for (const MessageSection& section : message.sections) {
                if (section.start < reached || section.bits.size() < 8 ||
                    static_cast<int64_t>(section.bits.size()) > section.end - section.start) {
                    return "message section out of place at " + std::to_string(section.start);
                }
                reached = section.end;
            }
            // A message with no sections is refused as well.
            if (message.sections.empty() || message.end < reached || message.end > static_cast<int64_t>(bytes.size())) {
                return "message span out of the stream at " + std::to_string(start);
            }
            next = message.end;
            afterFrame = false;
            continue;
        }
        const DecodedFrame& frame = event.frame;
        if (frame.end <= frame.start || frame.end > static_cast<int64_t>(bytes.size())) {
            return "frame span out of the stream at " + std::to_string(start);
        }
        // A leader split in two by a glitch is read merged: its pieces sum
        // to a value that fits, and the rest lines up one value later.
        const std::string unfit = FindUnfitValue(bytes, frame, 0);
        // The frame is unsound only if neither the plain reading nor the merged-leader reading
        // fits. The message returned is the plain reading's.
        if (!unfit.empty() && !FindUnfitValue(bytes, frame, 1).empty()) return unfit;
        // errorPercent must lie between 0 and 25, the same 25% the windows allow.
        if (frame.errorPercent < 0 || frame.errorPercent > 25.0) {
            return "error out of the windows at " + std::to_string(start);
        }
        next = frame.end;
        // This lets the next event start one byte later, skipping the pause that follows this
        // frame.
        afterFrame = true;
    }
    return "";
}
