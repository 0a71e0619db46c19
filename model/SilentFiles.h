#pragma once

#include "platform/FileReplace.h"

#include <cstddef>
#include <cstdint>
#include <string>

// File output of the command-line dumps (-r, -t).

// A relative path taken from the current working directory; an absolute one as it is.
std::string AbsoluteOutputPath(std::string path);

// Makes a relative path absolute against the current working directory and creates every missing
// folder of it, outermost first. When a folder cannot be created, prints
// "Create Directory (<folder>) : Failed !" on standard error, names it in `failedFolder` and returns
// false; the path is then left as made absolute.
bool PrepareOutputPath(std::string& path, std::string* failedFolder = nullptr);

// The text dump of an image: every byte as two upper-case hexadecimal digits and a blank, CR LF after
// every sixteenth byte when more bytes follow, nothing after the last one.
std::string FormatTextDump(const uint8_t* data, size_t size);

// Why a write failed, in words for the user ("the disk is full").
std::string WriteErrorText(platform::WriteError error);

// Write the image raw or as a text dump. False without touching any file when the path is empty, the
// data is null or the size is 0, and false when the file cannot be written completely; `why` then
// receives the file and the reason ("/tmp/a.bin: the disk is full").
//
// The file is written by platform::ReplaceFileContent: a failure leaves no partial file and an
// existing file as it was, and a replaced file keeps its owner, group and permissions.
bool WriteBinFile(const std::string& path, size_t size, const uint8_t* data, std::string* why = nullptr);
bool WriteTxtFile(const std::string& path, size_t size, const uint8_t* data, std::string* why = nullptr);

enum class DumpFormat { kBinary, kText };

// Prepares the path and writes the dump in the given format. False when a folder could not be created
// or the file could not be written, with the file (or folder) and the reason in `why`; the caller then
// reports IDS_SAVE_FILE_DATA_FAIL with them.
bool SaveSilentDump(std::string path, DumpFormat format, const uint8_t* data, size_t size,
                    std::string* why = nullptr);
