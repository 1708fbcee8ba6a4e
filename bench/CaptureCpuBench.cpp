// The running program's CPU share while sampling: the real control form on
// the real wave input (TPulseWaveInput) with both side windows open (the input
// waveform fed and shown, the fretboard marked), hearing a 440 Hz tone played
// into a private PulseAudio server of its own, measured for a while; beside
// its peer in the same run: the same program with both windows open and
// capture off. Reports the program's and the sound server's CPU time as a
// share of one core.
//
//   bench_capture_cpu [--seconds=N]   (default 10; --benchmark_* are ignored)
//
// Offscreen unless QT_QPA_PLATFORM says otherwise (e.g. xcb under xvfb-run).
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/MainUnit.h"
#include "chords/FretUnit.h"
#include "platform/PulseWaveInput.h"
#include "sampler/AudUnit.h"
#include "tests/support/PulseTools.h"
#include "tests/support/FormsOnDevice.h"

namespace {

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// utime + stime of another process, from /proc/PID/stat; -1 when unknown.
double OtherCpuSeconds(qint64 pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return -1.0;
  const QByteArray text = stat.readAll();
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1.0;
  return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// This process's peak resident memory (VmHWM), in MiB; -1 when unknown.
double PeakRssMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1.0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1.0;
}

qint64 ServerPid(const tavro_test::PrivatePulse& pulse) {
  QFile pidFile(pulse.RuntimeDir() + "/pulse/pid");
  return pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toLongLong() : -1;
}

class DataCounter : public QObject {
 public:
  int data = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == TWaveEvent::EventType() && static_cast<TWaveEvent*>(e)->kind() == TWaveEvent::Data) ++data;
    return false;
  }
};

struct Share {
  double program = 0;  // CPU seconds per second, as a percentage of one core
  double server = 0;
  int buffers = 0;
};

Share Measure(double seconds, qint64 serverPid, const DataCounter& counter) {
  const double p0 = ProcessCpuSeconds();
  const double s0 = OtherCpuSeconds(serverPid);
  const int d0 = counter.data;
  QElapsedTimer wall;
  wall.start();
  // One event loop for the whole span: the program's own wake-ups are all
  // that run (a polling wait would add its own every few milliseconds).
  QEventLoop loop;
  QTimer::singleShot(qint64(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
  const double elapsed = double(wall.nsecsElapsed()) / 1e9;
  Share share;
  share.program = 100.0 * (ProcessCpuSeconds() - p0) / elapsed;
  share.server = 100.0 * (OtherCpuSeconds(serverPid) - s0) / elapsed;
  share.buffers = counter.data - d0;
  return share;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10.0;
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]).startsWith("--seconds=")) seconds = QByteArray(argv[i]).mid(10).toDouble();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TAVRO_SOURCE_DIR", TAVRO_BENCH_SOURCE_DIR);
  QApplication app(argc, argv);
  if (!QDir::setCurrent(QStringLiteral(TAVRO_BENCH_DATA_DIR))) {
    std::fprintf(stderr, "bench_capture_cpu: no staged data in %s\n", TAVRO_BENCH_DATA_DIR);
    return 1;
  }

  // The server as a desktop runs it: audio to and from clients in shared memory.
  qputenv("TAVRO_PULSE_SHM", "yes");
  tavro_test::PrivatePulse pulse;
  if (!pulse.Start()) {
    std::fprintf(stderr, "bench_capture_cpu: could not start a PulseAudio server\n");
    return 1;
  }
  pulse.Select();
  QTemporaryDir dir;
  const QString tone = dir.path() + "/a440.wav";
  tavro_test::Player player;
  if (!tavro_test::MakeTone(tone, 440.0, 2 * seconds + 30.0) || !player.Play(tone, "tavro_sink", pulse.Env())) {
    std::fprintf(stderr, "bench_capture_cpu: could not make or play the tone (sox, paplay)\n");
    return 1;
  }

  TPulseWaveInput device;
  auto forms = std::make_unique<tavro_test::FormsOnDevice>(device);
  TMain* const form = forms->form.get();
  DataCounter counter;
  form->installEventFilter(&counter);
  form->show();
  form->ShowInput1Click();
  form->Fretboard1Click();
  QTest::qWait(500);
  const qint64 server = ServerPid(pulse);

  const Share idle = Measure(seconds, server, counter);
  form->SampleClick();
  QTest::qWait(1000);  // settle: first buffers, first note
  const Share sampling = Measure(seconds, server, counter);
  const QString note = form->NoteBox->text();
  form->SampleClick();
  QTest::qWait(300);

  std::printf("bench_capture_cpu (%s, %.0f s each)\n", qgetenv("QT_QPA_PLATFORM").constData(), seconds);
  std::printf("  %-34s program %6.2f %% of a core, sound server %6.2f %%\n", "peer: both windows open, idle", idle.program,
              idle.server);
  std::printf("  %-34s program %6.2f %% of a core, sound server %6.2f %%, %.2f buffers/s, note box \"%s\"\n",
              "sampling, both windows open", sampling.program, sampling.server, sampling.buffers / seconds,
              qPrintable(note));
  std::printf("  sampling costs %.2f %% of a core over the idle program\n", sampling.program - idle.program);
  const double total = sampling.program + sampling.server;
  const double peak = PeakRssMiB();
  std::printf("  sampling: program + server %.2f %% of a core (goal: at most 1.0), peak RSS %.1f MiB (goal: under 50)\n",
              total, peak);
  const bool messageShown = !forms->dialogs.shown.empty();
  const QString message = messageShown ? forms->dialogs.shown[0].text : QString();
  forms.reset();
  player.Stop();
  pulse.Deselect();
  if (messageShown) {
    std::fprintf(stderr, "bench_capture_cpu: a message was shown: %s\n", qPrintable(message));
    return 1;
  }
  return 0;
}
