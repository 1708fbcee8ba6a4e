#pragma once
// tavro-scan's note table: reading the file once, bounded in size and in
// waiting, and the warnings about its shape. Called by scan/ScanMain.cpp.
#include <optional>
#include <string>

namespace tavro {

// The whole table at path: at most kMaxNoteTableBytes (1 MiB), else
// nothing with why "larger than 1 MiB"; a FIFO or device is waited on at
// most waitMs for each read ("nothing arrived within N s"). Nothing, with
// errno's text in why, when it cannot be read at all.
std::optional<std::string> ReadNoteTableFile(const std::string& path, int waitMs, std::string& why);

// Warns on standard error, one line each, when the table whose text is
// bytes holds no rows or has a key that is not below the key before it.
// Control bytes in path are shown as \xHH.
void WarnAboutNoteTable(const std::string& path, const std::string& bytes);

}  // namespace tavro
