/*
 * Gathers report lines and writes them to standard output in large chunks; it keeps the first
 * errno, after which nothing more is written.
 */
#include "scan/ReportWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavro {

void TReportWriter::Add(const std::string& line) {
  text_ += line;
  text_ += '\n';
  if (text_.size() >= 1 << 16) Flush();
}

bool TReportWriter::Flush() {
  // errno is cleared first, so a failure that sets none is recorded as EIO.
  errno = 0;
  if (failed_ == 0 && !text_.empty() && std::fwrite(text_.data(), 1, text_.size(), stdout) != text_.size())
    failed_ = errno != 0 ? errno : EIO;
  text_.clear();
  if (failed_ == 0 && std::fflush(stdout) != 0) failed_ = errno != 0 ? errno : EIO;
  return failed_ == 0;
}

bool TReportWriter::Finish() {
  if (Flush()) return true;
  std::fprintf(stderr, "tavro-scan: cannot write the report: %s\n", std::strerror(failed_));
  return false;
}

}  // namespace tavro
