/*
 * Turns the decoded count and error into an exit status, finishing the report before reporting a
 * decode error, so rows already written are still flushed.
 */
#include "scan/ScanEnd.h"

#include <cstdio>

namespace tavro {

int EndOfScan(std::int64_t decoded, const std::string& error, const std::string& audioName, TReportWriter& report) {
  if (decoded == 0 && error.empty()) {
    std::fprintf(stderr, "tavro-scan: no audio decoded from %s\n", audioName.c_str());
    return 1;
  }
  if (!report.Finish()) return 1;
  if (!error.empty()) {
    std::fprintf(stderr, "tavro-scan: cannot decode %s: %s\n", audioName.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace tavro
