// The whole irtick-analyze program (reading, engine, summary, output) over
// 10 MB captures of five kinds, its output going to /dev/null:
//   household  remote-control traffic (NEC presses with repeats, Sony);
//   distinct   NEC frames, every one a new code (the summary keeps them all);
//   broken     NEC frames broken off after bit 31: pieces that other
//              protocols read as frames, nearly every one a new code;
//   random     random bytes: one long unclaimed run;
//   soup       each protocol's nominal intervals in random order, 5 % jitter:
//              leaders and bits everywhere, frames rarely;
//   aircon     air-conditioner presses: long messages of two sections (64
//              and 152 random bits, each after its leader), 5 % jitter;
//   corpus_ac  the real air conditioners of the capture corpus (every
//              signal of its ACs category, one after another, over and
//              over); left out where the corpus is not beside the clone
//              (../shared/corpus, as the corpus tests find it).
// Each in the text form, in JSON and as the --html page (whose figures are
// to stay within ten times the text form's time).  The program runs as a child process;
// its CPU time (user and system) is the benchmark's time, so that the
// machine's load does not slow the figure, and bytes_per_second is the rate
// to set against the line's 5,760 bytes/s (x_line: how many times that).
// peak_MB is the child's largest resident size: it must not grow with the
// input, only with the distinct codes.
//
// TinyCapture: a 5-byte capture, irtick-analyze against cat, each run a
// few times; the peaks (medians) and irtick-analyze's as a multiple of cat's.

#include "analyze_program_bench.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_traffic.h"  // TrafficBytes, kLineBytesPerSecond
#include "ir/protocol_timings.h"
#include "ir/receiver.h"     // kTickMicroseconds, kCounterMask

namespace {

constexpr size_t kCaptureBytes = 10 * 1000 * 1000;
constexpr double kBytesPerMegabyte = 1e6;
constexpr double kKilobytesPerMegabyte = 1024.0;
constexpr uint32_t kSeed = 13;

enum CaptureKind { kHousehold, kDistinct, kBroken, kRandom, kSoup, kAircon, kCorpusAircon, kCaptureKindCount };
const char* const kCaptureNames[kCaptureKindCount] = {"household", "distinct", "broken", "random",
                                                      "soup",      "aircon",   "corpus_ac"};

enum Form { kTextForm, kJsonForm, kHtmlForm, kFormCount };

// Each form's name in the benchmark's and its options.
struct FormArguments {
    const char* name;
    std::vector<std::string> options;
};

const FormArguments kForms[kFormCount] = {
    {"text", {}},
    {"json", {"--json"}},
    {"html", {"--html", "-"}},
};

// NEC's nominal intervals, in microseconds.
constexpr double kNecLeader = kNecTiming.leaderMicroseconds;
constexpr double kNecZero = kNecTiming.zeroMicroseconds;
constexpr double kNecOne = kNecTiming.oneMicroseconds;
constexpr double kNecPause = 40000;
constexpr int kNecBits = kNecTiming.bits;
constexpr int kBrokenBits = kNecBits - 1;

// A bi-phase protocol's interval of `units` half-bit cells, in microseconds.
constexpr double BiPhaseInterval(const BiPhaseTiming& timing, int units)
{
    return units * BiPhaseUnitMicroseconds(timing);
}

// Every protocol's nominal intervals, leaders and bits, in microseconds.
const double kSoupIntervals[] = {
    // leaders: NEC, NEC repeat, JVC, Samsung, Kaseikyo
    kNecLeader, kNecRepeatMicroseconds, kJvcTiming.leaderMicroseconds, kSamsungTiming.leaderMicroseconds,
    kKaseikyoTiming.leaderMicroseconds,
    // pulse-distance bits: NEC, JVC, Kaseikyo
    kNecZero, kNecOne, kJvcTiming.zeroMicroseconds, kJvcTiming.oneMicroseconds, kKaseikyoTiming.zeroMicroseconds,
    kKaseikyoTiming.oneMicroseconds,
    // Sharp; Sony's start and bits
    kSharpTiming.zeroMicroseconds, kSharpTiming.oneMicroseconds, kSonyTiming.leaderMicroseconds,
    kSonyTiming.zeroMicroseconds, kSonyTiming.oneMicroseconds,
    // RC5 and RC6: two, three and four or five half-bit cells
    BiPhaseInterval(kRc5Timing, 2), BiPhaseInterval(kRc5Timing, 3), BiPhaseInterval(kRc5Timing, 4),
    BiPhaseInterval(kRc6Timing, 2), BiPhaseInterval(kRc6Timing, 3), BiPhaseInterval(kRc6Timing, 5),
};
constexpr double kSoupJitter = 0.05;

uint8_t TickByte(double microseconds)
{
    return static_cast<uint8_t>(std::lround(microseconds / kTickMicroseconds) & kCounterMask);
}

// An air conditioner's press, in microseconds: each section a leader and
// its bits; a gap between the sections, the pause after the press.
constexpr double kAirconLeader = 5200;
constexpr double kAirconZero = 870;
constexpr double kAirconOne = 1740;
constexpr double kAirconGap = 10400;
constexpr double kAirconPause = 120000;
const int kAirconSectionBits[] = {64, 152};

void AppendAirconPress(std::mt19937* random, std::string* bytes)
{
    std::uniform_real_distribution<double> jitter(1 - kSoupJitter, 1 + kSoupJitter);
    const size_t sections = std::size(kAirconSectionBits);
    for (size_t section = 0; section < sections; ++section) {
        bytes->push_back(static_cast<char>(TickByte(kAirconLeader * jitter(*random))));
        for (int bit = 0; bit < kAirconSectionBits[section]; ++bit) {
            const double period = ((*random)() & 1u) != 0 ? kAirconOne : kAirconZero;
            bytes->push_back(static_cast<char>(TickByte(period * jitter(*random))));
        }
        const double after = section + 1 < sections ? kAirconGap : kAirconPause;
        bytes->push_back(static_cast<char>(TickByte(after)));
    }
}

// An NEC frame's bytes for `bitCount` bits of `data` (LSB first) and the
// pause after it.
void AppendNecFrame(uint32_t data, int bitCount, std::string* bytes)
{
    bytes->push_back(static_cast<char>(TickByte(kNecLeader)));
    for (int bit = 0; bit < bitCount; ++bit) {
        bytes->push_back(static_cast<char>(TickByte(((data >> bit) & 1u) != 0 ? kNecOne : kNecZero)));
    }
    bytes->push_back(static_cast<char>(TickByte(kNecPause)));
}

// An NEC frame with an extended (16-bit) address and a complemented command.
uint32_t NecFrameData(uint32_t address, uint32_t command)
{
    return (address & 0xFFFF) | (command & 0xFF) << 16 | (~command & 0xFF) << 24;
}

// The corpus's signals of one category: one JSON object per line, whose
// "bytes" field holds the receiver's bytes in hexadecimal.
const char kCorpusPath[] = IRTICK_SOURCE_DIR "/../shared/corpus/realcap-public.jsonl";
const char kCorpusAirconCategory[] = "\"category\":\"ACs\"";
const char kCorpusBytesField[] = "\"bytes\":\"";

std::string CorpusAirconBytes()
{
    FILE* file = std::fopen(kCorpusPath, "r");
    if (file == nullptr) return "";
    std::string bytes;
    std::string line;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        const size_t field = line.find(kCorpusBytesField);
        if (line.find(kCorpusAirconCategory) != std::string::npos && field != std::string::npos) {
            for (size_t at = field + std::strlen(kCorpusBytesField); at + 1 < line.size() && line[at] != '"';
                 at += 2) {
                bytes.push_back(static_cast<char>(std::stoi(line.substr(at, 2), nullptr, 16)));
            }
        }
        line.clear();
    }
    std::fclose(file);
    return bytes;
}

