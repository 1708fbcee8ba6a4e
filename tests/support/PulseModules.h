#pragma once
// Extra capture sources on a PulseAudio server for the input device tests:
// a null sink of its own and a remapped source that hears it, with a
// readable description, so a tone played into the sink is what the source
// gives. Loaded with pactl, unloaded when the object goes (or by Unplug,
// as a device pulled out during capture). Every wait is bounded.
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <csignal>
#include <sys/types.h>

#include "tests/support/PulseTools.h"

namespace tavro_test {

class TestSource {
 public:
  // sinkName: the null sink's name; sourceName: the remapped source's
  // name; description: its readable name (any text without a single quote:
  // it is quoted for the module arguments).
  TestSource(const QString& sinkName, const QString& sourceName, const QString& description,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
      : sink_(sinkName), source_(sourceName), env_(env) {
    sinkModule_ = Load({"module-null-sink", "sink_name=" + sinkName});
    // The module argument is double-quoted (\" and \\ escaped), the property
    // value inside it single-quoted.
    QString quoted = description;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    sourceModule_ = Load({"module-remap-source", "master=" + sinkName + ".monitor", "source_name=" + sourceName,
                          "source_properties=\"device.description='" + quoted + "'\""});
  }
  ~TestSource() {
    Unplug();
    if (!sinkModule_.isEmpty()) Run("pactl", {"unload-module", sinkModule_}, 10000, env_);
  }
  TestSource(const TestSource&) = delete;
  TestSource& operator=(const TestSource&) = delete;

  bool Loaded() const { return !sinkModule_.isEmpty() && !sourceModule_.isEmpty(); }
  QString Sink() const { return sink_; }
  QString Source() const { return source_; }
  // Removes the source (its module), as unplugging a device does.
  bool Unplug() {
    if (sourceModule_.isEmpty()) return true;
    const bool ok = Run("pactl", {"unload-module", sourceModule_}, 10000, env_);
    sourceModule_.clear();
    return ok;
  }

 private:
  QString Load(const QStringList& args) {
    QByteArray out;
    if (!Run("pactl", QStringList{"load-module"} + args, 10000, env_, &out)) return {};
    return QString::fromUtf8(out).trimmed();
  }
  QString sink_, source_;
  QProcessEnvironment env_;
  QString sinkModule_, sourceModule_;
};

// Freezes a private PulseAudio server (SIGSTOP to its own PID, read from
// its runtime folder) until the object goes (SIGCONT). Never the suite's.
class ServerFreeze {
 public:
  explicit ServerFreeze(const PrivatePulse& server) {
    QFile pidFile(server.RuntimeDir() + "/pulse/pid");
    if (pidFile.open(QIODevice::ReadOnly)) pid_ = static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong());
    frozen_ = pid_ > 0 && ::kill(pid_, SIGSTOP) == 0;
  }
  ~ServerFreeze() { Thaw(); }
  ServerFreeze(const ServerFreeze&) = delete;
  ServerFreeze& operator=(const ServerFreeze&) = delete;
  bool Frozen() const { return frozen_; }
  void Thaw() {
    if (frozen_) ::kill(pid_, SIGCONT);
    frozen_ = false;
  }

 private:
  pid_t pid_ = 0;
  bool frozen_ = false;
};

}  // namespace tavro_test
