// The --html form's timing diagrams: a press's bursts as inline SVG, each
// burst drawn at its measured start on a time axis.  The receiver measures
// only from one burst's start to the next, so a burst's length is not in
// the capture: where the protocol is known its nominal mark is drawn, else
// a thin line.  The leader and every bit are labelled, and the bits are
// grouped into the bytes they make.  A pause between frames is drawn as a
// break of fixed width: the counter wraps every 16.4 ms, so its length is
// not known.  A diagram too long for one line wraps onto more (lanes).

#include "analyze_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ir/protocol_timings.h"
#include "remote/remote_codes.h"

namespace {

// Lanes: a press wider than this wraps.
constexpr double kLaneWidth = 1160;
constexpr double kLaneLeft = 4;
constexpr double kLaneHeight = 92;
// Pixels per microsecond: a short frame is not stretched beyond the first,
// a long one wraps rather than shrink below the second (a 1.1 ms bit stays
// 18 px wide, room for its label).
constexpr double kLargestScale = 0.06;
constexpr double kSmallestScale = 0.016;
// A pause's break, and the thin line of a burst whose mark is not known.
constexpr double kBreakWidth = 44;
constexpr double kThinWidth = 1.2;
// Rows within a lane: labels of leaders and pauses, marks, axis, bit
// values, byte brackets and values, axis ticks.
constexpr double kLabelY = 11;
constexpr double kMarkTop = 16;
constexpr double kMarkHeight = 20;
constexpr double kAxisY = kMarkTop + kMarkHeight;
constexpr double kTickLabelY = 47;
constexpr double kBitY = 60;
constexpr double kBracketY = 65;
constexpr double kByteY = 79;
// An interval within this share of a nominal one is taken as it.
constexpr double kTolerance = 0.3;
// Intervals drawn per press at most: a long run of noise is cut short.
constexpr size_t kMostDrawnIntervals = 512;
// An unknown run's interval longer than this is drawn as a break.
constexpr int64_t kLongestDrawnMicroseconds = 16000;
constexpr int32_t kBitsPerByte = 8;
// The rect behind a byte's value, for highlighting.
constexpr double kByteBackWidth = 20;
constexpr double kByteBackHeight = 14;
// A stretch of fewer bursts between pauses is no bi-phase frame to label.
constexpr size_t kFewestBiPhaseBursts = 3;

// How the diagram reads a protocol's intervals.  Pulse distance: a leader,
// bits of two periods, repeat frames of one interval; bi-phase: cells of
// T, bits of two cells (the timing says which comes first in a one, and
// which bit is twice as wide).
struct DiagramProtocol {
    int32_t protocol;
    const PulseDistanceTiming* pulse;
    const BiPhaseTiming* biPhase;
    int64_t repeatMicroseconds;       // 0: no repeat frame of its own
    int64_t otherLeaderMicroseconds;  // 0: one leader only
};

// What the diagram reads besides the protocol's timing.
struct DiagramExtra {
    int32_t protocol;
    int64_t repeatMicroseconds;
    int64_t otherLeaderMicroseconds;
};

const DiagramExtra kDiagramExtras[] = {
    {ProtocolNec, kNecRepeatMicroseconds, 0},
    {ProtocolLg, kNecRepeatMicroseconds, kLgShortLeaderMicroseconds},
    {ProtocolNec42, kNecRepeatMicroseconds, 0},
};

// false for a protocol without timings.
bool FindDiagramProtocol(int32_t protocol, DiagramProtocol* entry)
{
    *entry = DiagramProtocol{protocol, FindPulseDistanceTiming(protocol), FindBiPhaseTiming(protocol), 0, 0};
    for (const DiagramExtra& extra : kDiagramExtras) {
        if (extra.protocol != protocol) continue;
        entry->repeatMicroseconds = extra.repeatMicroseconds;
        entry->otherLeaderMicroseconds = extra.otherLeaderMicroseconds;
    }
    return entry->pulse != nullptr || entry->biPhase != nullptr;
}

// What an interval was taken as.
enum IntervalRole : int32_t {
    RolePlain,   // drawn to scale, no label (unknown runs)
    RoleLeader,
    RoleRepeat,
    RoleZero,
    RoleOne,
    RoleCell,    // bi-phase: some cells long
    RoleBreak,   // a pause, or an interval too long to draw
};

bool IsNear(int64_t microseconds, double nominal)
{
    return nominal > 0 && std::fabs(static_cast<double>(microseconds) - nominal) <= nominal * kTolerance;
}

// The role of one interval of a known protocol, by the nearest nominal.
int32_t PulseRole(const DiagramProtocol& entry, int64_t microseconds)
{
    const PulseDistanceTiming& timing = *entry.pulse;
    struct Candidate {
        int64_t nominal;
        int32_t role;
    };
    const Candidate candidates[] = {
        {timing.zeroMicroseconds, RoleZero},     {timing.oneMicroseconds, RoleOne},
        {timing.leaderMicroseconds, RoleLeader}, {entry.otherLeaderMicroseconds, RoleLeader},
        {entry.repeatMicroseconds, RoleRepeat},
    };
    int32_t role = RoleBreak;
    double nearest = 0;
    for (const Candidate& candidate : candidates) {
        if (!IsNear(microseconds, static_cast<double>(candidate.nominal))) continue;
        const double off = std::fabs(static_cast<double>(microseconds - candidate.nominal));
        if (role == RoleBreak || off < nearest) {
            role = candidate.role;
            nearest = off;
        }
    }
    return role;
}

// The roles of a pulse-distance press's intervals in the order a frame
// has them: after a frame's last bit and after a repeat frame comes a
// pause, whatever its value (it wrapped the counter, so its value may look
// like any interval).
void SetPulseRoles(const DiagramProtocol& entry, int32_t frameBits, std::vector<int32_t>* roles,
                   const std::vector<int64_t>& times)
{
    bool pauseNext = false;
    int32_t bitsRead = 0;
    for (size_t index = 0; index < roles->size(); ++index) {
        int32_t role = PulseRole(entry, times[index + 1] - times[index]);
        if (pauseNext) role = RoleBreak;
        pauseNext = false;
        if (role == RoleZero || role == RoleOne) {
            pauseNext = ++bitsRead >= frameBits;
        } else {
            bitsRead = 0;
            pauseNext = role == RoleRepeat;
        }
        (*roles)[index] = role;
    }
}

int32_t BiPhaseRole(const DiagramProtocol& entry, int64_t microseconds)
{
    const double unit = BiPhaseUnitMicroseconds(*entry.biPhase);
    const int32_t leaderUnits = entry.biPhase->leaderMarkUnits + entry.biPhase->leaderSpaceUnits;
    if (leaderUnits > 0 && IsNear(microseconds, leaderUnits * unit)) return RoleLeader;
    // Between two burst starts lie 2 to 6 cells (RC6's wide toggle
    // included).
    const double cells = static_cast<double>(microseconds) / unit;
    if (cells >= 2 * (1 - kTolerance) && cells <= 6 * (1 + kTolerance)) return RoleCell;
    return RoleBreak;
}

// The diagram being built: where each interval went, and the SVG parts.
struct Diagram {
    double scale = kLargestScale;
    int32_t lanes = 1;
    std::vector<int64_t> times;    // each burst's start, us from the press's start
    std::vector<int32_t> roles;    // each interval's role
    std::vector<int32_t> lane;     // each burst's lane
    std::vector<double> x;         // each burst's x
    std::string marks;             // path data of nominal marks
    std::string thin;              // path data of thin marks
    std::string lines;             // path data of brackets, breaks and ticks
    std::string bitX, bitY, bitText;
    size_t bitYNeeded = 0;         // bitY's length up to the last change of lane
    double lastBitY = -1;
    std::string texts;             // <text> elements
    // Long messages: the class prefix of the bytes, the runs of bits so
    // far (one per section), and a rect behind each byte's value.
    std::string byteClass;
    int32_t runs = 0;
    std::string byteBacks;
};

// A coordinate to one decimal ("12.0" as "12": shorter pages).  Written by
// hand: the page holds a few hundred numbers per press, and printf's
// formatting would be most of the program's time.
void AppendNumber(std::string* out, double value)
{
    int64_t tenths = std::llround(value * 10);
    if (tenths < 0) {
        out->push_back('-');
        tenths = -tenths;
    }
    char digits[24];
    size_t length = 0;
    int64_t whole = tenths / 10;
    do {
        digits[length++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (length > 0) out->push_back(digits[--length]);
    if (tenths % 10 != 0) {
        out->push_back('.');
        out->push_back(static_cast<char>('0' + tenths % 10));
    }
}

void AppendText(Diagram* diagram, const char* cssClass, double x, double y, const std::string& text)
{
    std::string& out = diagram->texts;
    out += "<text class=\"";
    out += cssClass;
    out += "\" x=\"";
    AppendNumber(&out, x);
    out += "\" y=\"";
    AppendNumber(&out, y);
    out += "\">";
    out += text;  // the callers' texts need no escaping: digits, hex and words
    out += "</text>";
}

double LaneTop(int32_t lane)
{
    return lane * kLaneHeight;
}

// The lane and x of a moment `t` (us from the press's start): within the
// interval that holds it, to scale from its start.
void PositionAt(const Diagram& diagram, double t, int32_t* lane, double* x)
{
    // The last burst at or before t.
    const auto after = std::upper_bound(diagram.times.begin(), diagram.times.end(), t,
                                        [](double moment, int64_t time) {
                                            return moment < static_cast<double>(time);
                                        });
    const size_t index = after == diagram.times.begin()
                             ? 0
                             : static_cast<size_t>(after - diagram.times.begin()) - 1;
    *lane = diagram.lane[index];
    *x = diagram.x[index] + (t - static_cast<double>(diagram.times[index])) * diagram.scale;
    if (*x > kLaneLeft + kLaneWidth) *x = kLaneLeft + kLaneWidth;
}

void AddMark(Diagram* diagram, size_t burst, double width)
{
    std::string& out = width > kThinWidth ? diagram->marks : diagram->thin;
    if (width < kThinWidth) width = kThinWidth;
    const double room = kLaneLeft + kLaneWidth - diagram->x[burst];
    if (width > room && room > kThinWidth) width = room;
    out += 'M';
    AppendNumber(&out, diagram->x[burst]);
    out += ' ';
    AppendNumber(&out, LaneTop(diagram->lane[burst]) + kMarkTop);
    out += 'h';
    AppendNumber(&out, width);
    out += "v20h";
    AppendNumber(&out, -width);
    out += 'z';
}

// A label centred over [t0, t1) in the labels' row.
void LabelSpan(Diagram* diagram, double t0, double t1, const char* cssClass, double rowY,
               const std::string& text)
{
    int32_t lane = 0;
    double x = 0;
    PositionAt(*diagram, (t0 + t1) / 2, &lane, &x);
    AppendText(diagram, cssClass, x, LaneTop(lane) + rowY, text);
}

void AddBit(Diagram* diagram, double t, char value)
{
    int32_t lane = 0;
    double x = 0;
    PositionAt(*diagram, t, &lane, &x);
    if (!diagram->bitText.empty()) {
        diagram->bitX += ' ';
        diagram->bitY += ' ';
    }
    AppendNumber(&diagram->bitX, x);
    // A glyph without a y of its own keeps the one before: y is needed only
    // where the lane changes.
    const double y = LaneTop(lane) + kBitY;
    AppendNumber(&diagram->bitY, y);
    if (y != diagram->lastBitY) diagram->bitYNeeded = diagram->bitY.size();
    diagram->lastBitY = y;
    diagram->bitText += value;
}

// A byte's bracket under its bits [t0, t1) and its value under that; split
// where the bits wrap onto the next lane.
void AddByte(Diagram* diagram, double t0, double t1, const std::string& value, int32_t byteIndex)
{
    int32_t lane0 = 0, lane1 = 0;
    double x0 = 0, x1 = 0;
    PositionAt(*diagram, t0, &lane0, &x0);
    PositionAt(*diagram, t1, &lane1, &x1);
    std::string& out = diagram->lines;
    const double inset = 1.5;
    auto bracket = [&](int32_t lane, double from, double to) {
        const double y = LaneTop(lane) + kBracketY;
        out += 'M';
        AppendNumber(&out, from + inset);
        out += ' ';
        AppendNumber(&out, y - 3);
        out += "v3H";
        AppendNumber(&out, to - inset);
        out += "v-3";
    };
    double middle = (x0 + x1) / 2;
    if (lane0 == lane1) {
        bracket(lane0, x0, x1);
    } else {
        bracket(lane0, x0, kLaneLeft + kLaneWidth);
        bracket(lane1, kLaneLeft, x1);
        middle = (x0 + kLaneLeft + kLaneWidth) / 2;
    }
    AppendText(diagram, "y", middle, LaneTop(lane0) + kByteY, value);
    if (diagram->byteClass.empty()) return;
    // The rect that the capture's style fills where this byte changes.
    std::string& back = diagram->byteBacks;
    back += "<rect class=\"g " + diagram->byteClass + std::to_string(diagram->runs) + "_" +
            std::to_string(byteIndex) + "\" x=\"";
    AppendNumber(&back, middle - kByteBackWidth / 2);
    back += "\" y=\"";
    AppendNumber(&back, LaneTop(lane0) + kByteY - kByteBackHeight + 3);
    back += "\" width=\"";
    AppendNumber(&back, kByteBackWidth);
    back += "\" height=\"";
    AppendNumber(&back, kByteBackHeight);
    back += "\"/>";
}

std::string ByteValueText(uint32_t value, int32_t bits)
{
    char text[8];
    std::snprintf(text, sizeof text, bits > 4 ? "%02X" : "%X", static_cast<unsigned>(value));
    return text;
}

// Bits [first, last) of `values` (each '0' or '1'), the moments their
// cells start at in `starts` (one more: the end of the last), grouped into
// bytes from the first bit (pulse distance) or aligned to the last (bi-phase
// fields end there), each byte's first bit its highest or its lowest.
void AddBytes(Diagram* diagram, const std::string& values, const std::vector<double>& starts,
              bool msbFirst, bool alignToEnd)
{
    const int32_t count = static_cast<int32_t>(values.size());
    int32_t from = alignToEnd ? count % kBitsPerByte : 0;
    if (alignToEnd && from > 0) from -= kBitsPerByte;
    int32_t byteIndex = 0;
    for (; from < count; from += kBitsPerByte, ++byteIndex) {
        const int32_t first = from < 0 ? 0 : from;
        const int32_t last = from + kBitsPerByte < count ? from + kBitsPerByte : count;
        uint32_t value = 0;
        for (int32_t bit = first; bit < last; ++bit) {
            const uint32_t one = values[static_cast<size_t>(bit)] == '1' ? 1u : 0u;
            value = msbFirst ? (value << 1) | one : value | (one << (bit - first));
        }
        AddByte(diagram, starts[static_cast<size_t>(first)], starts[static_cast<size_t>(last)],
                ByteValueText(value, last - first), byteIndex);
    }
    ++diagram->runs;
}

// Lays the bursts out: to scale, a break for each RoleBreak interval,
// wrapping onto a new lane where the next interval would not fit.
void LayOut(Diagram* diagram)
{
    const size_t intervals = diagram->roles.size();
    double toScale = 0;
    int32_t breaks = 0;
    for (size_t index = 0; index < intervals; ++index) {
        if (diagram->roles[index] == RoleBreak) {
            ++breaks;
        } else {
            toScale += static_cast<double>(diagram->times[index + 1] - diagram->times[index]);
        }
    }
    const double room = kLaneWidth - breaks * kBreakWidth - kBreakWidth;
    if (toScale > 0 && room > 0) diagram->scale = std::fmin(kLargestScale, room / toScale);
    if (diagram->scale < kSmallestScale) diagram->scale = kSmallestScale;

    diagram->lane.assign(intervals + 1, 0);
    diagram->x.assign(intervals + 1, kLaneLeft);
    int32_t lane = 0;
    double x = kLaneLeft;
    for (size_t index = 0; index < intervals; ++index) {
        const bool isBreak = diagram->roles[index] == RoleBreak;
        const double width =
            isBreak ? kBreakWidth
                    : static_cast<double>(diagram->times[index + 1] - diagram->times[index]) *
                          diagram->scale;
        if (x + width > kLaneLeft + kLaneWidth && x > kLaneLeft) {
            ++lane;
            x = kLaneLeft;
        }
        diagram->lane[index] = lane;
        diagram->x[index] = x;
        x += width;
    }
    if (x > kLaneLeft + kLaneWidth - kThinWidth) {
        ++lane;
        x = kLaneLeft;
    }
    diagram->lane[intervals] = lane;
    diagram->x[intervals] = x;
    diagram->lanes = lane + 1;
}

// The axis of each lane, the breaks, and ticks every so many ms from the
// start of each stretch drawn to scale (a break's length is not known, so
// the count starts again after it).
void AddAxis(Diagram* diagram)
{
    const size_t intervals = diagram->roles.size();
    std::string& out = diagram->lines;
    for (int32_t lane = 0; lane < diagram->lanes; ++lane) {
        double end = kLaneLeft;
        for (size_t burst = 0; burst <= intervals; ++burst) {
            if (diagram->lane[burst] == lane) end = diagram->x[burst];
        }
        out += 'M';
        AppendNumber(&out, kLaneLeft);
        out += ' ';
        AppendNumber(&out, LaneTop(lane) + kAxisY);
        out += 'H';
        AppendNumber(&out, end + 2);
    }
    // Ticks at least 50 px apart: 1, 2, 5, 10, 20 or 50 ms.
    const double steps[] = {1000, 2000, 5000, 10000, 20000, 50000};
    double step = steps[0];
    for (double candidate : steps) {
        step = candidate;
        if (candidate * diagram->scale >= 50) break;
    }
    size_t index = 0;
    while (index < intervals) {
        if (diagram->roles[index] == RoleBreak) {
            const double y = LaneTop(diagram->lane[index]) + kMarkTop;
            const double x = diagram->x[index];
            // Two slanted strokes across the axis.
            for (double offset : {kBreakWidth * 0.4, kBreakWidth * 0.6}) {
                out += 'M';
                AppendNumber(&out, x + offset - 3);
                out += ' ';
                AppendNumber(&out, y + kMarkHeight + 5);
                out += 'l';
                out += "6 -10";
            }
            AppendText(diagram, "p", x + kBreakWidth / 2, LaneTop(diagram->lane[index]) + kLabelY,
                       "pause");
            ++index;
            continue;
        }
        size_t stretchEnd = index;
        while (stretchEnd < intervals && diagram->roles[stretchEnd] != RoleBreak) ++stretchEnd;
        const double from = static_cast<double>(diagram->times[index]);
        const double to = static_cast<double>(diagram->times[stretchEnd]);
        for (double tick = 0; from + tick <= to; tick += step) {
            int32_t lane = 0;
            double x = 0;
            PositionAt(*diagram, from + tick, &lane, &x);
            out += 'M';
            AppendNumber(&out, x);
            out += ' ';
            AppendNumber(&out, LaneTop(lane) + kAxisY);
            out += "v3";
            char label[16];
            std::snprintf(label, sizeof label, "%g", tick / 1000);
            AppendText(diagram, "k", x, LaneTop(lane) + kTickLabelY, label);
        }
        index = stretchEnd;
    }
}

// Pulse distance: a nominal mark at every burst, the leader and repeat
// intervals named, each bit's value over its interval, bytes under runs of
// bits.
// markMicroseconds 0: thin marks.  A run of `measuredBits` bits is
// followed by the bits the receiver cannot measure (Sony's last, which runs
// into the pause), each shown as "?" (0: none).
void DrawPulseDistance(Diagram* diagram, int64_t markMicroseconds, bool msbFirst,
                       int32_t measuredBits, int32_t unmeasuredBits, int64_t bitMicroseconds)
{
    const size_t intervals = diagram->roles.size();
    const double mark = static_cast<double>(markMicroseconds) * diagram->scale;
    for (size_t burst = 0; burst <= intervals; ++burst) AddMark(diagram, burst, mark);
    std::string values;
    std::vector<double> starts;
    auto flushBits = [&]() {
        if (unmeasuredBits > 0 && static_cast<int32_t>(values.size()) == measuredBits) {
            for (int32_t bit = 0; bit < unmeasuredBits; ++bit) {
                AddBit(diagram, starts.back() + (bit + 0.5) * static_cast<double>(bitMicroseconds), '?');
            }
        }
        if (!values.empty()) AddBytes(diagram, values, starts, msbFirst, false);
        values.clear();
        starts.clear();
    };
    for (size_t index = 0; index < intervals; ++index) {
        const double t0 = static_cast<double>(diagram->times[index]);
        const double t1 = static_cast<double>(diagram->times[index + 1]);
        const int32_t role = diagram->roles[index];
        if (role == RoleZero || role == RoleOne) {
            const char value = role == RoleOne ? '1' : '0';
            AddBit(diagram, (t0 + t1) / 2, value);
            if (starts.empty()) starts.push_back(t0);
            values += value;
            starts.push_back(t1);
            continue;
        }
        flushBits();
        if (role == RoleLeader) LabelSpan(diagram, t0, t1, "l", kLabelY, "leader");
        if (role == RoleRepeat) LabelSpan(diagram, t0, t1, "l", kLabelY, "repeat");
    }
    flushBits();
}

// Bi-phase: the nominal marks of the decoded bits (marks of adjacent half
// cells run together), matched to the measured bursts of each stretch
// between pauses; labels at the cells, mapped onto the measured bursts.
struct CellMark {
    double start;   // in cells from the frame's start
    double length;
};

void NominalBiPhaseMarks(const DiagramProtocol& entry, uint64_t data, int32_t bits,
                         std::vector<CellMark>* marks, std::vector<double>* bitStarts)
{
    const BiPhaseTiming& timing = *entry.biPhase;
    double at = 0;
    auto addMark = [&](double start, double length) {
        if (!marks->empty() && std::fabs(marks->back().start + marks->back().length - start) < 1e-9) {
            marks->back().length += length;
        } else {
            marks->push_back({start, length});
        }
    };
    if (timing.leaderMarkUnits > 0) {
        addMark(0, timing.leaderMarkUnits);
        at = timing.leaderMarkUnits + timing.leaderSpaceUnits;
    }
    for (int32_t bit = 0; bit < bits; ++bit) {
        const double half = bit == timing.wideBit ? 2 : 1;
        const bool one = ((data >> (bits - 1 - bit)) & 1u) != 0;
        const bool markFirst = one == timing.oneIsMarkFirst;
        bitStarts->push_back(at);
        addMark(markFirst ? at : at + half, half);
        at += 2 * half;
    }
    bitStarts->push_back(at);
}

void DrawBiPhase(Diagram* diagram, const DiagramProtocol& entry, const DecodedFrame& frame)
{
    const double unit = BiPhaseUnitMicroseconds(*entry.biPhase);
    std::vector<CellMark> marks;
    std::vector<double> bitStarts;
    NominalBiPhaseMarks(entry, frame.data, frame.bits, &marks, &bitStarts);
    const size_t intervals = diagram->roles.size();
    size_t first = 0;
    while (first <= intervals) {
        size_t last = first;
        while (last < intervals && diagram->roles[last] != RoleBreak) ++last;
        // Bursts first..last are one frame.
        const size_t bursts = last - first + 1;
        if (marks.empty() || bursts < kFewestBiPhaseBursts) {
            for (size_t burst = first; burst <= last; ++burst) AddMark(diagram, burst, 0);
            first = last + 1;
            continue;
        }
        const bool matched = bursts == marks.size();
        const double origin = static_cast<double>(diagram->times[first]) - marks[0].start * unit;
        // A moment in cells -> us, through the matched bursts where there are.
        auto timeOf = [&](double cells) {
            if (!matched) return origin + cells * unit;
            size_t at = 0;
            while (at + 1 < marks.size() && marks[at + 1].start <= cells) ++at;
            const double base = static_cast<double>(diagram->times[first + at]);
            if (at + 1 < marks.size()) {
                const double span = marks[at + 1].start - marks[at].start;
                const double measured =
                    static_cast<double>(diagram->times[first + at + 1]) - base;
                return base + (cells - marks[at].start) * measured / span;
            }
            return base + (cells - marks[at].start) * unit;
        };
        for (size_t burst = first; burst <= last; ++burst) {
            const double width = matched ? marks[burst - first].length * unit * diagram->scale : 0;
            AddMark(diagram, burst, width);
        }
        if (entry.biPhase->leaderMarkUnits > 0) {
            LabelSpan(diagram, timeOf(0), timeOf(bitStarts[0]), "l", kLabelY, "leader");
        }
        std::string values;
        std::vector<double> starts;
        for (int32_t bit = 0; bit < frame.bits; ++bit) {
            const char value = ((frame.data >> (frame.bits - 1 - bit)) & 1u) ? '1' : '0';
            const double t0 = timeOf(bitStarts[static_cast<size_t>(bit)]);
            const double t1 = timeOf(bitStarts[static_cast<size_t>(bit) + 1]);
            AddBit(diagram, (t0 + t1) / 2, value);
            values += value;
            starts.push_back(t0);
        }
        starts.push_back(timeOf(bitStarts.back()));
        AddBytes(diagram, values, starts, true, true);
        first = last + 1;
    }
}

// Each burst's time from the bytes (at most kMostDrawnIntervals of them);
// every interval plain, or a break where too long to draw.
void ReadTimes(Diagram* diagram, const uint8_t* bytes, size_t count)
{
    const size_t drawn = count < kMostDrawnIntervals ? count : kMostDrawnIntervals;
    diagram->times.reserve(drawn + 1);
    diagram->times.push_back(0);
    for (size_t index = 0; index < drawn; ++index) {
        const int64_t microseconds =
            static_cast<int64_t>(UnwrapIntervalByte(bytes[index])) * kTickMicroseconds;
        diagram->times.push_back(diagram->times.back() + microseconds);
        diagram->roles.push_back(microseconds > kLongestDrawnMicroseconds ? RoleBreak : RolePlain);
    }
}

std::string FinishSvg(Diagram* diagram, size_t count);

}  // namespace

std::string DrawPressSvg(const uint8_t* bytes, size_t count, const DecodedFrame* frame)
{
    DiagramProtocol found;
    const DiagramProtocol* entry =
        frame != nullptr && FindDiagramProtocol(frame->protocol, &found) ? &found : nullptr;
    Diagram diagram;
    ReadTimes(&diagram, bytes, count);
    if (entry != nullptr && entry->biPhase != nullptr) {
        for (size_t index = 0; index < diagram.roles.size(); ++index) {
            diagram.roles[index] = BiPhaseRole(*entry, diagram.times[index + 1] - diagram.times[index]);
        }
    }
    if (entry != nullptr && entry->pulse != nullptr) {
        SetPulseRoles(*entry, frame->bits - frame->unmeasuredBits, &diagram.roles, diagram.times);
    }
    LayOut(&diagram);
    if (entry != nullptr && entry->pulse != nullptr) {
        DrawPulseDistance(&diagram, entry->pulse->markMicroseconds, entry->pulse->mostSignificantFirst,
                          frame->bits - frame->unmeasuredBits, frame->unmeasuredBits,
                          entry->pulse->zeroMicroseconds);
    } else if (entry != nullptr) {
        DrawBiPhase(&diagram, *entry, *frame);
    } else {
        for (size_t burst = 0; burst < diagram.times.size(); ++burst) AddMark(&diagram, burst, 0);
    }
    return FinishSvg(&diagram, count);
}

std::string DrawMessageSvg(const uint8_t* bytes, size_t count, const LongMessage& message,
                           const std::string& byteClass)
{
    Diagram diagram;
    diagram.byteClass = byteClass;
    ReadTimes(&diagram, bytes, count);
    // Each section: its leader, its bits; what lies between sections (the
    // closing burst and the gap) to scale, or as a break where long.
    for (const MessageSection& section : message.sections) {
        int64_t at = section.start - message.start;
        if (section.leaderMicroseconds > 0 && at >= 0 && at < static_cast<int64_t>(diagram.roles.size())) {
            diagram.roles[static_cast<size_t>(at)] = RoleLeader;
        }
        if (section.leaderMicroseconds > 0) ++at;
        for (const char bit : section.bits) {
            if (at >= 0 && at < static_cast<int64_t>(diagram.roles.size())) {
                diagram.roles[static_cast<size_t>(at)] = bit == '1' ? RoleOne : RoleZero;
            }
            ++at;
        }
    }
    LayOut(&diagram);
    DrawPulseDistance(&diagram, 0, false, 0, 0, 0);
    return FinishSvg(&diagram, count);
}

namespace {

std::string FinishSvg(Diagram* diagramPointer, size_t count)
{
    Diagram& diagram = *diagramPointer;
    const size_t drawn = diagram.roles.size();
    AddAxis(&diagram);

    std::string svg;
    svg.reserve(diagram.marks.size() + diagram.thin.size() + diagram.lines.size() +
                diagram.texts.size() + diagram.bitX.size() * 2 + 256);
    svg += "<svg class=\"d\" width=\"";
    AppendNumber(&svg, kLaneLeft * 2 + kLaneWidth);
    svg += "\" height=\"";
    AppendNumber(&svg, diagram.lanes * kLaneHeight);
    svg += "\">";
    svg += diagram.byteBacks;
    if (!diagram.marks.empty()) svg += "<path class=\"m\" d=\"" + diagram.marks + "\"/>";
    if (!diagram.thin.empty()) svg += "<path class=\"n\" d=\"" + diagram.thin + "\"/>";
    svg += "<path class=\"a\" d=\"" + diagram.lines + "\"/>";
    if (!diagram.bitText.empty()) {
        diagram.bitY.resize(diagram.bitYNeeded);
        svg += "<text class=\"b\" x=\"" + diagram.bitX + "\" y=\"" + diagram.bitY + "\">" +
               diagram.bitText + "</text>";
    }
    svg += diagram.texts;
    if (drawn < count) {
        char note[160];
        std::snprintf(note, sizeof note, "<text class=\"l\" x=\"%d\" y=\"%d\">the first %llu of %llu intervals</text>",
                      static_cast<int>(kLaneWidth - 200), static_cast<int>(kLabelY),
                      static_cast<unsigned long long>(drawn), static_cast<unsigned long long>(count));
        svg += note;
    }
    svg += "</svg>";
    return svg;
}

// The histogram: one bar per receiver tick from the shortest interval seen
// to the longest, heights to the largest count; dashed lines at the
// periods of the protocols that the capture's codes use.
constexpr double kHistogramHeight = 160;
constexpr double kHistogramGap = 8;
constexpr double kLabelRowHeight = 12;
constexpr double kLabelCharacterWidth = 6;
constexpr double kHistogramBottom = 28;
constexpr double kWidestBar = 12;

struct NamedPeriod {
    double microseconds;
    const char* name;
};

// A protocol's periods: leader and bit periods, or bi-phase's bit (2T).
int32_t ProtocolPeriods(const DiagramProtocol& entry, NamedPeriod* periods)
{
    if (entry.pulse != nullptr) {
        int32_t count = 0;
        if (entry.pulse->leaderMicroseconds > 0) {
            periods[count++] = {static_cast<double>(entry.pulse->leaderMicroseconds), "leader"};
        }
        periods[count++] = {static_cast<double>(entry.pulse->zeroMicroseconds), "0"};
        periods[count++] = {static_cast<double>(entry.pulse->oneMicroseconds), "1"};
        return count;
    }
    periods[0] = {2 * BiPhaseUnitMicroseconds(*entry.biPhase), "bit"};
    return 1;
}

}  // namespace

std::string HtmlMessageByteClass(int32_t capture, int32_t shape)
{
    return "c" + std::to_string(capture) + "s" + std::to_string(shape) + "_";
}

std::string DrawHistogramSvg(const int64_t* byteCounts, const std::vector<CodeCount>& codes)
{
    const ByteCountRange range = FindByteCountRange(byteCounts);
    const int32_t lowest = range.lowest;
    const int32_t highest = range.highest;
    const int64_t largest = range.largest;
    if (highest < 0) return std::string();
    const int32_t buckets = highest - lowest + 1;
    const double barWidth = std::fmin(kWidestBar, kLaneWidth / buckets);

    // The periods of each protocol once, those at one bucket under one
    // label ("NEC 0, Samsung32 0"); labels packed into rows above the bars.
    struct Marker {
        int32_t bucket;
        std::string label;
    };
    std::vector<Marker> found;
    std::vector<int32_t> shown;
    for (const CodeCount& code : codes) {
        bool seen = false;
        for (int32_t protocol : shown) seen = seen || protocol == code.protocol;
        DiagramProtocol entry;
        if (seen || !FindDiagramProtocol(code.protocol, &entry)) continue;
        shown.push_back(code.protocol);
        NamedPeriod periods[3];
        const int32_t count = ProtocolPeriods(entry, periods);
        for (int32_t index = 0; index < count; ++index) {
            const int32_t bucket =
                static_cast<int32_t>(std::lround(periods[index].microseconds / kTickMicroseconds));
            if (bucket < lowest || bucket > highest) continue;
            const std::string label = std::string(ProtocolName(code.protocol)) + " " + periods[index].name;
            bool joined = false;
            for (Marker& marker : found) {
                if (marker.bucket != bucket) continue;
                marker.label += ", " + label;
                joined = true;
            }
            if (!joined) found.push_back({bucket, label});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Marker& a, const Marker& b) { return a.bucket < b.bucket; });
    std::vector<double> rowEnds;  // the x where each row's last label ends
    std::vector<size_t> rows;
    for (const Marker& marker : found) {
        const double x = kLaneLeft + (marker.bucket - lowest + 0.5) * barWidth;
        size_t row = 0;
        while (row < rowEnds.size() && rowEnds[row] > x) ++row;
        if (row == rowEnds.size()) rowEnds.push_back(0);
        rowEnds[row] = x + kLabelCharacterWidth * static_cast<double>(marker.label.size() + 1);
        rows.push_back(row);
    }
    const double top = static_cast<double>(rowEnds.size()) * kLabelRowHeight + kHistogramGap;
    const double height = top + kHistogramHeight + kHistogramBottom;
    const double base = top + kHistogramHeight;
    std::string markers;
    for (size_t index = 0; index < found.size(); ++index) {
        const double x = kLaneLeft + (found[index].bucket - lowest + 0.5) * barWidth;
        const double rowY = static_cast<double>(rows[index] + 1) * kLabelRowHeight;
        char mark[160];
        std::snprintf(mark, sizeof mark,
                      "<path class=\"q\" d=\"M%.1f %.0fV%.0f\"/><text class=\"r\" x=\"%.1f\" y=\"%.0f\">",
                      x, rowY - kLabelRowHeight + 3, base, x + 2, rowY);
        markers += mark;
        markers += found[index].label;
        markers += "</text>";
    }

    std::string svg = "<svg class=\"h\" width=\"";
    AppendNumber(&svg, kLaneLeft * 2 + buckets * barWidth + 60);
    svg += "\" height=\"";
    AppendNumber(&svg, height);
    svg += "\"><path class=\"m\" d=\"";
    for (int32_t value = lowest; value <= highest; ++value) {
        if (byteCounts[value] == 0) continue;
        const double bar = std::fmax(1, kHistogramHeight * static_cast<double>(byteCounts[value]) /
                                            static_cast<double>(largest));
        const double x = kLaneLeft + (value - lowest) * barWidth;
        svg += 'M';
        AppendNumber(&svg, x);
        svg += ' ';
        AppendNumber(&svg, base);
        svg += 'v';
        AppendNumber(&svg, -bar);
        svg += 'h';
        AppendNumber(&svg, std::fmax(1, barWidth - 1));
        svg += 'v';
        AppendNumber(&svg, bar);
        svg += 'z';
    }
    svg += "\"/><path class=\"a\" d=\"M";
    AppendNumber(&svg, kLaneLeft);
    svg += ' ';
    AppendNumber(&svg, base);
    svg += 'h';
    AppendNumber(&svg, buckets * barWidth);
    svg += "\"/>";
    // Axis labels in ms about every 80 px.
    const int32_t labelEvery = static_cast<int32_t>(std::ceil(80 / barWidth));
    for (int32_t value = lowest; value <= highest; value += labelEvery) {
        char label[80];
        std::snprintf(label, sizeof label, "<text class=\"k\" x=\"%.1f\" y=\"%.0f\">%.1f ms</text>",
                      kLaneLeft + (value - lowest + 0.5) * barWidth, base + 14,
                      UnwrapIntervalByte(static_cast<uint8_t>(value)) * kTickMicroseconds / 1000.0);
        svg += label;
    }
    svg += markers;
    svg += "</svg>";
    return svg;
}
