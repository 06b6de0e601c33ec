// Pronto hex: reading and writing the learned form.

#include "pronto.h"

#include <cmath>
#include <cstdio>

namespace {

// One unit of the carrier word: the Pronto clock's period in microseconds.
constexpr double kProntoClockMicroseconds = 0.241246;
// The first word of the learned form; ParseProntoText refuses any other value, and FormatPronto
// writes it first.
constexpr uint32_t kLearnedFormat = 0x0000;
constexpr size_t kHeaderWords = 4;
// The largest value a four-hex-digit word can hold; FormatPronto clamps its cycle counts to it.
constexpr uint32_t kLargestWord = 0xFFFF;
constexpr double kMicrosecondsPerSecond = 1e6;

// Blanks, tabs, commas and line ends all part words, so a comma-separated list and a pasted
// multi-line code read the same way.
bool IsSeparator(char character) {
    return character == ' ' || character == '\t' || character == ',' || character == '\n' ||
           character == '\r';
}

// Appends each word of the text to *words, read as at most four hex digits in either case; e.g.
// "0000,006d" gives 0x0000 and 0x006D. A run of separators counts as one, and leading or trailing
// separators give no empty word. A longer word or a non-hex character ends the parse with false
// and *problem naming the word, cut to 16 characters.
bool ParseWords(const std::string& text, std::vector<uint32_t>* words, std::string* problem) {
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsSeparator(text[at])) at++;
        size_t end = at;
        while (end < text.size() && !IsSeparator(text[end])) end++;
        // Only separators were left, so the text is done.
        if (end == at) break;
        const std::string word = text.substr(at, end - at);
        uint32_t value = 0;
        bool good = word.size() <= 4;
        for (size_t at = 0; good && at < word.size(); at++) {
            const char character = word[at];
            int digit = -1;
            if (character >= '0' && character <= '9') digit = character - '0';
            if (character >= 'a' && character <= 'f') digit = character - 'a' + 10;
            if (character >= 'A' && character <= 'F') digit = character - 'A' + 10;
            good = digit >= 0;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        if (!good) {
            *problem = "'" + word.substr(0, 16) + "' is no word of four hex digits";
            return false;
        }
        words->push_back(value);
        at = end;
    }
    return true;
}

}  // namespace

int32_t ParseProntoText(const std::string& text, std::vector<uint32_t>* durations,
                        uint32_t* carrier, std::string* problem) {
    std::vector<uint32_t> words;
    if (!ParseWords(text, &words, problem)) return -1;
    if (words.size() < kHeaderWords) {
        *problem = "a Pronto code has at least four words";
        return -1;
    }
    if (words[0] != kLearnedFormat) {
        *problem = "only learned codes (first word 0000) can be played";
        return -1;
    }
    if (words[1] == 0) {
        *problem = "the carrier word is 0";
        return -1;
    }
    const size_t once = words[2];
    const size_t repeat = words[3];
    // The word count must be exactly the header plus two words per pair of both sequences, and
    // there must be at least one pair; e.g. once 0x22 and repeat 2 need 4 + 2 × 36 = 76 words.
    if (words.size() != kHeaderWords + 2 * (once + repeat) || once + repeat == 0) {
        *problem = "the pair counts (" + std::to_string(once) + " + " + std::to_string(repeat) +
                   ") do not fit the " + std::to_string(words.size() - kHeaderWords) +
                   " words after the header";
        return -1;
    }
    // Carrier word 0x006D = 109 gives a period of 109 × 0.241246 ≈ 26.296 µs and a carrier of
    // round(1e6 / 26.296) = 38029 Hz. Each duration word counts such periods, so 0x0157 = 343
    // becomes round(343 × 26.296) = 9019 µs.
    const double period = words[1] * kProntoClockMicroseconds;
    *carrier = static_cast<uint32_t>(std::lround(kMicrosecondsPerSecond / period));
    const size_t first = kHeaderWords;  // the once sequence, or the repeat one where it is empty
    const size_t count = 2 * (once > 0 ? once : repeat);
    durations->clear();
    for (size_t index = first; index < first + count; index++) {
        const long microseconds = std::lround(words[index] * period);
        // A duration that rounds to 0 µs is refused; the word number in the message counts from 1
        // over the whole text, header included.
        if (microseconds <= 0) {
            *problem = "word " + std::to_string(index + 1) + " is a duration of 0";
            return -1;
        }
        durations->push_back(static_cast<uint32_t>(microseconds));
    }
    return 0;
}

// Durations are converted with the period of the rounded divisor, not of the requested carrier, so
// the words replay at exactly the carrier the header states. E.g. 38000 Hz gives round(1e6 /
// 9167.35) = 109 (0x006D) and a period of 26.296 µs, so 9000 µs becomes round(342.26) = 0x0156.
std::string FormatPronto(const std::vector<uint32_t>& durations, uint32_t carrier,
                         uint32_t trailingSpace) {
    const uint32_t divisor = static_cast<uint32_t>(
        std::lround(kMicrosecondsPerSecond / (carrier * kProntoClockMicroseconds)));
    const double period = divisor * kProntoClockMicroseconds;
    std::vector<uint32_t> all = durations;
    // The words must form whole pairs: an odd count, which ends on a mark, gets trailingSpace as
    // its last space.
    if (all.size() % 2 == 1) all.push_back(trailingSpace);
    char word[8];
    std::snprintf(word, sizeof word, "%04X", kLearnedFormat);
    std::string text = word;
    // The words after 0000: the divisor, the pair count as the once count, and 0 repeat pairs.
    const uint32_t header[] = {divisor, static_cast<uint32_t>(all.size() / 2), 0};
    for (uint32_t value : header) {
        std::snprintf(word, sizeof word, " %04X", value);
        text += word;
    }
    for (uint32_t duration : all) {
        long cycles = std::lround(duration / period);
        // Each count fits one word: at least 1 cycle, so that nothing reads back as a zero
        // duration, and at most 0xFFFF.
        if (cycles < 1) cycles = 1;
        if (cycles > static_cast<long>(kLargestWord)) cycles = kLargestWord;
        std::snprintf(word, sizeof word, " %04lX", cycles);
        text += word;
    }
    return text;
}
