/*
 * Reads a terminal's settings into a zero-filled termios, compares two readings byte for byte,
 * checks that line input and echo are both off, and spells out which fields differ.
 */
#include "terminal_settings.h"

#include <cstring>
#include <sstream>

termios TerminalSettings(int fd)
{
    termios settings;
    // Zeroing first makes padding, and any field tcgetattr leaves unset, equal in both readings,
    // so SameSettings' memcmp sees only real differences; a failed tcgetattr returns all zeros.
    std::memset(&settings, 0, sizeof settings);
    tcgetattr(fd, &settings);
    return settings;
}

bool SameSettings(const termios& first, const termios& second)
{
    return std::memcmp(&first, &second, sizeof first) == 0;
}

bool InKeyMode(const termios& settings)
{
    // True only when ICANON and ECHO are both clear; either one set gives false.
    return (settings.c_lflag & (ICANON | ECHO)) == 0;
}

std::string DescribeTermiosDifferences(const termios& expected, const termios& actual)
{
    std::ostringstream differences;
    auto compare = [&](const char* name, unsigned long want, unsigned long got) {
        if (want != got) {
            differences << name << ": expected 0x" << std::hex << want << ", got 0x" << got
                        << std::dec << "\n";
        }
    };
    compare("c_iflag", expected.c_iflag, actual.c_iflag);
    compare("c_oflag", expected.c_oflag, actual.c_oflag);
    compare("c_cflag", expected.c_cflag, actual.c_cflag);
    compare("c_lflag", expected.c_lflag, actual.c_lflag);
    compare("c_line", expected.c_line, actual.c_line);
    for (size_t index = 0; index < NCCS; ++index) {
        const std::string name = "c_cc[" + std::to_string(index) + "]";
        compare(name.c_str(), expected.c_cc[index], actual.c_cc[index]);
    }
    compare("input speed", cfgetispeed(&expected), cfgetispeed(&actual));
    compare("output speed", cfgetospeed(&expected), cfgetospeed(&actual));
    return differences.str();
}
