// Signals of real remotes (real jitter, real noise, the odd glitch), as
// the receiver's bytes, with the frames that the protocols' timings give.
// Each shows a rule that holds for its protocol: a frame is a frame only
// where its message has exactly the protocol's length and a pause follows;
// a frame-like piece at the tail of a longer train gives no code, nor do
// frames that a train of loose windows splits into; a leader
// split by a short spurious burst is read merged where the frame's own check
// holds; a repeat value is a repeat by its own window; RC5 frames that
// repeat with wrapped pauses between them are those frames.
//
// Source: the Flipper-IRDB database (github.com/Lucaslhm/Flipper-IRDB,
// CC0 1.0), raw signals turned into this receiver's bytes (burst start to
// burst start in ticks of 64 us, modulo 256; the last interval holds a
// 120 ms pause).  Each case names its file and button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyze_checks.h"
#include "protocol_cases.h"

namespace {

constexpr int32_t kNone = kNoValue;

struct RealCase {
    const char* name;
    const char* bytes;  // hexadecimal, two digits per byte
    std::vector<ExpectedFrame> frames;
};

std::vector<uint8_t> BytesOf(const char* hex) {
    std::vector<uint8_t> bytes;
    for (const char* at = hex; at[0] != '\0' && at[1] != '\0'; at += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(at, 2), nullptr, 16)));
    }
    return bytes;
}

