#include "receiver_checks.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "avr_receiver.h"

namespace {

// Edges closer than this to the last reported start may be taken as a
// glitch of that burst; edges this far or further never are.
constexpr uint64_t kGlitchCycles = 2 * kCyclesPerTick;
// An edge this far behind the one before it always finds room: the
// transmitter holds a byte in its buffer behind the one it shifts out.
constexpr uint64_t kAlwaysRoomCycles = 180 * kCyclesPerMicrosecond;

// Whether the transmit buffer was full at some moment of [from, to].
bool BufferFullDuring(const UsartModel& usart, uint64_t from, uint64_t to)
{
    for (size_t i = 1; i < usart.frames.size(); ++i) {
        // A byte waited in the buffer from its write until the frame before
        // it ended (if that came later).
        const uint64_t waitEnd = usart.frames[i - 1].endCycle;
        const uint64_t waitStart = usart.frames[i].writeCycle;
        if (waitStart < waitEnd && waitStart <= to && from < waitEnd) return true;
    }
    return false;
}

std::string Microseconds(uint64_t cycle)
{
    std::ostringstream text;
    text << static_cast<double>(cycle) / kCyclesPerMicrosecond << " us";
    return text.str();
}

}  // namespace

ReceiverVerdict JudgeReceiverBytes(const std::vector<uint64_t>& edges, const UsartModel& usart)
{
    ReceiverVerdict verdict;
    auto fault = [&](const std::string& text) { verdict.faults.push_back(text); };
    if (usart.ignoredWrites != 0) {
        fault(std::to_string(usart.ignoredWrites) + " bytes written into a full transmit buffer");
    }
    if (usart.writesWithTransmitterOff != 0) {
        fault(std::to_string(usart.writesWithTransmitterOff) + " bytes written with the transmitter off");
    }

    // The edge of each byte.
    std::vector<int64_t> byteOfEdge(edges.size(), -1);
    for (size_t b = 0; b < usart.frames.size(); ++b) {
        const uint64_t write = usart.frames[b].writeCycle;
        const auto after = std::upper_bound(edges.begin(), edges.end(), write);
        if (after == edges.begin() || write - *(after - 1) > kInterruptLatencyCycles) {
            fault("byte " + std::to_string(b) + " written at " + Microseconds(write) +
                  " follows no falling edge");
            continue;
        }
        const size_t edge = static_cast<size_t>(after - edges.begin()) - 1;
        if (byteOfEdge[edge] >= 0) {
            fault("the edge at " + Microseconds(edges[edge]) + " sent a second byte");
            continue;
        }
        byteOfEdge[edge] = static_cast<int64_t>(b);
    }
    if (edges.empty()) return verdict;
    if (byteOfEdge[0] >= 0) fault("the first edge after reset sent a byte");

    uint64_t lastReported = edges[0];
    for (size_t e = 1; e < edges.size(); ++e) {
        const uint64_t since = edges[e] - lastReported;
        if (byteOfEdge[e] < 0) {
            if (edges[e] - edges[e - 1] >= kAlwaysRoomCycles) {
                fault("the burst start at " + Microseconds(edges[e]) + ", " +
                      Microseconds(edges[e] - edges[e - 1]) + " after the one before, was lost");
            } else if (since < kGlitchCycles) {
                ++verdict.glitches;
            } else if (BufferFullDuring(usart, edges[e], edges[e] + kInterruptLatencyCycles)) {
                ++verdict.merged;
            } else {
                fault("the burst start at " + Microseconds(edges[e]) + ", " + Microseconds(since) +
                      " after the last reported one, was lost with room to send it");
            }
            continue;
        }
        ++verdict.reported;
        const uint8_t value = usart.frames[static_cast<size_t>(byteOfEdge[e])].value;
        const double ticks = static_cast<double>(since) / kCyclesPerTick;
        // The byte against the interval modulo 256, in (-128, 128].
        double error = std::fmod(value - ticks, 256.0);
        if (error > 128) error -= 256;
        if (error <= -128) error += 256;
        verdict.largestErrorTicks = std::max(verdict.largestErrorTicks, std::fabs(error));
        const double allowed = 1.0 + static_cast<double>(kLatencyJitterCycles) / kCyclesPerTick;
        if (std::fabs(error) > allowed) {
            std::ostringstream text;
            text << "the burst start at " << Microseconds(edges[e]) << " sent " << int{value}
                 << " for an interval of " << ticks << " ticks";
            fault(text.str());
        }
        if (since < kCyclesPerTick) {
            fault("the edge at " + Microseconds(edges[e]) + ", " + Microseconds(since) +
                  " after the last reported start, was sent as a burst start");
        }
        lastReported = edges[e];
    }
    return verdict;
}

std::string DescribeFaults(const ReceiverVerdict& verdict)
{
    std::string text;
    const size_t shown = std::min<size_t>(verdict.faults.size(), 10);
    for (size_t i = 0; i < shown; ++i) text += verdict.faults[i] + "\n";
    if (verdict.faults.size() > shown) {
        text += "... and " + std::to_string(verdict.faults.size() - shown) + " more\n";
    }
    return text;
}
