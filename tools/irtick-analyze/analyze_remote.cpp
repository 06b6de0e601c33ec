// Remote files in irtick-analyze: loading buttons, exporting codes, and
// replacing a file in one step.
//
// lircd.conf: lircd gives a code's bits in the order they are sent, the
// first as the highest; the first pre_data_bits of them are the remote's
// pre_data, the last post_data_bits its post_data, the rest the button's
// code.  So an NEC remote with address 0x04 has pre_data 0x20DF (0x04 and
// 0xFB, each sent lowest bit first), and its button 0x08 the code 0x10EF.
// RC5 is written as lircd.conf files in the wild hold it: RC5 flags, the
// first start bit as plead, 13 bits (the second start bit, the toggle, the
// address, the command); RC6 mode 0 with a 6T + 2T header, the start bit,
// mode, toggle and address as 13 bits of pre_data, rc6_mask marking the
// double-width toggle bit.  Protocols without such a form go as raw codes.

#include "analyze_remote.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cerrno>

#include "analyze_report.h"
#include "remote/pronto.h"

namespace {

constexpr char kProgramName[] = "irtick-analyze";

const char* const kExportFormatNames[] = {"ir", "lircd", "pronto", "csv"};

// The space after the last mark of a Pronto code, which holds pairs.
constexpr uint32_t kProntoTrailingSpace = 40000;
constexpr double kRawDutyCycle = 0.33;
const char kRawComment[] =
    "raw: nominal marks; the receiver measures burst starts only";

// How lircd holds a protocol: the bits of the remote's pre_data and
// post_data (the rest is the button's code), whether a held button sends
// NEC's repeat frame, the flags and lines of its own.  Its timings (and
// the gap, the frame period) are the protocol's.
struct LircdShape {
    int32_t protocol;
    const char* flags;
    int32_t preBits;      // -1: the frame's bits less 7 go to post_data (Sony)
    int32_t postBits;
    bool necRepeat;
    const char* extra;    // more lines, or ""
};

constexpr int32_t kSonyCommandBits = 7;

const LircdShape kLircdShapes[] = {
    {ProtocolNec, "SPACE_ENC|CONST_LENGTH", 16, 0, true, ""},
    {ProtocolSamsung32, "SPACE_ENC|CONST_LENGTH", 16, 0, false, ""},
    {ProtocolJvc, "SPACE_ENC|CONST_LENGTH", 8, 0, false, ""},
    {ProtocolLg, "SPACE_ENC|CONST_LENGTH", 8, 0, true, ""},
    {ProtocolKaseikyo, "SPACE_ENC|CONST_LENGTH", 24, 0, false, ""},
    {ProtocolSony, "SPACE_ENC|CONST_LENGTH", 0, -1, false, ""},
    {ProtocolRc5, "RC5|CONST_LENGTH", 0, 0, false, "  toggle_bit_mask 0x800\n"},
    {ProtocolRc6, "RC6|CONST_LENGTH", 13, 0, false,
     "  toggle_bit_mask 0x10000\n  rc6_mask    0x10000\n"},
};

constexpr uint64_t kRc5SentBitsMask = 0x1FFF;  // all but the first start bit
constexpr uint64_t kRc5ToggleBit = 0x800;
constexpr uint64_t kRc6ToggleBit = 0x10000;

const LircdShape* FindLircdShape(int32_t protocol) {
    for (const LircdShape& shape : kLircdShapes) {
        if (shape.protocol == protocol) return &shape;
    }
    return nullptr;
}

std::string Printed(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
std::string Printed(const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// The frame's bits in the order sent, the first as the highest, as lircd
// gives them (without the toggle and, for RC5, the first start bit).
uint64_t SentOrderValue(const DecodedFrame& frame, int32_t* bits) {
    *bits = frame.bits;
    if (frame.protocol == ProtocolRc5) {
        *bits = frame.bits - 1;
        return frame.data & kRc5SentBitsMask & ~kRc5ToggleBit;
    }
    if (frame.protocol == ProtocolRc6) return frame.data & ~kRc6ToggleBit;
    const PulseDistanceTiming* timing = FindPulseDistanceTiming(frame.protocol);
    if (timing == nullptr || timing->mostSignificantFirst) return frame.data;
    uint64_t value = 0;
    for (int32_t bit = 0; bit < frame.bits; bit++) value = value << 1 | ((frame.data >> bit) & 1u);
    return value;
}

unsigned Microseconds(int64_t microseconds) {
    return static_cast<unsigned>(microseconds);
}

uint64_t LowBits(uint64_t value, int32_t bits) {
    return bits >= 64 ? value : value & ((1ull << bits) - 1);
}

struct LircdCode {
    std::string name;
    uint64_t code;
};

struct LircdRemote {
    const LircdShape* shape;
    int32_t protocol;
    int32_t codeBits;
    int32_t preBits;
    int32_t postBits;
    uint64_t pre;
    uint64_t post;
    std::vector<LircdCode> codes;
};

std::string HexDigitsOf(uint64_t value, int32_t bits) {
    return Printed("0x%0*" PRIX64, static_cast<int>((bits + 3) / 4), value);
}

void AppendLircdRemote(const LircdRemote& remote, std::string* out) {
    const std::string name =
        std::string(ProtocolName(remote.protocol)) +
        (remote.preBits > 0 ? "_" + HexDigitsOf(remote.pre, remote.preBits).substr(2) : "") +
        (remote.postBits > 0 ? "_" + HexDigitsOf(remote.post, remote.postBits).substr(2) : "");
    *out += "begin remote\n  name  " + name + "\n";
    *out += Printed("  bits  %d\n  flags %s\n  eps   30\n  aeps  100\n", remote.codeBits,
                    remote.shape->flags);
    int64_t gap = 0;
    if (const PulseDistanceTiming* timing = FindPulseDistanceTiming(remote.protocol)) {
        if (timing->leaderMarkMicroseconds > 0) {
            *out += Printed("  header  %u %u\n", Microseconds(timing->leaderMarkMicroseconds),
                            Microseconds(LeaderSpaceMicroseconds(*timing)));
        }
        *out += Printed("  one     %u %u\n  zero    %u %u\n", Microseconds(timing->oneMarkMicroseconds),
                        Microseconds(OneSpaceMicroseconds(*timing)), Microseconds(timing->markMicroseconds),
                        Microseconds(ZeroSpaceMicroseconds(*timing)));
        if (timing->closingBurst) *out += Printed("  ptrail  %u\n", Microseconds(timing->markMicroseconds));
        gap = timing->framePeriodMicroseconds;
    } else if (const BiPhaseTiming* biphase = FindBiPhaseTiming(remote.protocol)) {
        const double halfBit = BiPhaseUnitMicroseconds(*biphase);
        const unsigned half = static_cast<unsigned>(halfBit + 0.5);
        if (biphase->leaderMarkUnits > 0) {
            *out += Printed("  header  %u %u\n",
                            static_cast<unsigned>(biphase->leaderMarkUnits * halfBit + 0.5),
                            static_cast<unsigned>(biphase->leaderSpaceUnits * halfBit + 0.5));
        } else {
            *out += Printed("  plead   %u\n", half);  // the first start bit's mark
        }
        *out += Printed("  one     %u %u\n  zero    %u %u\n", half, half, half, half);
        gap = biphase->framePeriodMicroseconds;
    }
    if (remote.shape->necRepeat) {
        *out += Printed("  repeat  %u %u\n", Microseconds(kNecRepeatMarkMicroseconds),
                        Microseconds(kNecRepeatSpaceMicroseconds));
    }
    if (remote.preBits > 0) {
        *out += Printed("  pre_data_bits %d\n  pre_data %s\n", remote.preBits,
                        HexDigitsOf(remote.pre, remote.preBits).c_str());
    }
    if (remote.postBits > 0) {
        *out += Printed("  post_data_bits %d\n  post_data %s\n", remote.postBits,
                        HexDigitsOf(remote.post, remote.postBits).c_str());
    }
    *out += Printed("  gap   %u\n", Microseconds(gap));
    *out += remote.shape->extra;
    *out += "  begin codes\n";
    for (const LircdCode& code : remote.codes) {
        *out += "    " + code.name + "  " + HexDigitsOf(code.code, remote.codeBits) + "\n";
    }
    *out += "  end codes\nend remote\n\n";
}

// A long message's durations: every burst-to-burst interval as received
// (leaders, bits, the gaps between sections) split into a mark of a third
// of the shorter bit period and the space after it, then the closing mark.
// This receiver measures burst starts only; the marks are a guess that
// keeps every interval.
constexpr uint32_t kMessageCarrier = 38000;
constexpr uint32_t kMessageMarkDivisor = 3;
const char kMessageComment[] =
    "raw: long message; marks are a third of the shorter bit period, the receiver measures burst starts only";

void MessageDurations(const LongMessage& message, std::vector<uint32_t>* durations) {
    std::vector<uint32_t> intervals;
    uint32_t shortest = 0;
    for (size_t index = 0; index < message.sections.size(); index++) {
        const MessageSection& section = message.sections[index];
        if (index > 0 && index - 1 < message.gapTicks.size()) {
            for (uint8_t gap : message.gapTicks[index - 1]) {
                intervals.push_back(UnwrapIntervalByte(gap) * static_cast<uint32_t>(kTickMicroseconds));
            }
        }
        if (section.leaderMicroseconds > 0) intervals.push_back(static_cast<uint32_t>(section.leaderMicroseconds));
        for (char bit : section.bits) {
            intervals.push_back(static_cast<uint32_t>(bit == '1' ? section.oneMicroseconds : section.zeroMicroseconds));
        }
        const uint32_t shorter = static_cast<uint32_t>(std::min(section.zeroMicroseconds, section.oneMicroseconds));
        if (shortest == 0 || (shorter > 0 && shorter < shortest)) shortest = shorter;
    }
    const uint32_t mark = std::max<uint32_t>(1, shortest / kMessageMarkDivisor);
    durations->clear();
    for (uint32_t interval : intervals) {
        durations->push_back(mark);
        durations->push_back(interval > mark ? interval - mark : 1);
    }
    durations->push_back(mark);
}

// An item's durations and carrier: a frame's nominal ones, a message's
// guessed marks.  false, with a warning naming the item, where there are
// none.
bool ItemDurations(const ExportItem& item, const std::string& name, std::vector<uint32_t>* durations,
                   uint32_t* carrier, std::vector<std::string>* warnings) {
    if (item.isMessage) {
        MessageDurations(item.message, durations);
        *carrier = kMessageCarrier;
        return true;
    }
    if (NominalDurationsOfFrame(item.frame, durations, carrier)) return true;
    warnings->push_back(name + ": no timings for " + ProtocolName(item.frame.protocol) + "; left out");
    return false;
}

std::string FormatLircd(const std::vector<ExportItem>& items, const std::vector<std::string>& names,
                        std::vector<std::string>* warnings) {
    std::vector<LircdRemote> remotes;
    std::string raw;
    for (size_t index = 0; index < items.size(); index++) {
        const DecodedFrame& frame = items[index].frame;
        const LircdShape* shape = items[index].isMessage ? nullptr : FindLircdShape(frame.protocol);
        if (shape == nullptr) {
            std::vector<uint32_t> durations;
            uint32_t carrier = 0;
            if (!ItemDurations(items[index], names[index], &durations, &carrier, warnings)) continue;
            raw += "    name " + names[index] + "\n";
            for (size_t at = 0; at < durations.size(); at++) {
                raw += Printed(at % 6 == 0 ? "      %u" : " %u", durations[at]);
                if (at % 6 == 5 || at + 1 == durations.size()) raw += "\n";
            }
            continue;
        }
        int32_t bits = 0;
        const uint64_t value = SentOrderValue(frame, &bits);
        const int32_t postBits = shape->postBits < 0 ? bits - kSonyCommandBits : shape->postBits;
        const int32_t preBits = shape->preBits;
        const int32_t codeBits = bits - preBits - postBits;
        LircdRemote remote = {shape, frame.protocol, codeBits, preBits, postBits,
                              value >> (bits - preBits), LowBits(value, postBits), {}};
        const uint64_t code = LowBits(value >> postBits, codeBits);
        LircdRemote* found = nullptr;
        for (LircdRemote& known : remotes) {
            if (known.protocol == remote.protocol && known.codeBits == codeBits &&
                known.preBits == preBits && known.postBits == postBits && known.pre == remote.pre &&
                known.post == remote.post) {
                found = &known;
            }
        }
        if (found == nullptr) {
            remotes.push_back(remote);
            found = &remotes.back();
        }
        found->codes.push_back(LircdCode{names[index], code});
    }
    std::string out = "# lircd.conf written by irtick-analyze: one remote per protocol and address\n\n";
    for (const LircdRemote& remote : remotes) AppendLircdRemote(remote, &out);
    if (!raw.empty()) {
        out += "begin remote\n  name  irtick_raw\n  flags RAW_CODES\n  eps   30\n  aeps  100\n"
               "  gap   100000\n  begin raw_codes\n" + raw + "  end raw_codes\nend remote\n";
    }
    return out;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char character : text) {
        if (character == '"') quoted += '"';
        quoted += character;
    }
    return quoted + "\"";
}

std::string FormatCsv(const std::vector<ExportItem>& items, const std::vector<std::string>& names) {
    std::string out = "name,protocol,address,command,data\n";
    for (size_t index = 0; index < items.size(); index++) {
        if (items[index].isMessage) {
            // A message's data: its sections' bits in the order received.
            out += CsvField(names[index]) + ",message,,," + MessageBits(items[index].message) + "\n";
            continue;
        }
        const DecodedFrame& frame = items[index].frame;
        out += CsvField(names[index]) + "," + ProtocolName(frame.protocol) + ",";
        if (frame.address != kNoValue) out += Printed("0x%X", static_cast<unsigned>(frame.address));
        out += ",";
        if (frame.command != kNoValue) out += Printed("0x%X", static_cast<unsigned>(frame.command));
        out += ",0x" + FormatFrameData(frame) + "\n";
    }
    return out;
}

std::string FormatIrFile(const std::vector<ExportItem>& items, const std::vector<std::string>& names,
                         std::vector<std::string>* warnings) {
    std::vector<RemoteSignal> signals;
    for (size_t index = 0; index < items.size(); index++) {
        RemoteSignal signal;
        if (SignalOfItem(items[index], names[index], &signal, warnings)) signals.push_back(signal);
    }
    return FormatRemoteFile(signals);
}

std::string FormatProntoLines(const std::vector<ExportItem>& items,
                              const std::vector<std::string>& names, std::vector<std::string>* warnings) {
    std::string out;
    for (size_t index = 0; index < items.size(); index++) {
        std::vector<uint32_t> durations;
        uint32_t carrier = 0;
        if (!ItemDurations(items[index], names[index], &durations, &carrier, warnings)) continue;
        out += names[index] + ": " + FormatPronto(durations, carrier, kProntoTrailingSpace) + "\n";
    }
    return out;
}

}  // namespace

bool SignalOfItem(const ExportItem& item, const std::string& name, RemoteSignal* signal,
                  std::vector<std::string>* warnings) {
    *signal = RemoteSignal();
    if (item.isMessage || !ParsedSignalOfFrame(item.frame, signal)) {
        signal->type = RemoteRawSignal;
        if (!ItemDurations(item, name, &signal->data, &signal->frequency, warnings)) return false;
        signal->comment = item.isMessage ? kMessageComment : kRawComment;
        signal->dutyCycle = kRawDutyCycle;
    }
    signal->name = name;
    return true;
}

bool CodeOfItem(const ExportItem& item, IrCode* code) {
    if (!item.isMessage) return CodeOfFrame(item.frame, code);
    CodeOfMessage(item.message, code);
    return true;
}

int32_t ParseExportFormat(const char* text, int32_t* format) {
    for (int32_t index = 0; index < 4; index++) {
        if (std::strcmp(text, kExportFormatNames[index]) == 0) {
            *format = index;
            return 0;
        }
    }
    return -1;
}

int32_t LoadRemoteButtons(const std::string& path, std::vector<RemoteButton>* buttons,
                          std::string* message) {
    std::vector<RemoteSignal> signals;
    std::vector<RemoteNote> warnings;
    RemoteNote error;
    if (ReadRemoteFile(path, nullptr, &signals, &warnings, &error) != 0) {
        *message = FormatRemoteNote(path, error);
        return -1;
    }
    for (const RemoteNote& warning : warnings) {
        std::fprintf(stderr, "%s: warning: %s\n", kProgramName, FormatRemoteNote(path, warning).c_str());
    }
    buttons->clear();
    for (const RemoteSignal& signal : signals) {
        RemoteButton button;
        button.name = signal.name;
        if (CodeOfSignal(signal, &button.code)) buttons->push_back(button);
    }
    return 0;
}

const RemoteButton* FindCodeButton(const std::vector<RemoteButton>& buttons, const IrCode& code) {
    for (const RemoteButton& button : buttons) {
        if (IsSameCode(button.code, code)) return &button;
    }
    return nullptr;
}

// Without a remote file (no --remote) the report asks for every frame and
// message: no code is worked out then.
const RemoteButton* FindButton(const std::vector<RemoteButton>& buttons, const DecodedFrame& frame) {
    IrCode code;
    if (buttons.empty() || !CodeOfFrame(frame, &code)) return nullptr;
    return FindCodeButton(buttons, code);
}

const RemoteButton* FindMessageButton(const std::vector<RemoteButton>& buttons, const LongMessage& message) {
    if (buttons.empty()) return nullptr;
    IrCode code;
    CodeOfMessage(message, &code);
    return FindCodeButton(buttons, code);
}

void CollectExportFrame(std::vector<ExportItem>* items, const DecodedFrame& frame) {
    IrCode code;
    if (!CodeOfFrame(frame, &code)) return;
    for (const ExportItem& known : *items) {
        IrCode knownCode;
        if (!known.isMessage && CodeOfFrame(known.frame, &knownCode) && IsSameCode(knownCode, code)) return;
    }
    ExportItem item;
    item.frame = frame;
    items->push_back(item);
}

void CollectExportMessage(std::vector<ExportItem>* items, const LongMessage& message) {
    const std::string bits = MessageBits(message);
    for (const ExportItem& known : *items) {
        if (known.isMessage && MessageBits(known.message) == bits) return;
    }
    ExportItem item;
    item.isMessage = true;
    item.message = message;
    items->push_back(item);
}

std::string FormatExport(int32_t format, const std::vector<ExportItem>& items,
                         const std::vector<RemoteButton>& names, std::vector<std::string>* warnings) {
    std::vector<std::string> chosen;
    for (size_t index = 0; index < items.size(); index++) {
        IrCode code;
        const RemoteButton* button = CodeOfItem(items[index], &code) ? FindCodeButton(names, code) : nullptr;
        chosen.push_back(button != nullptr ? button->name : "code_" + std::to_string(index + 1));
    }
    switch (format) {
        case ExportLircd: return FormatLircd(items, chosen, warnings);
        case ExportPronto: return FormatProntoLines(items, chosen, warnings);
        case ExportCsv: return FormatCsv(items, chosen);
        default: return FormatIrFile(items, chosen, warnings);
    }
}

int32_t WriteFileInPlace(const std::string& path, const std::string& text, std::string* message) {
    const std::string temporary = path + ".irtick-new";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        *message = temporary + ": " + std::strerror(errno);
        return -1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                         std::fflush(file) == 0;
    const int savedError = errno;
    if (std::fclose(file) != 0 || !written) {
        *message = temporary + ": " + std::strerror(written ? errno : savedError);
        std::remove(temporary.c_str());
        return -1;
    }
#ifdef _WIN32
    std::remove(path.c_str());  // rename does not replace a file there
#endif
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *message = path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return -1;
    }
    return 0;
}
