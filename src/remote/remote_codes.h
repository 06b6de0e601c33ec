// Between remote files and what irtick-analyze decodes: which decoded
// frame a button of a file stands for, the block a decoded frame is
// written as, and the nominal marks and spaces of a frame for the formats
// that hold durations (raw blocks, Pronto, lircd).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyze/analyze_engine.h"
#include "ir/protocol_timings.h"
#include "remote/remote_file.h"

// What tells two codes apart, the same for a decoded frame and a block:
// the protocol and the bits that carry its identity.  Left out: toggles,
// repeats, Kaseikyo's parity and checksum, and Sony's last bit, which this
// receiver cannot measure (it runs into the pause after the frame).
// A long message is told by its bits alone, section by section: its
// periods and the gaps between sections vary from one capture to the next
// by more than a tick, its bits do not.
struct IrCode {
    int32_t protocol = kNoValue;  // an IrProtocol, or kMessageCode; kNoValue: no code
    int32_t bits = 0;
    uint64_t value = 0;
    std::string messageBits;      // a long message's (MessageBits); empty for a frame
};

// The protocol of a long message's code (no IrProtocol).
constexpr int32_t kMessageCode = kProtocolCount;

bool IsSameCode(const IrCode& a, const IrCode& b);

// A long message's bits, '0' and '1' in the order received, its sections
// parted by a blank.
std::string MessageBits(const LongMessage& message);

// The code of a long message.
void CodeOfMessage(const LongMessage& message, IrCode* code);

// The code of a decoded frame; false where the frame carries none (a
// protocol this file does not know).
bool CodeOfFrame(const DecodedFrame& frame, IrCode* code);

// The code of a block: a parsed block by its protocol's conventions, a raw
// one by decoding its intervals as the receiver would measure them (the
// first frame or long message found in them).  false where it has none (a
// raw signal that is neither, a protocol that cannot be told).
bool CodeOfSignal(const RemoteSignal& signal, IrCode* code);

// A parsed block for the frame where the file has a form for its
// protocol: name, type, protocol, address and command set; false for the
// protocols written as raw blocks (JVC, LG, Sharp, ...).
bool ParsedSignalOfFrame(const DecodedFrame& frame, RemoteSignal* signal);

// The frame that a parsed block stands for, as the engine would report it
// (protocol, bits, data, address, command; no toggle, no repeats).  false
// for a protocol the engine does not decode.
bool FrameOfSignal(const RemoteSignal& signal, DecodedFrame* frame);

// One frame's nominal durations, first a mark, alternating, the last one a
// mark; *carrier its carrier in Hz.  false for a protocol without timings.
bool NominalDurationsOfFrame(const DecodedFrame& frame, std::vector<uint32_t>* durations,
                             uint32_t* carrier);

// The receiver's bytes for durations (mark, space, ...): one per
// burst-to-burst interval, mark plus the space after it; the last mark
// with `pauseMicroseconds` after it.
void IntervalBytesOfDurations(const std::vector<uint32_t>& durations, int64_t pauseMicroseconds,
                              std::vector<uint8_t>* bytes);

// What the engine finds in the receiver's bytes (a whole stream): every
// event, or the frames alone.
std::vector<StreamEvent> DecodeIntervalEvents(const std::vector<uint8_t>& bytes);
std::vector<DecodedFrame> DecodeIntervalBytes(const std::vector<uint8_t>& bytes);

// The short text of a code: "NEC 04/08", "Sony 12 01/15", "JVC data 1234".
std::string DescribeFrameCode(const DecodedFrame& frame);

// The protocol's nominal timing, or nullptr where it is not of that kind.
const PulseDistanceTiming* FindPulseDistanceTiming(int32_t protocol);
const BiPhaseTiming* FindBiPhaseTiming(int32_t protocol);