std::string MakeCapture(int kind)
{
    std::mt19937 random(kSeed);
    std::string bytes;
    bytes.reserve(kCaptureBytes + 64);
    if (kind == kHousehold) return TrafficBytes(kCaptureBytes);
    if (kind == kCorpusAircon) {
        const std::string signals = CorpusAirconBytes();
        if (signals.empty()) return "";
        while (bytes.size() < kCaptureBytes) bytes += signals;
        bytes.resize(kCaptureBytes);
        return bytes;
    }
    uint32_t code = 0;
    while (bytes.size() < kCaptureBytes) {
        switch (kind) {
            case kDistinct:
                AppendNecFrame(NecFrameData(code, code >> 16), kNecBits, &bytes);
                ++code;
                break;
            case kBroken: AppendNecFrame(random(), kBrokenBits, &bytes); break;
            case kRandom: bytes.push_back(static_cast<char>(random())); break;
            case kAircon: AppendAirconPress(&random, &bytes); break;
            default: {
                std::uniform_int_distribution<size_t> pick(0, std::size(kSoupIntervals) - 1);
                std::uniform_real_distribution<double> jitter(1 - kSoupJitter, 1 + kSoupJitter);
                bytes.push_back(static_cast<char>(TickByte(kSoupIntervals[pick(random)] * jitter(random))));
                break;
            }
        }
    }
    bytes.resize(kCaptureBytes);
    return bytes;
}

// The captures, written once to files of a temporary folder.
std::string captureFolder;
std::vector<std::string> capturePaths(kCaptureKindCount);

std::string CapturePath(int kind)
{
    std::string& folder = captureFolder;
    std::vector<std::string>& paths = capturePaths;
    if (!paths[kind].empty()) return paths[kind];
    if (folder.empty()) {
        char pattern[] = "/tmp/irtick-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return "";
        folder = pattern;
    }
    const std::string path = folder + "/" + kCaptureNames[kind] + ".bin";
    const std::string bytes = MakeCapture(kind);
    if (bytes.empty()) return "";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return "";
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) return "";
    paths[kind] = path;
    return path;
}

struct ChildRun {
    bool ok = false;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    long peakKilobytes = 0;
};

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The VmHWM line of /proc/<pid>/status in KiB, 0 if it cannot be read.
long ReadPeakKilobytes(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return 0;
    char line[256];
    long peak = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
    }
    std::fclose(file);
    return peak;
}

