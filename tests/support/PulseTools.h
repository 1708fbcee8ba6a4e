#pragma once
// Sound tools for the capture tests: generated tones (sox), playing them into
// a PulseAudio sink (paplay), and a private PulseAudio server of the test's
// own (tests/fixtures/pulse.sh with another runtime folder) that a test may
// kill without touching the suite's server. Every wait is bounded.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace tavro_test {

// Set by CTest for every test (tests/CMakeLists.txt).
inline QString SourceDir() { return qEnvironmentVariable("TAVRO_SOURCE_DIR"); }
inline QString BinaryDir() { return qEnvironmentVariable("TAVRO_BINARY_DIR"); }

// Runs program with args (environment env, or the process's own), waits at
// most timeoutMs; true when it ran and exited with status 0.
inline bool Run(const QString& program, const QStringList& args, int timeoutMs = 30000,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                QByteArray* output = nullptr) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted(timeoutMs)) return false;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(5000);
    return false;
  }
  if (output) *output = p.readAll();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A mono sine tone of frequency Hz, seconds long, amplitude in dB full scale,
// written by sox as file (the type follows the name: .wav, .flac, .ogg).
inline bool MakeTone(const QString& file, double frequency, double seconds, double gainDb = -6.0,
                     int rate = 44100) {
  return Run("sox", {"-n", "-r", QString::number(rate), "-c", "1", "-b", "16", file, "synth",
                     QString::number(seconds), "sine", QString::number(frequency), "gain",
                     QString::number(gainDb)});
}

// Plays file into sink of the server env points at, in the background.
// The caller stops it (Stop) or lets it end.
class Player {
 public:
  Player() = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  ~Player() { Stop(); }
  bool Play(const QString& file, const QString& sink = "tavro_sink",
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    Stop();
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start("paplay", {"--device=" + sink, file});
    return process_.waitForStarted(10000);
  }
  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
  }

 private:
  QProcess process_;
};

// A PulseAudio server of the test's own, in a private runtime folder, with
// the same sink and source as the suite's (pulse.sh). Clients reach it
// through Env() (XDG_RUNTIME_DIR and PULSE_SERVER), or through the process's
// own environment while Select() is in force.
class PrivatePulse {
 public:
  PrivatePulse() { dir_.setAutoRemove(true); }
  PrivatePulse(const PrivatePulse&) = delete;
  PrivatePulse& operator=(const PrivatePulse&) = delete;
  ~PrivatePulse() {
    Deselect();
    Stop();
  }
  QString RuntimeDir() const { return dir_.path() + "/runtime"; }
  QString ServerAddress() const { return "unix:" + RuntimeDir() + "/pulse/native"; }
  QProcessEnvironment Env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", RuntimeDir());
    env.insert("PULSE_SERVER", ServerAddress());
    return env;
  }
  // Starts the server (pulse.sh start); true when it answers.
  bool Start() {
    return Run("bash", {SourceDir() + "/tests/fixtures/pulse.sh", "start", RuntimeDir()}, 60000);
  }
  // Kills the server at once (SIGKILL), as a crash would.
  bool Kill() {
    QFile pidFile(RuntimeDir() + "/pulse/pid");
    if (!pidFile.open(QIODevice::ReadOnly)) return false;
    const pid_t pid = static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong());
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
    for (int i = 0; i < 100 && Alive(pid); ++i) QThread::msleep(20);
    QFile::remove(pidFile.fileName());
    return true;
  }
  void Stop() {
    if (QFile::exists(RuntimeDir() + "/pulse/pid"))
      Run("bash", {SourceDir() + "/tests/fixtures/pulse.sh", "stop", RuntimeDir()}, 30000);
  }
  // Points this process's PulseAudio clients (GStreamer's pulsesrc reads
  // PULSE_SERVER at every connect) at this server until Deselect.
  void Select() {
    if (!selected_) saved_ = qgetenv("PULSE_SERVER"), hadSaved_ = qEnvironmentVariableIsSet("PULSE_SERVER");
    qputenv("PULSE_SERVER", ServerAddress().toUtf8());
    selected_ = true;
  }
  void Deselect() {
    if (!selected_) return;
    if (hadSaved_) qputenv("PULSE_SERVER", saved_);
    else qunsetenv("PULSE_SERVER");
    selected_ = false;
  }

 private:
  // Running and not yet a zombie (a daemon's parent may never reap it here).
  static bool Alive(pid_t pid) {
    if (::kill(pid, 0) != 0) return false;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() || text[close + 2] != 'Z';
  }
  QTemporaryDir dir_{QDir::tempPath() + "/tavro-pulse-XXXXXX"};
  QByteArray saved_;
  bool hadSaved_ = false;
  bool selected_ = false;
};

}  // namespace tavro_test
