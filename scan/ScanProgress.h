#pragma once
// tavro-scan's progress line on standard error, shown only when standard
// error is a terminal (never into a pipe or a file): rewritten in place
// after every 10 s of audio analysed, so a file shorter than that shows
// none, and erased when the scan ends. Called by scan/PitchScan.cpp.
#include <cstddef>

namespace tavro {

class TScanProgress {
 public:
  static constexpr double kStepSeconds = 10.0;  // audio between two updates

  // totalSeconds: the file's length in seconds, or < 0 when unknown.
  // Shows nothing when standard error is not a terminal.
  explicit TScanProgress(double totalSeconds);
  ~TScanProgress() { Finish(); }
  TScanProgress(const TScanProgress&) = delete;
  TScanProgress& operator=(const TScanProgress&) = delete;

  // seconds of audio analysed so far (increasing).
  void Update(double seconds);
  // Erases the line, if one was shown (before any message or at the end).
  void Finish();

 private:
  bool shown_;                 // standard error is a terminal
  double total_;
  double next_ = kStepSeconds;  // the next update is due at this much audio
  std::size_t width_ = 0;      // characters of the line on the terminal now
};

}  // namespace tavro
