#include "chords/ChordFile.h"

namespace tavro {

TChordLine ReadChordLine(TTextReader& file, int index) {
  for (int i = 0; i < index && !file.Eof(); ++i) file.ReadLn();

  // Read into a local line and hand it out only when all six numbers are
  // whole and valid, so a caller never sees half a fingering.
  TChordLine line;
  for (std::int32_t& fret : line.Frets) {
    // The reader would give 0 for a number at the end of the file; here the
    // end means the chord has no line.
    if (file.SeekEof()) return {};
    const int numberLine = file.Line();
    const TNumberRead n = file.ReadNumber();
    if (!n.Valid) {
      TChordLine invalid;
      invalid.Status = TChordLineStatus::InvalidNumber;
      invalid.ErrorLine = numberLine;
      invalid.PartialValue = n.Value;
      return invalid;
    }
    fret = n.Value;
    file.ReadChar();  // the separator, whatever it is
  }
  line.Status = TChordLineStatus::Ok;
  return line;
}

void ApplyChordFrets(const TChordLine& line, TNoteEntry& entry) {
  if (line.Status != TChordLineStatus::Ok) return;
  entry.Fret1 = line.Frets[0];
  entry.Fret2 = line.Frets[1];
  entry.Fret3 = line.Frets[2];
  entry.Fret4 = line.Frets[3];
  entry.Fret5 = line.Frets[4];
  entry.Fret6 = line.Frets[5];
}

}  // namespace tavro
