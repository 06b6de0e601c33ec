// irtick-analyze and remote files: buttons named by --remote and --names,
// the distinct codes written by --export in four formats, and the file
// rewritten in one step (--export -o, --learn).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "remote/remote_codes.h"

enum ExportFormat : int32_t { ExportIr, ExportLircd, ExportPronto, ExportCsv };

// "ir", "lircd", "pronto", "csv": 0 and *format; -1 for another name.
int32_t ParseExportFormat(const char* text, int32_t* format);

struct RemoteButton {
    std::string name;
    IrCode code;
};

// The buttons of a remote file that have a code (parsed blocks, and raw
// ones whose intervals hold a frame or a long message).  The file's warnings go to standard
// error; 0, or -1 with *message naming the file, line and field.
int32_t LoadRemoteButtons(const std::string& path, std::vector<RemoteButton>* buttons,
                          std::string* message);

// The first button whose code is the frame's (the message's, the code's),
// or nullptr.
const RemoteButton* FindButton(const std::vector<RemoteButton>& buttons, const DecodedFrame& frame);
const RemoteButton* FindMessageButton(const std::vector<RemoteButton>& buttons, const LongMessage& message);
const RemoteButton* FindCodeButton(const std::vector<RemoteButton>& buttons, const IrCode& code);

// What --export writes: a frame's code, or a long message (which no
// protocol claims, and which is written as raw durations).
struct ExportItem {
    bool isMessage = false;
    DecodedFrame frame;
    LongMessage message;
};

// The item's block in a remote file, named `name`: a parsed block where
// the file has a form for the frame's protocol, else a raw one (nominal
// marks for a frame, guessed ones for a message, said in its comment).
// false, with a warning in *warnings, for an item without durations.
bool SignalOfItem(const ExportItem& item, const std::string& name, RemoteSignal* signal,
                  std::vector<std::string>* warnings);

// The item's code (false for a frame that has none).
bool CodeOfItem(const ExportItem& item, IrCode* code);

// Keep the frame, or the message, when no item holds its code (the same
// bits in every section, for a message) yet: first appearance order.
void CollectExportFrame(std::vector<ExportItem>* items, const DecodedFrame& frame);
void CollectExportMessage(std::vector<ExportItem>* items, const LongMessage& message);

// The items as a file of `format`; a frame named by the first of `names`
// with its code, else code_1, code_2, ... in order.  An item that the
// format cannot hold is left out with a warning in *warnings.
std::string FormatExport(int32_t format, const std::vector<ExportItem>& items,
                         const std::vector<RemoteButton>& names, std::vector<std::string>* warnings);

// Writes the whole text to a new file beside `path`, then puts it in
// place of `path` in one step: a reader (or an interrupted run) finds the
// old file or the new one, never a part.  0, or -1 with *message.
int32_t WriteFileInPlace(const std::string& path, const std::string& text, std::string* message);
