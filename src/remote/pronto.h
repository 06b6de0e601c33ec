// Pronto hex, the learned form ("0000 006D 0022 0002 0157 00AC ..."): a
// code of home-automation hubs and learning remotes.  Words of four hex
// digits: 0000, the carrier as a divisor of the Pronto clock, the pairs of
// the sequence sent once, the pairs of the sequence repeated while the
// button is held, then each pair's mark and space in carrier periods.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The durations (mark, space, ..., in microseconds) of the code's once
// sequence, or of its repeat sequence where it has no once sequence; the
// words may be parted by blanks or commas.  0, or -1 with *problem.
int32_t ParseProntoText(const std::string& text, std::vector<uint32_t>* durations,
                        uint32_t* carrier, std::string* problem);

// One sequence sent once: durations (first a mark; an odd count gets
// `trailingSpace` after the last mark) at `carrier` Hz.
std::string FormatPronto(const std::vector<uint32_t>& durations, uint32_t carrier,
                         uint32_t trailingSpace);