const std::vector<RealCase>& RealCases() {
    static const std::vector<RealCase> cases = {
        {"Admiral_AC: an NEC leader split by a glitch: 12.48 ms + 0.98 ms",
         // ACs/Admiral/Admiral_AC.ir, Fan_2
             "C30F121212111223121123232323231223231212121123111212232323231223"
             "232377AF5D",
         {{ProtocolNec, 0, 32, 0xEF10DF20ull, 0x20, 0x10, 1, kNone}}},
        {"Dynex_DX-RC01A-12: an NEC leader split by a glitch: 12.42 ms + 1.02 ms",
         // TVs/Dynex/Dynex_DX-RC01A-12.ir, Dn
             "C210122323121212122323122312121212122323121212122312121223232323"
             "1223A0AF5D",
         {{ProtocolNec, 0, 32, 0xBC430586ull, 0x586, 0x43, 1, kNone}}},
        {"Evolution_4x1_HDMI_Switch: a stray value, then an NEC leader split by a spike; repeats nearer JVC's leader",
         // Multimedia/Evolution/Evolution_4x1_HDMI_Switch.ir, In2
             "B80DCC1212121212121223232323232323231212231223231212122312231212"
             "2323238CB4E6B4E6B55C",
         {{ProtocolNec, 1, 32, 0xE51A7F80ull, 0x80, 0x1A, 3, kNone}}},
        {"LG_LP1419IVSM: a stray value before an LG frame",
         // ACs/LG/LG_LP1419IVSM.ir, POWER_ON
             "19C8201010102010101010101010101010101020201010201010201020105C",
         {{ProtocolLg, 1, 28, 0x880064Aull, 0x88, 0x64, 0, kNone}}},
        {"44_Button_LED: two stray values before a Samsung32 frame",
         // LED_Lighting/Unknown/44_Button_LED.ir, Song_2
             "420A881310121212121111242323242423232423132224221113111124121211"
             "2424237B54124B59",
         {{ProtocolSamsung32, 2, 32, 0xE21DFF00ull, 0x0, 0x1D, 0, kNone}}},
        {"Denon_DRA_365R: a Denon pair",
         // Audio_and_Video_Receivers/Denon/Denon_DRA_365R.ir, V_UP
             "111121211021102121101021101110C3111021211011211110212110222122A1"
             "101021211021102121101121101011C2101121211111211011212111212221A2"
             "101021211121102122101021101011C3111021221010211010212110212121A2"
             "101121211022102121111121111010C3111021211110221010212110212121A2"
             "111021211022102121101022101110C3111021211111211110222111212121A2"
             "111021211021102221101121101110C3101121211011211010212110212121A2"
             "101021211121112121111121101110C3101121211010211010212110212121A2"
             "111022211021112121101021101110C2101022211111211110212110212121A2"
             "101021221021112121101121101011C3101021211011211110212111212121A2"
             "101021211121112121101022101110C3101021211110211111212111212121A2"
             "101021211121112121111021111011C3101121211110211110212111212121A2"
             "101121211021102121101021111011C210112121101021101021211021222157",
         {{ProtocolDenon, 0, 15, 0x09ACull, 0xC, 0x4D, 0, kNone},
          {ProtocolDenon, 32, 15, 0x09ACull, 0xC, 0x4D, 0, kNone},
          {ProtocolDenon, 64, 15, 0x09ACull, 0xC, 0x4D, 0, kNone},
          {ProtocolDenon, 96, 15, 0x09ACull, 0xC, 0x4D, 0, kNone},
          {ProtocolDenon, 128, 15, 0x09ACull, 0xC, 0x4D, 0, kNone},
          {ProtocolDenon, 160, 15, 0x09ACull, 0xC, 0x4D, 0, kNone},
          {ProtocolDenon, 192, 15, 0x09ACull, 0xC, 0x4D, 0, kNone},
          {ProtocolDenon, 224, 15, 0x09ACull, 0xC, 0x4D, 0, kNone},
          {ProtocolDenon, 256, 15, 0x09ACull, 0xC, 0x4D, 0, kNone},
          {ProtocolDenon, 288, 15, 0x09ACull, 0xC, 0x4D, 0, kNone},
          {ProtocolDenon, 320, 15, 0x09ACull, 0xC, 0x4D, 0, kNone},
          {ProtocolDenon, 352, 15, 0x09ACull, 0xC, 0x4D, 0, kNone}}},
        {"Sangean_RC30: NEC42; its repeat value lies nearer NEC's leader",
         // Speakers/Sangean/Sangean_RC30.ir, Power
             "D423111110131111121112111111122324232423232423232323232323241111"
             "11111111111123232323237ED45D",
         {{ProtocolNec42, 0, 42, 0x3E01FFFC001ull, 0x1, 0x7, 1, kNone}}},
        {"Panasonic_58JX800_Series: Kaseikyo of Panasonic (vendor 0x2002)",
         // TVs/Panasonic/Panasonic_58JX800_Series.ir, Mute
             "520E1B0E0E0E0E0E0E0E0E0E0E0E1B0E0E0E0E0E0E0E0E0E1B0E0E0E0E0E0E0E"
             "0E0E1B0E0E1B1B0E0E0E1B0E0E1B1B0E1B5B",
         {{ProtocolKaseikyo, 0, 48, 0xB23200802002ull, 0x80, 0x320, 0, kNone}}},
        {"GRUNDIG_UNKNOWN: three RC5 frames, the pauses between them wrapped to bi-phase steps",
         // TVs/Grundig/GRUNDIG_UNKNOWN.ir, Vol_dn
             "1A271A1A1B1A1A27271A273A1A271A1A1A1A1A27271A27391A271A1A1A1A1A27"
             "271A2761",
         {{ProtocolRc5, 0, 14, 0x3011ull, 0x0, 0x11, 0, 0},
          {ProtocolRc5, 12, 14, 0x3011ull, 0x0, 0x11, 0, 0},
          {ProtocolRc5, 24, 14, 0x3011ull, 0x0, 0x11, 0, 0}}},
        {"JVC_CA-D851TR: JVC with six repeats",
         // Audio_and_Video_Receivers/JVC/JVC_CA-D851TR.ir, Power
             "C521211010102110212121211021101010492121101010211021212121102110"
             "1010492121101010211021212121102110101049212110101021102121212110"
             "2110101049212110101021102121212110211010104921211010102110212121"
             "21102110101049212110101021102121212110211010105C",
         {{ProtocolJvc, 0, 16, 0x17A3ull, 0xA3, 0x17, 6, kNone}}},
        {"Gpx: a Sharp pair",
         // TVs/GPX/Gpx.ir, Power
             "2010101010101F20101F1010102010BC2010101010201010201020201F10209B"
             "201010101010202010201010102010BB2010101010200F10201020202010209B"
             "2010101010101F2010201010102010BB2010101010201010201020202010209B"
             "201010101010202010201010102010BB20101010102010102010202020102058",
         {{ProtocolSharp, 0, 15, 0x22C1ull, 0x1, 0x16, 0, kNone},
          {ProtocolSharp, 32, 15, 0x22C1ull, 0x1, 0x16, 0, kNone},
          {ProtocolSharp, 64, 15, 0x22C1ull, 0x1, 0x16, 0, kNone},
          {ProtocolSharp, 96, 15, 0x22C1ull, 0x1, 0x16, 0, kNone}}},
        {"Airmet_ac: an NEC leader and 68 bits",
         // ACs/Airmet/Airmet_ac.ir, POWER24
             "D223121123121212111212112312122223231222231212111222121211121211"
             "1212112323232323231212111212112323232323231212111212111212112312"
             "23231222125B",
         {}},
        {"Boston_Bay_MSAB_09CR: a Samsung32 leader and 48 bits, twice",
         // ACs/Boston_Bay/Boston_Bay_MSAB_09CR.ir, ON
             "8B21102121101021101021101021211021101021212121212121211010101010"
             "10101021101010101021211021212121215A8A21102121101021101021101021"
             "2110211010212121212121212110101010101010102110101010102121102121"
             "2121215C",
         {}},
        {"Portable: a Kaseikyo-like leader and 112 bits",
         // ACs/Black_and_Decker/Portable.ir, Off
             "4A1A1A0D0D0D1A0D0D1A1A0D1A0D0D1A1A0D1A1A0D0D1A0D0D1A0D0D0D0D0D0D"
             "0D0D0D0D0D0D0D0D0D0D0D0D0D0D1A0D0D1A1A0D0D0D0D0D0D0D0D0D1A0D0D0D"
             "0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D"
             "0D1A0D0D1A0D0D1A1A1A0D0D1A0D0D0D0D5A",
         {}},
        {"Airwell: a pulse-distance train whose values read as RC5 and Sony steps",
         // ACs/Airwell/Airwell.ir, POWER
             "6A2D2D1D2D1E1D1E1E2C2C1E1E1D1E1E1E1D1E1E1E1D1E1E1E1D1E1E1E2B2E6A"
             "2E2C1D2E1E1D1E1E2C2C1E1E1D1E1E1E1D1E1E1E1D1E1E1E1D1E1E1E2B2E6A2E"
             "2C1D2E1E1D1E1E2C2C1E1E1D1E1E1E1D1E1E1E1D1E1E1E1D1E1E1E2B2E91",
         {}},
        {"Chigo_KRF-51G_79F: an NEC leader and 96 bits, RC5-like values inside",
         // ACs/Chigo/Chigo_KRF-51G_79F.ir, Off
             "D223232323232323231111111111111111232323232323232311111111111111"
             "1123232323232323231111111111111111232323111111232311111123232311"
             "1111111123231123232323231111231111112311231123111123112311231123"
             "237C5C",
         {}},
        {"Dyson_HP02: a train whose 1 bits read as a Sony start",
         // Fans/Dyson/Dyson_HP02.ir, Power
             "2D222317231717171818181717171718392D2222172217171718181817171717"
             "185F",
         {}},
        {"Dyson_HotCool_HP04: Sony 12 whose train goes on, then values that read as RC5",
         // Air_Purifiers/Dyson/Dyson_HotCool_HP04.ir, Fan_up
             "2E171717172217171722172217221722221722231717302E235E",
         {}},
        {"Dyson_PureCool_TP00: Sony 15, then values that read as RC5 whose train goes on",
         // Air_Purifiers/Dyson/Dyson_PureCool_TP00.ir, Power
             "2E222217171717171717171717171722262E222217171717171717171717171722"
             "132E22132E225E",
         {}},
        {"basicDIM_DCG_PROGRAMMER: RC5-like values two values into a train",
         // LED_Lighting/Tridonic/basicDIM_DCG_PROGRAMMER.ir, Light_level_high
             "1A1A1A341A341A341A1A27276D",
         {}},
        {"Cogeco_Cable_Box_CAN: RC5-like values with no pause after them",
         // Cable_Boxes/Cogeco/Cogeco_Cable_Box_CAN.ir, POWER
             "D32B4E2B4E2B2B2B2B2B2B2B2B2B4E4E2B0EB06CB06CB05B",
         {}},
        {"Ctouch: 16-bit sections after 12 ms pauses, like JVC without leaders",
         // Touchscreen_Displays/Ctouch/Ctouch.ir, Power
             "26262513141227121326131313131313BE262626131313261313271214131313"
             "13BE26262613131326131326131313131313BE26262613131325131426131313"
             "131313BE26262613131326131326131313131313BE2626261313132613132613"
             "1313131313BE2626261313132613132613131313131358",
         {}},
    };
    return cases;
}

