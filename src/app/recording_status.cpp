// The status line while recording: bytes received, seconds since the port
// was opened, and the codes the decoders printed.

#include "app/recording_status.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "decode/nec_decoder.h"
#include "decode/sony_decoder.h"
#include "link/serial_services.h"  // ReadClockMilliseconds

namespace {

constexpr unsigned long long kMillisecondsPerSecond = 1000;

struct RecordingStatus {
    bool wanted;  // standard output recorded, standard error on a terminal
    bool showNec;
    bool showSony;
    unsigned long long startMilliseconds;
    unsigned long long lastDrawMilliseconds;
    unsigned long long bytes;
    unsigned long long necCodes;
    unsigned long long sonyCodes;
    char text[kStatusLineCapacity + 1];  // the text shown last
};

RecordingStatus recordingStatus;

void FormStatusText(char* text, size_t size, unsigned long long now)
{
    const RecordingStatus& status = recordingStatus;
    int length = std::snprintf(text, size, "irtick: %llu bytes, %llu s", status.bytes,
                               (now - status.startMilliseconds) / kMillisecondsPerSecond);
    if (length > 0 && status.showNec && static_cast<size_t>(length) < size) {
        length += std::snprintf(text + length, size - static_cast<size_t>(length),
                                ", NEC codes: %llu", status.necCodes);
    }
    if (length > 0 && status.showSony && static_cast<size_t>(length) < size) {
        std::snprintf(text + length, size - static_cast<size_t>(length), ", Sony codes: %llu",
                      status.sonyCodes);
    }
}

void DrawStatus(unsigned long long now)
{
    char text[sizeof recordingStatus.text];
    FormStatusText(text, sizeof text, now);
    if (std::strcmp(text, recordingStatus.text) == 0) return;
    std::memcpy(recordingStatus.text, text, sizeof text);
    recordingStatus.lastDrawMilliseconds = now;
    ShowStatusLine(text);
}

}  // namespace

void StartRecordingStatus(const RunOptions& options)
{
    recordingStatus = RecordingStatus();
    // On a terminal the fields themselves show that bytes arrive; output
    // to /dev/null records nothing; with standard error redirected too,
    // nobody is looking.
    if (!IsStandardOutputFileOrPipe() || !IsStandardErrorInteractive()) return;
    recordingStatus.wanted = true;
    // In character mode the decoders do not run.
    recordingStatus.showNec = !options.rawText && options.necDecoding;
    recordingStatus.showSony = !options.rawText && options.sonyBits != 0;
    recordingStatus.startMilliseconds = ReadClockMilliseconds();
}

void CountStatusCodes()
{
    // A decoder is in its Complete state exactly on the call that printed
    // a code: the next value moves it on.
    if (!recordingStatus.wanted) return;
    if (recordingStatus.showNec && necDecoder.state == NecComplete) ++recordingStatus.necCodes;
    if (recordingStatus.showSony && sonyDecoder.state == SonyComplete) ++recordingStatus.sonyCodes;
}

void UpdateRecordingStatus(unsigned long byteCount)
{
    if (!recordingStatus.wanted) return;
    recordingStatus.bytes += byteCount;
    const unsigned long long now = ReadClockMilliseconds();
    if (now - recordingStatus.startMilliseconds < kStatusFirstDrawMilliseconds) return;
    const bool drawn = recordingStatus.text[0] != '\0';
    if (drawn && now - recordingStatus.lastDrawMilliseconds < kStatusRedrawMilliseconds) return;
    DrawStatus(now);
}

void EndRecordingStatus()
{
    const bool drawn = recordingStatus.text[0] != '\0';
    recordingStatus.wanted = false;
    if (drawn) EraseStatusLine();
}
