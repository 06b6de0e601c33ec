// Remote files: the "IR signals file" text format in which people share
// the buttons of their remotes (the largest open database of remote codes
// uses it), read and written without any device or engine.
//
//     Filetype: IR signals file
//     Version: 1
//     #
//     name: Power
//     type: parsed
//     protocol: NECext
//     address: 04 F3 00 00
//     command: 08 F7 00 00
//     #
//     name: Cold_18
//     type: raw
//     frequency: 38000
//     duty_cycle: 0.330000
//     data: 9024 4512 564 564 564 1692
//
// Lines of `#` part the blocks (a `#` line may carry a comment).  A parsed
// block's address and command are four bytes in hex, least significant
// first; a raw block's data alternates mark and space in microseconds,
// first a mark.  What the fields of each protocol hold is in the table of
// remote_file.cpp (kRemoteProtocols).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum RemoteSignalType : int32_t { RemoteParsedSignal, RemoteRawSignal };

// The protocols a parsed block may name, as the file names them.
enum RemoteProtocol : int32_t {
    RemoteNec,
    RemoteNecExt,
    RemoteNec42,
    RemoteSamsung32,
    RemoteRc5,
    RemoteRc5x,
    RemoteRc6,
    RemoteSirc,
    RemoteSirc15,
    RemoteSirc20,
    RemoteKaseikyo,
    RemoteRca,
    RemotePioneer,
    kRemoteProtocolCount
};

// The protocol's name in the file ("NECext"), "?" for no RemoteProtocol.
const char* RemoteProtocolName(int32_t protocol);
// The widths of the protocol's address and command fields in bits.
int32_t RemoteAddressBits(int32_t protocol);
int32_t RemoteCommandBits(int32_t protocol);

struct RemoteSignal {
    int32_t line = 0;         // the line of its name (0 for a signal not read from a file)
    std::string comment;      // written as "# comment" before the block; empty: a bare "#"
    std::string name;
    int32_t type = RemoteParsedSignal;  // a RemoteSignalType
    // Parsed: the fields, within the protocol's widths.
    int32_t protocol = RemoteNec;       // a RemoteProtocol
    uint32_t address = 0;
    uint32_t command = 0;
    // Raw: the carrier, the duty cycle and the durations, first a mark.
    uint32_t frequency = 0;
    double dutyCycle = 0;
    std::vector<uint32_t> data;
};

// A problem in a file: where, which field, what.  `field` is empty where
// no field is concerned (a line that is not "key: value", the header).
struct RemoteNote {
    int32_t line = 0;
    std::string field;
    std::string text;
};

// "FILE:LINE: FIELD: TEXT" (without the field where there is none).
std::string FormatRemoteNote(const std::string& file, const RemoteNote& note);

// The largest file and line that are read: a remote file of a thousand
// long raw signals is a few megabytes, with lines of some kilobytes.
constexpr size_t kLargestRemoteFileBytes = 32 * 1024 * 1024;
constexpr size_t kLongestRemoteLine = 256 * 1024;

// Reads the text of a remote file.  0 and *signals in file order; every
// block of a protocol not in RemoteProtocol is left out, and a value wider
// than its field is masked, each with a warning.  -1 and *error on the
// first malformed line, block or value (a missing field, bad hex, a value
// that is no number, a line too long, text that is no remote file).
int32_t ParseRemoteText(const char* text, size_t size, std::vector<RemoteSignal>* signals,
                        std::vector<RemoteNote>* warnings, RemoteNote* error);

// Reads a file from disk (at most kLargestRemoteFileBytes), and keeps its
// text in *text when text is not nullptr.  -1 with *error (line 0) when the
// file cannot be read, or as ParseRemoteText.
int32_t ReadRemoteFile(const std::string& path, std::string* text,
                       std::vector<RemoteSignal>* signals, std::vector<RemoteNote>* warnings,
                       RemoteNote* error);

// The file's first lines.
extern const char kRemoteFileHeader[];

// One block as the file holds it: its "#" line, then its fields, each line
// ending in "\n".  Parsing it back (after the header) gives the signal.
std::string FormatRemoteSignal(const RemoteSignal& signal);

// A whole file: the header and every block.
std::string FormatRemoteFile(const std::vector<RemoteSignal>& signals);