std::vector<StreamEvent> AnalyzeCase(const RealCase& c) { return AnalyzeWhole(BytesOf(c.bytes)); }

}  // namespace

TEST(RealCaptures, FramesAsTheTimingsGiveThemAndNoInventedCodes) {
    for (const RealCase& c : RealCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = BytesOf(c.bytes);
        const std::vector<StreamEvent> events = AnalyzeWhole(bytes);
        SCOPED_TRACE(DescribeEvents(events));
        // Within the receiver's windows: 25 % of nominal.
        ExpectFrames(FramesOf(events), c.frames, 25.0);
        EXPECT_EQ(FindUnsoundEvent(bytes, events), "");
        EXPECT_EQ(DescribeEvents(AnalyzeInPieces(bytes, {1})), DescribeEvents(events));
    }
}

// The fields beyond address and command: Kaseikyo's vendor, id and closing
// check, LG's checksum.
TEST(RealCaptures, KaseikyoAndLgFields) {
    const RealCase* kaseikyo = nullptr;
    const RealCase* lg = nullptr;
    for (const RealCase& c : RealCases()) {
        if (!c.frames.empty() && c.frames[0].protocol == ProtocolKaseikyo) kaseikyo = &c;
        if (!c.frames.empty() && c.frames[0].protocol == ProtocolLg) lg = &c;
    }
    ASSERT_TRUE(kaseikyo != nullptr && lg != nullptr);
    const std::vector<DecodedFrame> panasonic = FramesOf(AnalyzeCase(*kaseikyo));
    ASSERT_EQ(panasonic.size(), 1u);
    EXPECT_EQ(panasonic[0].vendor, 0x2002);
    EXPECT_EQ(panasonic[0].id, 0);
    EXPECT_EQ(panasonic[0].checksumOk, 1);
    const std::vector<DecodedFrame> lgFrames = FramesOf(AnalyzeCase(*lg));
    ASSERT_EQ(lgFrames.size(), 1u);
    EXPECT_EQ(lgFrames[0].checksumOk, 1);
    EXPECT_EQ(lgFrames[0].vendor, kNone);
}
