#pragma once
// tavro-scan --chords: a decoded file through the chord recogniser
// (TChordRecogniser) at the file's own rate (resampled into 8 to 96 kHz as
// for --pitch), one report line per chord change (TChordLines), with the
// progress line on a terminal. Called by scan/ScanMain.cpp.
#include <string>
#include <vector>

#include "chords/ChordLibrary.h"
#include "scan/AudioDecoder.h"
#include "scan/ReportWriter.h"

namespace tavro {

// The chord list and chord file tavro-scan reads from the current
// directory, as the program does.
inline constexpr const char* kChordListName = "Chordlst.dat";
inline constexpr const char* kChordFileName = "Chord.dat";

// Runs the scan of decoder's audio with chords (ReadChordLibrary) into
// report; audioName names the file in messages on standard error. Returns
// the exit status: 0 done (also when the file is shorter than one frame: no
// lines, and standard error says so), 1 when no audio was decoded,
// decoding failed or the report could not be written (after a message).
int RunChordScan(TAudioDecoder& decoder, std::vector<TChordTemplate> chords, const std::string& audioName,
                 TReportWriter& report);

}  // namespace tavro
