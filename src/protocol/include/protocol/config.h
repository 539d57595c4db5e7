// The configuration record, its period table and the four-byte file.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>

// COM2 without a file: set-ups made for the original, and ZELTRIK_COM2 in the
// manual's examples, count on it.
inline constexpr std::int16_t kDefaultPortIndex = 1;
inline constexpr std::int16_t kDefaultPeriodIndex = 1;

// Word 0: port index (0..3 = COM1..COM4); word 1: update-period index; a
// run starts with the defaults. The file holds them as the original wrote
// them, two little-endian 16-bit words in four bytes, so that the files it
// left behind keep their choice.
struct ConfigRecord {
    std::int16_t words[2] = {kDefaultPortIndex, kDefaultPeriodIndex};
    std::int16_t& operator[](std::size_t i) { return words[i]; }
    std::int16_t operator[](std::size_t i) const { return words[i]; }
};
// The period index in force once a file was read or Setup confirmed, whatever
// the file held; Setup writes it, as the original's files hold it.
inline constexpr std::int16_t kStoredPeriodIndex = 3;
inline constexpr const char* kConfigFileName = "ZELTRIK.CFG";
inline constexpr std::size_t kConfigFileSize = 4;

// Milliseconds of one whole poll cycle for a period index (1000 for unknown ones).
int UpdatePeriodMs(int index);
// The poll timer's elapse for a period index: one tenth of the period.
inline int TimerElapseMs(int index) { return UpdatePeriodMs(index) / 10; }

// Reads up to four bytes of path into data, leaving bytes the file lacks as
// they were. The number of bytes read, or -1 when the file cannot be opened.
// Anything but a regular file (a FIFO, a device) counts as none, with one line
// on err: opening or reading it could hold the start-up for good.
int ReadConfigFile(const std::string& path, std::int16_t (&data)[2], std::ostream& err = std::cerr);

// Replaces path with the four bytes of data, whole or not at all, keeping the
// old file's permission bits. False when it could not be written, or when the
// caller may not write the old file; that file then stays as it was. In a
// directory the caller may not write, a file they may write is rewritten in
// place. Temporaries left by earlier writers that no longer run are removed.
bool WriteConfigFile(const std::string& path, const std::int16_t (&data)[2]);
