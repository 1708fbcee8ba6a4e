// The one precise capture that the listening windows share
// (platform/SharedCapture.h), on the scripted capture and a scripted list
// of the server's sources: one stream for every listener, the same blocks
// to each, a late listener brought up to date, the last one closing it, the
// source's own format asked for, the chosen source followed with its one
// warning, and a lost or silent stream reset, told and started again. The
// real capture under it, on real servers, frozen and killed ones included,
// is in the Tuner window's tests.
#include <QTemporaryDir>
#include <QTest>

#include "platform/InputChoice.h"
#include "platform/SharedCapture.h"
#include "tests/support/Recorders.h"
#include "tests/support/ScriptedPreciseCapture.h"

namespace {

// The server's sources as the test sets them; nullopt: it does not answer.
class FixedSources : public IInputSources {
 public:
  std::optional<QList<TInputSource>> answer;
  std::optional<QList<TInputSource>> Query(int) override { return answer; }
  void StartWatching() override {}
  void StopWatching() override {}
  QList<TInputSource> Sources() const override { return answer.value_or(QList<TInputSource>{}); }
};

// What one listener was told, in order.
class Listener : public ICaptureListener {
 public:
  QStringList events;
  int blocks = 0;
  int lastRate = 0;
  void CaptureReset(int rate) override { events << QStringLiteral("reset %1").arg(rate); }
  void CaptureBlock(std::span<const float>, int rate) override {
    ++blocks;
    lastRate = rate;
  }
  void CaptureStatus(const QString& line) override { events << (line.isEmpty() ? QStringLiteral("clear") : line); }
};

TInputSource Source(const QString& name, bool isDefault, int rate) {
  return {name, name, false, isDefault, rate, 2, QStringLiteral("S16LE")};
}

const QString kNoAnswer = QStringLiteral("No input: the sound server does not answer");

}  // namespace

class SharedCaptureTest : public QObject {
  Q_OBJECT
  QTemporaryDir config_;
  FixedSources sources_;

  // Feeds blocks until listener has count of them (bounded).
  static bool FeedUntil(ScriptedPreciseCapture& device, const Listener& l, int count) {
    for (int i = 0; i < 200 && l.blocks < count; ++i) {
      device.Deliver(std::vector<float>(1920, 0.0f));
      QTest::qWait(10);
    }
    return l.blocks >= count;
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());  // before the first QSettings
  }
  void init() { sources_.answer = QList<TInputSource>{Source("tavro_mic", true, 44100), Source("usb_mic", false, 32000)}; }

  void listeners_shareOneStream_atTheSourcesOwnRate_andTheLastOneClosesIt() {
    ScriptedPreciseCapture device;
    TSharedCapture shared(&device);
    shared.SetInput(&sources_, nullptr, nullptr);
    Listener a, b;
    shared.Join(&a);
    QTRY_VERIFY_WITH_TIMEOUT(shared.Capturing(), 2000);
    QVERIFY(FeedUntil(device, a, 1));
    shared.Join(&b);
    QCOMPARE(b.events, QStringList({"reset 44100", "clear"}));
    QVERIFY(FeedUntil(device, b, 2));
    QCOMPARE(a.blocks, b.blocks + 1);
    QCOMPARE(a.lastRate, 44100);
    QCOMPARE(int(device.starts.size()), 1);
    QCOMPARE(device.starts[0].second.Rate, 44100);
    shared.Leave(&a);
    QVERIFY(shared.Capturing());
    shared.Leave(&b);
    QVERIFY(!shared.Capturing());
    QCOMPARE(shared.Listeners(), 0);
  }

  void chosenSource_isFollowed_andItsLossFallsBackWithOneWarning() {
    ScriptedPreciseCapture device;
    device.sources << "usb_mic";
    TSharedCapture shared(&device);
    TInputChoice choice;
    RecordingDialogs dialogs;
    choice.SetSourceName("usb_mic");
    shared.SetInput(&sources_, &choice, &dialogs);
    Listener a;
    shared.Join(&a);
    QTRY_COMPARE_WITH_TIMEOUT(shared.Source(), QString("usb_mic"), 2000);
    QVERIFY(FeedUntil(device, a, 1));
    QCOMPARE(a.lastRate, 32000);
    // The source goes: the next check moves the stream to the default.
    sources_.answer = QList<TInputSource>{Source("tavro_mic", true, 44100)};
    QTRY_VERIFY_WITH_TIMEOUT(shared.Capturing() && shared.Source().isEmpty(), TSharedCapture::kRetryMs + 2000);
    QCOMPARE(int(dialogs.shown.size()), 1);
    QCOMPARE(dialogs.shown[0].text, TInputChoice::GoneText());
    // A new choice restarts the stream at once.
    sources_.answer = QList<TInputSource>{Source("tavro_mic", true, 44100), Source("usb_mic", false, 32000)};
    choice.SetSourceName("tavro_mic");
    QTRY_COMPARE_WITH_TIMEOUT(shared.Source(), QString("tavro_mic"), 2000);
    QCOMPARE(int(dialogs.shown.size()), 1);
    shared.Leave(&a);
    choice.SetSourceName("");
  }

  void lostStream_resetsAndTellsEveryListener_thenStartsAgain() {
    ScriptedPreciseCapture device;
    TSharedCapture shared(&device);
    shared.SetInput(&sources_, nullptr, nullptr);
    Listener a, b;
    shared.Join(&a);
    shared.Join(&b);
    QTRY_VERIFY_WITH_TIMEOUT(shared.Capturing(), 2000);
    QVERIFY(FeedUntil(device, a, 1));
    a.events.clear();
    b.events.clear();
    device.Lose("Connection terminated");
    QTRY_VERIFY_WITH_TIMEOUT(!shared.Capturing(), 2000);
    for (Listener* l : {&a, &b}) QCOMPARE(l->events, QStringList({"reset 44100", "No input: Connection terminated"}));
    QTRY_VERIFY_WITH_TIMEOUT(shared.Capturing(), TSharedCapture::kRetryMs + 2000);
    QVERIFY(FeedUntil(device, a, 2));
    QCOMPARE(a.events.last(), QString("clear"));
    shared.Leave(&a);
    shared.Leave(&b);
  }

  void silentStream_or_silentServer_isToldAndRetried() {
    ScriptedPreciseCapture device;
    TSharedCapture shared(&device);
    shared.SetInput(&sources_, nullptr, nullptr);
    Listener a;
    shared.Join(&a);
    QTRY_VERIFY_WITH_TIMEOUT(shared.Capturing(), 2000);
    QVERIFY(FeedUntil(device, a, 1));
    // No block for kSilenceMs: told, and the capture started again.
    QTRY_VERIFY_WITH_TIMEOUT(a.events.contains(kNoAnswer), TSharedCapture::kFirstBlockMs + 2000);
    QTRY_VERIFY_WITH_TIMEOUT(device.starts.size() >= 2, 2000);
    // A server that does not answer the question before a start.
    shared.Leave(&a);
    sources_.answer.reset();
    Listener c;
    shared.Join(&c);
    QTRY_VERIFY_WITH_TIMEOUT(c.events.contains(kNoAnswer), 2000);
    QVERIFY(!shared.Capturing());
    shared.Leave(&c);
  }
};

QTEST_GUILESS_MAIN(SharedCaptureTest)
#include "SharedCaptureTest.moc"
