#pragma once
// The chord list "Chordlst.dat": one chord name a line, shown in file order.
// Core: no Qt.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// Splits the bytes of a chord list into its items, in file order, unsorted.
// A line ends at CR LF, at a lone CR or at a lone LF; every line is one item,
// an empty line included; a line end after the last line adds no item; a NUL
// byte ends the list. An item is the line's whole text (8-bit, spaces kept),
// without its line end. Called by ReadChordListFile and by tests.
std::vector<std::string> SplitChordList(std::string_view bytes);

// What reading "Chordlst.dat" gave.
enum class TChordListStatus {
  Ok,          // Items holds the list (possibly empty)
  Missing,     // no file of that name
  Unreadable,  // it exists but cannot be opened or read (a directory, no permission,
               // an I/O error); Items is empty
};

struct TChordList {
  TChordListStatus Status = TChordListStatus::Missing;
  std::vector<std::string> Items;
};

// Reads the chord list from path (the control form passes the bare name
// "Chordlst.dat", found in the current directory) and splits it with
// SplitChordList. Called once at start-up by TMain::LoadChordList.
TChordList ReadChordListFile(const std::filesystem::path& path);

}  // namespace tavro
