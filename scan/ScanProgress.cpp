/*
 * Keeps one progress line on standard error, drawn only when it is a terminal. Update redraws at
 * most once per kStepSeconds of audio, padding over a longer previous line; Finish blanks it and
 * returns the cursor, also from the destructor.
 */
#include "scan/ScanProgress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace tavro {

TScanProgress::TScanProgress(double totalSeconds) : shown_(isatty(STDERR_FILENO) == 1), total_(totalSeconds) {}

void TScanProgress::Update(double seconds) {
  if (!shown_ || seconds < next_) return;
  while (next_ <= seconds) next_ += kStepSeconds;
  char line[96];
  int n = 0;
  if (total_ > 0.0) {
    const double percent = seconds >= total_ ? 100.0 : 100.0 * seconds / total_;
    n = std::snprintf(line, sizeof line, "tavro-scan: %.0f s of %.0f s analysed (%.0f%%)", seconds, total_, percent);
  } else {
    n = std::snprintf(line, sizeof line, "tavro-scan: %.0f s analysed", seconds);
  }
  if (n <= 0) return;
  const auto length = static_cast<std::size_t>(n);
  // Blanks over what is left of a longer line before.
  const std::string pad(width_ > length ? width_ - length : 0, ' ');
  std::fprintf(stderr, "\r%s%s", line, pad.c_str());
  std::fflush(stderr);
  width_ = length;
}

void TScanProgress::Finish() {
  if (width_ == 0) return;
  std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(stderr);
  width_ = 0;
}

}  // namespace tavro
