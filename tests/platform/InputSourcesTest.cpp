// The real input device list (TGstInputSources) on real PulseAudio servers:
// the suite's (XDG_RUNTIME_DIR from CTest), where the test adds and removes
// sources of its own, and a private one that the test freezes (SIGSTOP) to
// show that no question to a frozen server waits beyond its bound. Every
// wait is bounded.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "platform/GstInputSources.h"
#include "tests/support/PulseModules.h"
#include "tests/support/PulseTools.h"

namespace {

const TInputSource* Find(const QList<TInputSource>& sources, const QString& name) {
  for (const auto& s : sources)
    if (s.Name == name) return &s;
  return nullptr;
}

template <typename Done>
bool WaitUntil(Done done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) QTest::qWait(10);
  return done();
}

}  // namespace

class InputSourcesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty(), "run through CTest: it starts the suite's PulseAudio server");
  }

  // The suite's server has the source tavro_mic and the sink's monitor.
  void query_listsInputsFirst_andMarksMonitors() {
    TGstInputSources list;
    const auto sources = list.Query(3000);
    QVERIFY2(sources, "the suite's server did not answer");
    const TInputSource* mic = Find(*sources, "tavro_mic");
    const TInputSource* monitor = Find(*sources, "tavro_sink.monitor");
    QVERIFY(mic && monitor);
    QVERIFY(!mic->Monitor);
    QVERIFY(monitor->Monitor);
    QCOMPARE(monitor->Description, QString("Monitor of Null Output"));
    QVERIFY(std::is_sorted(sources->begin(), sources->end(),
                           [](const TInputSource& a, const TInputSource& b) { return !a.Monitor && b.Monitor; }));
  }

  void query_fails_whenNoServer() {
    qputenv("PULSE_SERVER", "unix:/nonexistent/tavro/native");
    TGstInputSources list;
    const auto sources = list.Query(3000);
    qunsetenv("PULSE_SERVER");
    QVERIFY(!sources);
  }

  // The live list from the device monitor follows a source plugged in and
  // removed, with the server's names (pulsesrc's `device`) and readable
  // names; two sinks' monitors share a readable name but not a name.
  void watching_followsHotPlug() {
    TGstInputSources list;
    QSignalSpy changed(&list, &IInputSources::SourcesChanged);
    list.StartWatching();
    QVERIFY2(WaitUntil([&] { return Find(list.Sources(), "tavro_mic") != nullptr; }, 5000),
             "the device monitor did not list the suite's source");
    {
      tavro_test::TestSource plugged("tavro_hot_sink", "tavro_hot", "Tavro Hot-Plug Test");
      QVERIFY(plugged.Loaded());
      QVERIFY2(WaitUntil([&] { return Find(list.Sources(), "tavro_hot") != nullptr; }, 5000),
               "a plugged-in source did not appear");
      QCOMPARE(Find(list.Sources(), "tavro_hot")->Description, QString("Tavro Hot-Plug Test"));
      QVERIFY(!Find(list.Sources(), "tavro_hot")->Monitor);
      const TInputSource* monitor = Find(list.Sources(), "tavro_hot_sink.monitor");
      QVERIFY(monitor && monitor->Monitor);
      QCOMPARE(monitor->Description, Find(list.Sources(), "tavro_sink.monitor")->Description);
      QVERIFY(list.Sources().back().Monitor);
    }
    QVERIFY2(WaitUntil([&] { return Find(list.Sources(), "tavro_hot") == nullptr; }, 5000),
             "a removed source stayed listed");
    QVERIFY(changed.count() >= 3);
    list.StopWatching();
    QVERIFY(list.Sources().isEmpty());
  }

  // A frozen server: the query gives up at its bound, watching returns at
  // once with an empty list, and both recover when the server does.
  void frozenServer_boundsTheQuery_andWatchingReturnsAtOnce() {
    tavro_test::PrivatePulse pulse;
    QVERIFY2(pulse.Start(), "the private PulseAudio server did not start");
    pulse.Select();
    TGstInputSources list;
    QVERIFY(list.Query(3000));
    {
      tavro_test::ServerFreeze freeze(pulse);
      QVERIFY2(freeze.Frozen(), "could not stop the private server");
      QElapsedTimer t;
      t.start();
      QVERIFY(!list.Query(500));
      QVERIFY2(t.elapsed() < 1500, qPrintable(QString("the query took %1 ms").arg(t.elapsed())));
      t.restart();
      list.StartWatching();
      QVERIFY2(t.elapsed() < 500, qPrintable(QString("StartWatching took %1 ms").arg(t.elapsed())));
      QTest::qWait(200);
      QVERIFY(list.Sources().isEmpty());
      list.StopWatching();  // abandons the start still waiting on the server
    }
    QVERIFY(list.Query(3000));
    list.StartWatching();
    QVERIFY(WaitUntil([&] { return Find(list.Sources(), "tavro_mic") != nullptr; }, 5000));
    list.StopWatching();
    pulse.Deselect();
  }
};

QTEST_GUILESS_MAIN(InputSourcesTest)
#include "InputSourcesTest.moc"
