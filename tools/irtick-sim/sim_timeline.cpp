// The timeline: the burst starts that each item stands for, and where the
// next item begins.

#include "sim_bursts.h"

namespace {

// A pause adds no bursts and only moves the end: starting at 0 with pauseMicroseconds 120000 it
// ends at 120000, and the interval across it is measured at the next item's first burst.
void AppendPauseBursts(const SimItem& item, int64_t start, std::vector<Burst>*, int64_t* end) {
    *end = start + item.pauseMicroseconds;
}

// Each burst lies at the running sum of the intervals; from 0 with intervals 560,1690 the bursts
// are at 0, 560 and 2250, and the end is 2250.
void AppendMicrosBursts(const SimItem& item, int64_t start, std::vector<Burst>* bursts,
                        int64_t* end) {
    int64_t at = start;
    AddBurst(bursts, at);
    for (int64_t interval : item.intervalsMicroseconds) {
        at += interval;
        // The end equals the last burst's time, so a next item that begins with a burst at its own
        // start is merged into this one by AddBurst.
        AddBurst(bursts, at);
    }
    *end = at;
}

// Each recorded byte is that many 64 us ticks; from 0 with bytes 10,3 the bursts are at 0, 640
// (byte 10) and 832 (byte 3). An empty file adds nothing and ends at its start.
void AppendFileBursts(const SimItem& item, int64_t start, std::vector<Burst>* bursts,
                      int64_t* end) {
    int64_t at = start;
    if (!item.recordedBytes.empty()) {
        // The burst that the first recorded interval starts from.
        AddBurst(bursts, at);
    }
    for (uint8_t byte : item.recordedBytes) {
        at += byte * kTickMicroseconds;
        // A recorded burst keeps its byte and is never merged, so a byte of 0 still sends even
        // though it shares its time with the burst before it.
        AddBurst(bursts, at, byte);
    }
    *end = at;
}

// Pairs an item kind with the function that lays out its bursts.
struct BurstMaker {
    int32_t kind;
    void (*append)(const SimItem& item, int64_t start, std::vector<Burst>* bursts, int64_t* end);
};

const BurstMaker kBurstMakers[] = {
    {SimNecItem, AppendPulseDistanceBursts},
    {SimSonyItem, AppendPulseDistanceBursts},
    {SimSamsungItem, AppendPulseDistanceBursts},
    {SimJvcItem, AppendPulseDistanceBursts},
    {SimLgItem, AppendPulseDistanceBursts},
    {SimKaseikyoItem, AppendPulseDistanceBursts},
    {SimSharpItem, AppendPulseDistanceBursts},
    {SimDenonItem, AppendPulseDistanceBursts},
    {SimNec42Item, AppendPulseDistanceBursts},
    {SimRcaItem, AppendPulseDistanceBursts},
    {SimRc5Item, AppendBiphaseBursts},
    {SimRc6Item, AppendBiphaseBursts},
    {SimPauseItem, AppendPauseBursts},
    {SimMicrosItem, AppendMicrosBursts},
    {SimFileItem, AppendFileBursts},
};

// The field that makes an item long, for the message of a script that
// lasts too long; items not named here are frames of bounded length.
struct LengthField {
    int32_t kind;
    const char* field;
};

const LengthField kLengthFields[] = {
    {SimPauseItem, "MS"},
    {SimMicrosItem, "interval"},
};

const char* LengthFieldOf(const SimItem& item) {
    for (const LengthField& length : kLengthFields) {
        if (length.kind == item.kind) {
            return length.field;
        }
    }
    // Fallback for kinds not in kLengthFields.
    return "its length";
}

}  // namespace

// Only a measured burst merges; one carrying a recorded byte must always reach AppendEvents.
bool IsSameBurst(bool hasPrevious, int64_t previousMicroseconds, const Burst& burst) {
    return hasPrevious && burst.recordedByte == kMeasuredBurst &&
           burst.startMicroseconds == previousMicroseconds;
}

void AddBurst(std::vector<Burst>* bursts, int64_t startMicroseconds, int32_t recordedByte) {
    Burst burst{startMicroseconds, recordedByte};
    bool hasPrevious = !bursts->empty();
    // With an empty vector the 0 passed is never compared, because hasPrevious is false.
    if (IsSameBurst(hasPrevious, hasPrevious ? bursts->back().startMicroseconds : 0, burst)) {
        return;
    }
    bursts->push_back(burst);
}

// The end starts at the start, so a kind with no entry in kBurstMakers adds no bursts and takes no
// time.
void AppendItemBursts(const SimItem& item, int64_t startMicroseconds, std::vector<Burst>* bursts,
                      int64_t* endMicroseconds) {
    *endMicroseconds = startMicroseconds;
    for (const BurstMaker& maker : kBurstMakers) {
        if (maker.kind == item.kind) {
            maker.append(item, startMicroseconds, bursts, endMicroseconds);
        }
    }
}

Timeline BuildTimeline(const std::vector<SimItem>& items, int64_t startMicroseconds) {
    Timeline timeline{{}, startMicroseconds};
    for (const SimItem& item : items) {
        // Each item begins exactly where the previous one ended.
        AppendItemBursts(item, timeline.endMicroseconds, &timeline.bursts,
                         &timeline.endMicroseconds);
    }
    return timeline;
}

bool CheckScriptLength(const std::vector<SimItem>& items, std::string* message) {
    // Only the end is needed, so the bursts go into a scratch vector that is cleared for each
    // item.
    std::vector<Burst> scratch;
    int64_t end = 0;
    for (const SimItem& item : items) {
        // Each item is far below the limit on its own, so the sum of one
        // more cannot overflow before the check.
        scratch.clear();
        AppendItemBursts(item, end, &scratch, &end);
        if (end > kLongestScriptMicroseconds) {
            *message = "bad item '" + item.text + "': " + LengthFieldOf(item) +
                       ": the script would last more than 100 years, longer than its clock counts";
            return false;
        }
    }
    return true;
}
