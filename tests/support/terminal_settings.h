// Reading and comparing a terminal's settings in tests.
#pragma once

#include <termios.h>

#include <string>

// The terminal's settings, zero-filled first so that two readings compare
// byte for byte.
termios TerminalSettings(int fd);
bool SameSettings(const termios& first, const termios& second);

// A run's key settings are on: no line input, no echo.
bool InKeyMode(const termios& settings);

// Compares two terminal settings field by field, c_cc and speeds
// included; returns a description of every difference, empty if none.
std::string DescribeTermiosDifferences(const termios& expected, const termios& actual);
