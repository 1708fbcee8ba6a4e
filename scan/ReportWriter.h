#pragma once
// tavro-scan's standard output: report lines gathered into large writes,
// with the first write error kept so that the scan stops there (a full
// disk, a closed pipe). Called by scan/ScanMain.cpp and scan/PitchScan.cpp.
#include <string>

namespace tavro {

class TReportWriter {
 public:
  // Adds line and its line end; writes once 64 KiB are held.
  void Add(const std::string& line);
  // Writes what is held; false once any write has failed.
  bool Flush();
  bool Failed() const { return failed_ != 0; }
  // Flushes and, after a failed write, says so on standard error
  // ("tavro-scan: cannot write the report: REASON"); false then.
  bool Finish();

 private:
  std::string text_;
  int failed_ = 0;  // errno of the first failed write, 0 while none failed
};

}  // namespace tavro
