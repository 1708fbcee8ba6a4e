// The contract of the precise capture (platform/PreciseCapture.h), one table
// of cases run against the real TPulsePreciseCapture on the suite's PulseAudio
// server and against ScriptedPreciseCapture, which the listening windows'
// tests use in its place: blocks at the rate the source's format calls for,
// nothing after Stop, a restart that drops the old stream, a missing source
// lost with a reason, and a failed start that reports nothing later. The
// real capture on a frozen or killed server is in the Tuner window's tests
// (tests/tuner, tests/e2e), through the shared capture.
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <memory>

#include "platform/PulsePreciseCapture.h"
#include "platform/PulseSources.h"
#include "tests/support/ScriptedPreciseCapture.h"

namespace {

constexpr int kBlockWaitMs = 5000;  // a first block of the suite's server, on a loaded machine

// One capture under test, and what it hears.
struct Subject {
  std::unique_ptr<IPreciseCapture> capture;
  ScriptedPreciseCapture* scripted = nullptr;
  TSourceFormat own;  // the format of the server's default source
  int blocks = 0;
  int lastRate = 0;
  std::size_t lastSize = 0;
  int losses = 0;
  QString lostWhy;

  IPreciseCapture::TBlockSink Blocks() {
    return [this](std::span<const float> samples, int rate) {
      ++blocks;
      lastRate = rate;
      lastSize = samples.size();
    };
  }
  IPreciseCapture::TLostSink Lost() {
    return [this](const QString& why) {
      ++losses;
      lostWhy = why;
    };
  }
  bool Start(const QString& source, const TSourceFormat& format) {
    return capture->Start(source, format, Blocks(), Lost());
  }
  // Input arrives: the real capture hears the server by itself; the
  // scripted one is fed 40 ms of silence.
  void Feed() {
    if (scripted) scripted->Deliver(std::vector<float>(static_cast<std::size_t>(48000 * kPreciseFragmentSeconds)));
  }
  // Spins the event loop, feeding, until done() or timeoutMs.
  bool SpinUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > timeoutMs) return false;
      Feed();
      QTest::qWait(20);
    }
    return true;
  }
};

std::unique_ptr<Subject> Make(const QString& name) {
  auto s = std::make_unique<Subject>();
  if (name == "TPulsePreciseCapture") {
    s->capture = std::make_unique<TPulsePreciseCapture>();
    if (const auto sources = tavro_pulse::QuerySources(3000))
      if (const tavro_pulse::TSource* d = tavro_pulse::FindSource(*sources, ""))
        s->own = {d->Rate, d->Channels, QString::fromStdString(d->Format)};
  } else {
    auto scripted = std::make_unique<ScriptedPreciseCapture>();
    s->scripted = scripted.get();
    s->capture = std::move(scripted);
    s->own = {44100, 2, QStringLiteral("S16LE")};
  }
  return s;
}

void AddSubjects() {
  QTest::addColumn<QString>("subject");
  QTest::newRow("TPulsePreciseCapture") << "TPulsePreciseCapture";
  QTest::newRow("ScriptedPreciseCapture") << "ScriptedPreciseCapture";
}

}  // namespace

class PreciseCaptureContractTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty(), "run through CTest: it starts the suite's PulseAudio server");
  }

  void start_deliversBlocks_atTheRateTheFormatCallsFor_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("ownKnown");
    for (const char* subject : {"TPulsePreciseCapture", "ScriptedPreciseCapture"}) {
      QTest::newRow(qPrintable(QString(subject) + ": the source's own format")) << QString(subject) << true;
      QTest::newRow(qPrintable(QString(subject) + ": format unknown")) << QString(subject) << false;
    }
  }
  void start_deliversBlocks_atTheRateTheFormatCallsFor() {
    QFETCH(QString, subject);
    QFETCH(bool, ownKnown);
    auto s = Make(subject);
    QVERIFY2(s->own.Rate > 0, "the server did not tell its default source's format");
    const TSourceFormat format = ownKnown ? s->own : TSourceFormat{};
    QVERIFY2(s->Start("", format), qPrintable(s->capture->LastError()));
    QVERIFY(s->capture->IsRunning());
    QVERIFY2(s->SpinUntil([&] { return s->blocks >= 3; }, kBlockWaitMs), "no blocks came");
    QCOMPARE(s->lastRate, ownKnown ? PreciseRateFor(s->own) : kFallbackPreciseRate);
    QVERIFY(s->lastSize > 0);
    QCOMPARE(s->losses, 0);
    s->capture->Stop();
  }

  void stop_endsTheStream_noBlockAfterItReturns_data() { AddSubjects(); }
  void stop_endsTheStream_noBlockAfterItReturns() {
    QFETCH(QString, subject);
    auto s = Make(subject);
    QVERIFY(s->Start("", s->own));
    QVERIFY(s->SpinUntil([&] { return s->blocks >= 1; }, kBlockWaitMs));
    if (s->scripted) s->Feed();  // one more block queued when Stop comes
    s->capture->Stop();
    QVERIFY(!s->capture->IsRunning());
    const int before = s->blocks;
    s->SpinUntil([] { return false; }, 400);
    QCOMPARE(s->blocks, before);
    QCOMPARE(s->losses, 0);
  }

  void startAgain_dropsTheOldStream_data() { AddSubjects(); }
  void startAgain_dropsTheOldStream() {
    QFETCH(QString, subject);
    auto s = Make(subject);
    QVERIFY(s->Start("", s->own));
    QVERIFY(s->SpinUntil([&] { return s->blocks >= 1; }, kBlockWaitMs));
    if (s->scripted) s->Feed();
    // The second stream asks for the fallback rate: a block of the first
    // would come at the source's own.
    QVERIFY(s->Start("", TSourceFormat{}));
    s->blocks = 0;
    QVERIFY(s->SpinUntil([&] { return s->blocks >= 3; }, kBlockWaitMs));
    QCOMPARE(s->lastRate, kFallbackPreciseRate);
    QCOMPARE(s->losses, 0);
    s->capture->Stop();
  }

  void missingSource_isLost_withTheServersReason_data() { AddSubjects(); }
  void missingSource_isLost_withTheServersReason() {
    QFETCH(QString, subject);
    auto s = Make(subject);
    // A capture may find the source missing when it opens it (the start
    // fails) or once it streams (it is lost at once): either says why.
    const bool started = s->Start("tavro_no_such_source", s->own);
    if (started) QVERIFY2(s->SpinUntil([&] { return s->losses > 0; }, kBlockWaitMs), "the missing source was not lost");
    QVERIFY(!s->capture->IsRunning());
    QVERIFY(!s->capture->LastError().isEmpty());
    QCOMPARE(s->losses, started ? 1 : 0);
    if (started) QCOMPARE(s->lostWhy, s->capture->LastError());
    QCOMPARE(s->blocks, 0);
  }

  void failedStart_saysWhy_andNothingFollows_data() { AddSubjects(); }
  void failedStart_saysWhy_andNothingFollows() {
    QFETCH(QString, subject);
    auto s = Make(subject);
    const QByteArray saved = qgetenv("PULSE_SERVER");
    if (s->scripted) s->scripted->failNextStart = QStringLiteral("cannot open the sound server's source");
    else qputenv("PULSE_SERVER", "unix:/nonexistent/tavro/pulse/native");
    const bool started = s->Start("", s->own);
    if (saved.isNull()) qunsetenv("PULSE_SERVER");
    else qputenv("PULSE_SERVER", saved);
    QVERIFY(!started);
    QVERIFY(!s->capture->IsRunning());
    QVERIFY(!s->capture->LastError().isEmpty());
    s->SpinUntil([] { return false; }, 300);
    QCOMPARE(s->blocks, 0);
    QCOMPARE(s->losses, 0);
  }
};

QTEST_GUILESS_MAIN(PreciseCaptureContractTest)
#include "PreciseCaptureContractTest.moc"