// Runs a program with its standard output on /dev/null.  Its peak memory
// is read as it exits, stopped there by ptrace: its rusage would count the
// benchmark's own memory, which a forked child shares until it execs.
ChildRun RunToSink(const std::vector<std::string>& arguments)
{
    ChildRun run;
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const double start = MonotonicSeconds();
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int sink = open("/dev/null", O_WRONLY);
        if (sink < 0 || dup2(sink, STDOUT_FILENO) < 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        if (wait4(pid, &status, 0, &usage) < 0) {
            if (errno == EINTR) continue;
            return run;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        int forward = 0;
        if (WSTOPSIG(status) == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
            run.peakKilobytes = ReadPeakKilobytes(pid);
        } else if (WSTOPSIG(status) == SIGTRAP && (status >> 16) == 0 && run.peakKilobytes == 0) {
            // Stopped at the exec: from here on, stop again at the exit.
            ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
        } else {
            forward = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(forward)));
    }
    run.wallSeconds = MonotonicSeconds() - start;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.peakKilobytes > 0;
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return run;
}

void AnalyzeWholeCapture(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int form = static_cast<int>(state.range(1));
    const std::string path = CapturePath(kind);
    if (path.empty()) {
        state.SkipWithError(kind == kCorpusAircon ? "no capture corpus beside the clone"
                                                  : "the capture cannot be written");
        return;
    }
    std::vector<std::string> arguments = {IRTICK_ANALYZE_PATH};
    arguments.insert(arguments.end(), kForms[form].options.begin(), kForms[form].options.end());
    arguments.push_back(path);
    long peak = 0;
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        const ChildRun run = RunToSink(arguments);
        if (!run.ok) {
            state.SkipWithError("irtick-analyze failed");
            return;
        }
        state.SetIterationTime(run.cpuSeconds);
        peak = std::max(peak, run.peakKilobytes);
        wall += run.wallSeconds;
        cpu += run.cpuSeconds;
    }
    const double bytes = static_cast<double>(state.iterations()) * kCaptureBytes;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["MB_per_s"] = bytes / cpu / kBytesPerMegabyte;
    state.counters["x_line"] = bytes / cpu / kLineBytesPerSecond;
    state.counters["wall_MB_per_s"] = bytes / wall / kBytesPerMegabyte;
    state.counters["peak_MB"] = static_cast<double>(peak) / kKilobytesPerMegabyte;
}

long MedianPeak(const std::vector<std::string>& arguments, int runs)
{
    std::vector<long> peaks;
    for (int run = 0; run < runs; ++run) {
        const ChildRun result = RunToSink(arguments);
        if (!result.ok) return -1;
        peaks.push_back(result.peakKilobytes);
    }
    std::sort(peaks.begin(), peaks.end());
    return peaks[peaks.size() / 2];
}

// A capture of one NEC frame's first bytes.
const char kTinyCapture[] = {'\xd3', '\x11', '\x23', '\x11', '\x23'};
constexpr int kTinyRuns = 9;

void CompareTinyCaptureWithCat(benchmark::State& state)
{
    char pattern[] = "/tmp/irtick-bench-tiny-XXXXXX";
    const int descriptor = mkstemp(pattern);
    if (descriptor < 0 ||
        write(descriptor, kTinyCapture, sizeof kTinyCapture) != static_cast<ssize_t>(sizeof kTinyCapture)) {
        state.SkipWithError("the tiny capture cannot be written");
        return;
    }
    close(descriptor);
    long analyzePeak = 0;
    long catPeak = 0;
    for (auto _ : state) {
        analyzePeak = MedianPeak({IRTICK_ANALYZE_PATH, pattern}, kTinyRuns);
        catPeak = MedianPeak({"cat", pattern}, kTinyRuns);
    }
    unlink(pattern);
    if (analyzePeak <= 0 || catPeak <= 0) {
        state.SkipWithError("irtick-analyze or cat failed");
        return;
    }
    state.counters["analyze_peak_KB"] = static_cast<double>(analyzePeak);
    state.counters["cat_peak_KB"] = static_cast<double>(catPeak);
    state.counters["x_cat"] = static_cast<double>(analyzePeak) / static_cast<double>(catPeak);
}

}  // namespace

void RegisterAnalyzeProgramBenchmarks()
{
    for (int kind = 0; kind < kCaptureKindCount; ++kind) {
        for (int form = 0; form < kFormCount; ++form) {
            const std::string name =
                std::string("AnalyzeProgram/") + kCaptureNames[kind] + "/" + kForms[form].name;
            benchmark::RegisterBenchmark(name.c_str(), AnalyzeWholeCapture)
                ->Args({kind, form})
                ->UseManualTime()
                ->Iterations(2)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("AnalyzeProgram/TinyCaptureAgainstCat", CompareTinyCaptureWithCat)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

void RemoveAnalyzeProgramCaptures()
{
    for (std::string& path : capturePaths) {
        if (!path.empty()) unlink(path.c_str());
        path.clear();
    }
    if (!captureFolder.empty()) rmdir(captureFolder.c_str());
    captureFolder.clear();
}
