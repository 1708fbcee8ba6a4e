#pragma once
// Running the built tavro-scan (TAVRO_SCAN) as a user does, bounded, for
// the program's tests.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "tests/support/PulseTools.h"

namespace tavro_test {

struct ScanResult {
  int exitCode = -1;  // -2: it did not exit normally
  QByteArray rawOut;
  QString out;
  QString err;
};

// How to run it beyond the arguments.
struct ScanSetup {
  QString workDir;        // default: the staged data folder <build>/share/tavro
  QString program;        // default: TAVRO_SCAN
  QString stdinFile;      // standard input from this file
  QByteArray stdinBytes;  // else these bytes through a pipe, then its end
  QString stdoutFile;     // standard output to this file (e.g. /dev/full)
  int timeoutMs = 60000;
};

inline ScanResult Scan(const QStringList& args, const ScanSetup& setup = {}) {
  QProcess p;
  p.setWorkingDirectory(setup.workDir.isEmpty() ? BinaryDir() + "/share/tavro" : setup.workDir);
  if (!setup.stdinFile.isEmpty()) p.setStandardInputFile(setup.stdinFile);
  if (!setup.stdoutFile.isEmpty()) p.setStandardOutputFile(setup.stdoutFile);
  p.start(setup.program.isEmpty() ? qEnvironmentVariable("TAVRO_SCAN") : setup.program, args);
  ScanResult r;
  if (!p.waitForStarted(10000)) {
    r.err = "tavro-scan did not start";
    return r;
  }
  if (setup.stdinFile.isEmpty()) {
    if (!setup.stdinBytes.isEmpty()) p.write(setup.stdinBytes);
    p.closeWriteChannel();
  }
  if (!p.waitForFinished(setup.timeoutMs)) {
    p.kill();
    p.waitForFinished(5000);
    r.err = QString("tavro-scan did not finish within %1 s").arg(setup.timeoutMs / 1000);
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.rawOut = p.readAllStandardOutput();
  r.out = QString::fromUtf8(r.rawOut);
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

inline QStringList Lines(const QString& text) { return text.split('\n', Qt::SkipEmptyParts); }

}  // namespace tavro_test
