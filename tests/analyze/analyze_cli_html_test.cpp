// irtick-analyze --html: the page as a person sees it in a browser.  Each
// page is opened in headless Chromium, which gives back the document as
// it laid it out (--dump-dom) and a screenshot: the screenshot must not be
// blank, every press of the text form must have its row and its diagram,
// and the protocols, codes, bits and bytes must be there as text.  Skipped,
// saying so, where Chromium is not installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analyze_cli_json.h"
#include "analyze_cli_program.h"
#include "files.h"

namespace {

// Rendering 10,000 rows on a loaded two-core machine takes a while.
constexpr int kBrowserTimeoutMs = 240000;
constexpr char kBrowserVariable[] = "IRTICK_CHROMIUM";

std::string FindChromium()
{
    if (const char* given = std::getenv(kBrowserVariable)) return given;
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return std::string();
}

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The text form's rows: a line per press (an unknown run's intervals may
// go on over more lines, which start with blanks only).
size_t CountTextRows(const std::string& text)
{
    size_t rows = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // "    offset  protocol" lines: 10 columns of offset, right-aligned.
        if (line.size() > 12 && line[9] >= '0' && line[9] <= '9' && line.compare(10, 2, "  ") == 0) {
            ++rows;
        }
        at = end + 1;
    }
    return rows;
}

// The rows of the page, each from its <details> to the next.
std::vector<std::string> SplitRows(const std::string& dom)
{
    const std::string marker = "<details class=\"r\"";
    std::vector<std::string> rows;
    for (size_t at = dom.find(marker); at != std::string::npos;) {
        const size_t next = dom.find(marker, at + 1);
        rows.push_back(dom.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return rows;
}

// The bit values of a row's diagram, in the order received.
std::string DiagramBits(const std::string& row)
{
    const size_t start = row.find("<text class=\"b\"");
    if (start == std::string::npos) return std::string();
    const size_t open = row.find('>', start);
    const size_t close = row.find("</text>", open);
    return row.substr(open + 1, close - open - 1);
}

// The byte values under a row's bits, blank-separated.
std::string DiagramBytes(const std::string& row)
{
    std::string bytes;
    const std::string marker = "<text class=\"y\"";
    for (size_t at = row.find(marker); at != std::string::npos; at = row.find(marker, at + 1)) {
        const size_t open = row.find('>', at);
        const size_t close = row.find("</text>", open);
        if (!bytes.empty()) bytes += ' ';
        bytes += row.substr(open + 1, close - open - 1);
    }
    return bytes;
}

uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t index = 0; index < 4; ++index) {
        value = (value << 8) | static_cast<uint8_t>(bytes[at + index]);
    }
    return value;
}

// A page opened in the browser.
struct BrowserView {
    std::string dom;
    std::string screenshot;  // PNG
    double seconds = 0;
};

class AnalyzeHtmlInBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        chromium_ = FindChromium();
        if (chromium_.empty()) {
            GTEST_SKIP() << "Chromium is not installed (apt-get install chromium, or set "
                         << kBrowserVariable << "): the page is not opened in a browser";
        }
        directory_ = MakeTemporaryDirectory("irtick-html");
        ASSERT_FALSE(directory_.empty());
    }

    void TearDown() override
    {
        if (!directory_.empty()) RemoveTemporaryDirectory(directory_);
    }

    ProgramResult RunBrowser(const std::vector<std::string>& extra, const std::string& page)
    {
        // As root Chromium needs --no-sandbox; a profile of its own keeps it
        // from the user's and from other runs; a container's small /dev/shm
        // is left alone.
        std::vector<std::string> arguments = {
            "--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
            "--hide-scrollbars",
            "--no-first-run", "--user-data-dir=" + directory_ + "/profile",
            "--window-size=1280,2000"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back("file://" + page);
        return RunProgram(chromium_, arguments, "", kBrowserTimeoutMs);
    }

    BrowserView Open(const std::string& page)
    {
        BrowserView view;
        const auto started = std::chrono::steady_clock::now();
        const ProgramResult dom = RunBrowser({"--dump-dom"}, page);
        view.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_TRUE(dom.exited && dom.exitStatus == 0) << dom.errors;
        view.dom = dom.output;
        const std::string shot = directory_ + "/page.png";
        const ProgramResult screenshot = RunBrowser({"--screenshot=" + shot}, page);
        EXPECT_TRUE(screenshot.exited && screenshot.exitStatus == 0) << screenshot.errors;
        view.screenshot = ReadFileBytes(shot);
        return view;
    }

    // A page of the same size with nothing on it, as the browser draws it.
    std::string BlankScreenshot()
    {
        const std::string page = directory_ + "/blank.html";
        EXPECT_TRUE(WriteFile(page, "<!DOCTYPE html><html><body></body></html>\n"));
        const std::string shot = directory_ + "/blank.png";
        RunBrowser({"--screenshot=" + shot}, page);
        return ReadFileBytes(shot);
    }

    // The page of `capture` and its text form's rows.
    std::string WritePage(const std::string& capture, size_t* textRows)
    {
        const std::string page = directory_ + "/page.html";
        const ProgramResult html = RunAnalyze({"--html", page, capture});
        EXPECT_EQ(html.exitStatus, 0) << html.errors;
        const ProgramResult text = RunAnalyze({capture});
        EXPECT_EQ(text.exitStatus, 0) << text.errors;
        *textRows = CountTextRows(text.output);
        return page;
    }

    // Every press of the text form has one row with one diagram.
    void ExpectOneDiagramPerPress(const BrowserView& view, size_t textRows)
    {
        EXPECT_GT(textRows, 0u);
        EXPECT_EQ(CountOf(view.dom, "<details class=\"r\""), textRows);
        EXPECT_EQ(CountOf(view.dom, "<svg class=\"d\""), textRows);
    }

    // A PNG 1280 pixels wide, and far from the blank page's (a blank page
    // compresses to almost nothing).
    void ExpectDrawn(const BrowserView& view)
    {
        ASSERT_GT(view.screenshot.size(), 24u) << "no screenshot";
        EXPECT_EQ(view.screenshot.compare(1, 3, "PNG"), 0);
        EXPECT_EQ(BigEndian32(view.screenshot, 16), 1280u);
        const std::string blank = BlankScreenshot();
        EXPECT_GT(view.screenshot.size(), blank.size() * 5)
            << "screenshot of " << view.screenshot.size() << " bytes, a blank page's "
            << blank.size();
    }

    std::string chromium_;
    std::string directory_;
};

// What the diagram of each press of the sim capture must show: the bits
// in the order received and the bytes under them.
struct PressView {
    const char* code;  // the data, as the row shows it
    const char* bits;
    const char* bytes;
};

const PressView kSimPresses[] = {
    {"BA45FF00", "00000000111111111010001001011101", "00 FF 45 BA"},
    {"F8070707", "11100000111000001110000000011111", "07 07 07 F8"},
    {"2A03", "1100000001010100" "1100000001010100", "03 2A 03 2A"},
    {"88C0051", "1000100011000000000001010001", "88 C0 05 1"},
    {"BC3D0D002002", "010000000000010000000000101100001011110000111101", "02 20 00 0D 3D BC"},
    {"2B51", "100010101101010" "100011010010101", "51 2B B1 54"},
    {"3975", "11100101110101", "39 75"},
    {"10040C", "100000000010000001100", "10 04 0C"},
    {"0843", "110000100001000" "110001011110111", "43 08 A3 77"},
    {"2E917DB8123", "110001001000000111011011111010001001011101", "23 81 DB 17 E9 2"},
    {"542ABD", "010101000010101010111101", "54 2A BD"},
    // Sony's last bit runs into the pause: it is shown, not measured.
    {"000F5", "10101111000?", "F5 0"},
};

TEST_F(AnalyzeHtmlInBrowser, EveryProtocolOfTheSimulatorWithItsBitsAndBytes)
{
    const std::string capture = directory_ + "/sim.bin";
    const std::string bytes = MakeCapture(
        directory_, {"nec:0x00:0x45:2", "pause:100", "samsung:7:7:2", "pause:100", "jvc:3:0x2a:1",
                     "pause:100", "lg:0x88C0051:1", "pause:100", "kaseikyo:0x2002:0xBC3D0D00",
                     "pause:100", "sharp:0x11:0x5a", "pause:100", "sony12:0x75:1", "pause:100",
                     "sony15:0x12:0x4b", "pause:100", "sony20:0x12:5:0x3c", "pause:100",
                     "rc5:5:0x35:1", "pause:100", "rc6:4:0x0c", "pause:100", "denon:3:0x42",
                     "pause:100", "nec42:0x123:0x45:1", "pause:100", "rca:5:0x42", "pause:100",
                     "us:9000,4500,560,560"});
    ASSERT_TRUE(WriteFile(capture, bytes));
    size_t textRows = 0;
    const std::string page = WritePage(capture, &textRows);

    // Self-contained: nothing is fetched, nothing runs.
    const std::string html = ReadFileBytes(page);
    for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link"}) {
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    }

    const BrowserView view = Open(page);
    ExpectDrawn(view);
    ExpectOneDiagramPerPress(view, textRows);
    for (const char* name : {"NEC", "Samsung32", "JVC", "LG", "Kaseikyo", "Sharp", "Sony", "RC5",
                             "RC6", "Denon", "NEC42", "RCA", "unknown"}) {
        EXPECT_NE(view.dom.find("  " + std::string(name) + " "), std::string::npos) << name;
    }
    // Identical presses fold as in the text form.
    EXPECT_NE(view.dom.find("F8070707            0   "), std::string::npos);
    EXPECT_EQ(CountOf(view.dom, "  x2\n"), 1u);

    const std::vector<std::string> rows = SplitRows(view.dom);
    for (const PressView& press : kSimPresses) {
        SCOPED_TRACE(press.code);
        bool found = false;
        for (const std::string& row : rows) {
            const size_t summaryEnd = row.find("</summary>");
            if (row.substr(0, summaryEnd).find(std::string("  ") + press.code + " ") == std::string::npos) {
                continue;
            }
            found = true;
            EXPECT_EQ(DiagramBits(row), press.bits);
            EXPECT_EQ(DiagramBytes(row), press.bytes);
        }
        EXPECT_TRUE(found);
    }
    // The histogram marks the periods of the protocols found.
    EXPECT_NE(view.dom.find("NEC leader"), std::string::npos);
    EXPECT_NE(view.dom.find("RC5 bit"), std::string::npos);
}

// An air conditioner's long messages from the real-capture corpus, where
// it lies beside the source tree: the file with the most signals that hold
// messages, its signals one after the other.  ($IRTICK_CORPUS names
// another place for it.)
TEST_F(AnalyzeHtmlInBrowser, AirConditionerMessagesFromTheCorpus)
{
    const char* given = std::getenv("IRTICK_CORPUS");
    const std::string directory = given != nullptr ? given : IRTICK_CORPUS_DIR;
    const std::string corpus = ReadFileBytes(directory + "/realcap-public.jsonl");
    if (corpus.empty()) GTEST_SKIP() << "no real-capture corpus at " << directory;
    std::vector<std::pair<std::string, std::string>> signals;  // file, bytes in hex
    std::vector<std::pair<std::string, size_t>> withMessages;
    size_t at = 0;
    while (at < corpus.size()) {
        size_t end = corpus.find('\n', at);
        if (end == std::string::npos) end = corpus.size();
        JsonValue line;
        std::string problem;
        if (ParseJson(corpus.substr(at, end - at), &line, &problem)) {
            const JsonValue* category = FindMember(line, "category");
            const JsonValue* file = FindMember(line, "file");
            const JsonValue* bytes = FindMember(line, "bytes");
            const JsonValue* messages = FindMember(line, "messages");
            if (category != nullptr && category->text == "ACs" && file && bytes && messages) {
                signals.push_back({file->text, bytes->text});
                if (!messages->items.empty()) {
                    bool counted = false;
                    for (auto& entry : withMessages) {
                        if (entry.first == file->text) {
                            ++entry.second;
                            counted = true;
                        }
                    }
                    if (!counted) withMessages.push_back({file->text, 1});
                }
            }
        }
        at = end + 1;
    }
    ASSERT_FALSE(withMessages.empty());
    std::pair<std::string, size_t> chosen = withMessages[0];
    for (const auto& entry : withMessages) {
        if (entry.second > chosen.second) chosen = entry;
    }
    std::string bytes;
    for (const auto& signal : signals) {
        if (signal.first != chosen.first) continue;
        for (size_t digit = 0; digit + 1 < signal.second.size(); digit += 2) {
            bytes.push_back(static_cast<char>(std::stoi(signal.second.substr(digit, 2), nullptr, 16)));
        }
    }
    const std::string capture = directory_ + "/ac.bin";
    ASSERT_TRUE(WriteFile(capture, bytes));
    size_t textRows = 0;
    const std::string page = WritePage(capture, &textRows);
    const BrowserView view = Open(page);
    SCOPED_TRACE(chosen.first);
    ExpectDrawn(view);
    ExpectOneDiagramPerPress(view, textRows);

    // The bytes that --diff marks as changing are highlighted: one rule
    // names them, and each of the shape's messages has a rect of each.
    const ProgramResult diff = RunAnalyze({"--diff", capture});
    ASSERT_EQ(diff.exitStatus, 0) << diff.errors;
    const size_t firstLine = diff.output.find('\n') + 1;
    const std::string firstMessage =
        diff.output.substr(firstLine, diff.output.find('\n', firstLine) - firstLine);
    const size_t marked = CountOf(firstMessage, "*");
    ASSERT_GT(marked, 0u) << diff.output;
    const size_t ruleStart = view.dom.find("<style>rect.");
    ASSERT_NE(ruleStart, std::string::npos) << "no highlighting rule";
    const std::string rule = view.dom.substr(ruleStart, view.dom.find("</style>", ruleStart) - ruleStart);
    EXPECT_EQ(CountOf(rule, "rect."), marked) << rule << "\n" << firstMessage;
    const std::string firstClass = rule.substr(12, rule.find_first_of(",{") - 12);
    size_t messages = 0;
    for (const std::string& row : SplitRows(view.dom)) {
        if (row.substr(0, row.find("</summary>")).find("  message  ") != std::string::npos) ++messages;
    }
    EXPECT_GT(messages, 0u);
    EXPECT_EQ(CountOf(view.dom, "class=\"g " + firstClass + "\""), messages) << firstClass;
    // --diff's findings: the bits that change and the checksum, as text.
    for (const char* finding : {"  bits that change", "  checksum"}) {
        const size_t at = diff.output.find(finding);
        ASSERT_NE(at, std::string::npos) << diff.output;
        const std::string line = diff.output.substr(at, diff.output.find('\n', at) - at);
        EXPECT_NE(view.dom.find(line), std::string::npos) << line;
    }
}

// 10,000 presses that all differ: written quickly, and every one drawn.
TEST_F(AnalyzeHtmlInBrowser, TenThousandPresses)
{
    constexpr int kPresses = 10000;
    std::vector<std::string> items;
    for (int press = 0; press < kPresses; ++press) {
        const int command = (press / 8) % 128;
        char item[64];
        switch (press % 8) {
            case 0: std::snprintf(item, sizeof item, "nec:0x%x:0x%x", press % 200, command); break;
            case 1: std::snprintf(item, sizeof item, "samsung:7:0x%x", command); break;
            case 2: std::snprintf(item, sizeof item, "rc5:5:0x%x:%d", command % 64, press % 2); break;
            case 3: std::snprintf(item, sizeof item, "rc6:4:0x%x:%d", command, press % 2); break;
            case 4: std::snprintf(item, sizeof item, "jvc:3:0x%x", command); break;
            case 5: std::snprintf(item, sizeof item, "sharp:0x11:0x%x", command); break;
            case 6: std::snprintf(item, sizeof item, "lg:0x88C00%02x", command); break;
            default: std::snprintf(item, sizeof item, "kaseikyo:0x2002:0xBC3D0D%02x", command); break;
        }
        items.push_back(item);
        items.push_back("pause:100");
    }
    const std::string capture = directory_ + "/many.bin";
    ASSERT_TRUE(WriteFile(capture, MakeCapture(directory_, items)));

    const auto started = std::chrono::steady_clock::now();
    const ProgramResult text = RunAnalyze({capture});
    const auto textDone = std::chrono::steady_clock::now();
    const std::string page = directory_ + "/page.html";
    const ProgramResult html = RunAnalyze({"--html", page, capture});
    const auto htmlDone = std::chrono::steady_clock::now();
    ASSERT_EQ(html.exitStatus, 0) << html.errors;
    const BrowserView view = Open(page);
    std::printf("10,000 presses: text form %.2f s, HTML %.2f s (%zu bytes), Chromium's DOM %.1f s\n",
                std::chrono::duration<double>(textDone - started).count(),
                std::chrono::duration<double>(htmlDone - textDone).count(),
                ReadFileBytes(page).size(), view.seconds);
    EXPECT_EQ(CountTextRows(text.output), static_cast<size_t>(kPresses));
    ExpectDrawn(view);
    ExpectOneDiagramPerPress(view, kPresses);
}

}  // namespace
