// The data-notification handler on the scripted device: what
// every buffer does to the chart, the level, the note box, the list, the
// fretboard and the device, and its failure rows.
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>

#include "platform/Chart.h"
#include "platform/Gauge.h"
#include "sampler/AudUnit.h"
#include "tests/support/CaptureFixture.h"
#include "synth/GuitarNotes.h"

using tavro_test::CaptureFixture;

namespace {

// Counts the paintings of a widget (MarkFingering repaints the fretboard).
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

QStringList MemoLines(const TMain& form) { return form.Memo1->toPlainText().split('\n'); }

}  // namespace

class DataHandlerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(tavro_test::EnterDataFolder(), "the staged data folder <build>/share/tavro is missing"); }
  // A test that moved elsewhere and failed still leaves the next one in the data folder.
  void cleanup() { QVERIFY(tavro_test::EnterDataFolder()); }

  void silence_showsLevelZero_blankNote_andLooksNothingUp() {
    CaptureFixture f;
    f.form->Writing = true;
    f.StartAndQueue();
    const QStringList before = MemoLines(*f.form);
    QVERIFY(f.device.Deliver(128));
    f.Notify();
    QCOMPARE(f.form->Level, 0u);
    QCOMPARE(f.form->Gauge1->Progress(), 0);
    QCOMPARE(f.form->Gauge1->ForeColor(), QColor(0, 255, 0));
    QCOMPARE(f.form->NoteBox->text(), QString(" "));
    QCOMPARE(MemoLines(*f.form), before);
    QCOMPARE(f.form->Current, TNoteEntry{});
    QVERIFY(f.device.HasQueued());  // handed back
    QVERIFY(f.dialogs.shown.empty());
  }

  void loudTone_showsTheTablesNote_andLogsWhileWriting() {
    CaptureFixture f;
    f.form->Writing = true;
    f.StartAndQueue();
    const auto tone = tavro::ToneBuffer(440.0, 40.0);  // Level 25, PeakBin 81
    for (int i = 0; i < 5; ++i) {
      QVERIFY(f.device.Deliver(tone));
      f.Notify();
    }
    QCOMPARE(f.form->Level, 25u);
    QCOMPARE(f.form->PeakBin, 81);
    QCOMPARE(f.form->Gauge1->Progress(), 25);
    QCOMPARE(f.form->NoteBox->text(), QString("A4"));  // Notes.dat: 83 A  4 ...
    QCOMPARE(f.form->Current.Key, 83);
    const QStringList lines = MemoLines(*f.form);
    QCOMPARE(lines.size(), 6);  // header and five identical lines
    QCOMPARE(lines[0], QString("Sampled Notes"));
    for (int i = 1; i <= 5; ++i) QCOMPARE(lines[i], QString("A  4 5 99 99 99 99 99"));
    QVERIFY(f.dialogs.shown.empty());
  }

  void quietAfterLoud_blanksTheNote_keepsCurrentAndList() {
    CaptureFixture f;
    f.form->Writing = true;
    f.StartAndQueue();
    QVERIFY(f.device.Deliver(tavro::ToneBuffer(440.0, 40.0)));
    f.Notify();
    const TNoteEntry current = f.form->Current;
    const QStringList lines = MemoLines(*f.form);
    QVERIFY(f.device.Deliver(tavro::ToneBuffer(440.0, 1.0)));  // Level 1: quiet
    f.Notify();
    QCOMPARE(f.form->NoteBox->text(), QString(" "));
    QCOMPARE(f.form->Current, current);
    QCOMPARE(MemoLines(*f.form), lines);
    QCOMPARE(f.form->Level, 1u);
  }

  void fretboard_isMarked_forLoudBuffers_onlyWhileShowFretboard() {
    CaptureFixture f;
    f.fretboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.fretboard.get(), 5000));
    PaintCounter counter;
    f.fretboard->installEventFilter(&counter);
    f.StartAndQueue();
    const auto tone = tavro::ToneBuffer(440.0, 40.0);
    QVERIFY(f.device.Deliver(tone));
    f.Notify();
    QCOMPARE(counter.paints, 0);  // ShowFretboard is off
    f.form->ShowFretboard = true;
    QVERIFY(f.device.Deliver(tone));
    f.Notify();
    QCOMPARE(counter.paints, 1);  // repainted at once with the note's marks
    QVERIFY(f.device.Deliver(128));
    f.Notify();
    QCOMPARE(counter.paints, 1);  // a quiet buffer leaves the last marks
    f.fretboard->removeEventFilter(&counter);
  }

  void chart_isClearedAndStarted_always_butFedAndShown_onlyWhileShowInput() {
    CaptureFixture f;
    f.audioInput->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.audioInput.get(), 5000));
    TChart* chart = f.audioInput->InputGraph;
    PaintCounter counter;
    chart->installEventFilter(&counter);
    f.StartAndQueue();
    const auto tone = tavro::ToneBuffer(440.0, 40.0);
    using Item = tavro::TChartItem;
    QVERIFY(f.device.Deliver(tone));
    f.Notify();
    QCOMPARE(chart->DisplayList(), (std::vector<Item>{{tavro::TChartOp::MoveTo, 0.0, 128.0}}));
    QCOMPARE(counter.paints, 0);  // not shown

    f.form->ShowInput1Click();
    QVERIFY(f.device.Deliver(tone));
    f.Notify();
    const std::vector<Item>& items = chart->DisplayList();
    QCOMPARE(items.size(), size_t(2049));
    QCOMPARE(items[0], (Item{tavro::TChartOp::MoveTo, 0.0, 128.0}));
    for (std::size_t n = 0; n < 2048; ++n)
      QCOMPARE(items[n + 1], (Item{tavro::TChartOp::DrawTo, double(n), double(tone[n])}));
    QVERIFY(counter.paints >= 1);  // shown at once

    // Hidden window: still fed (ShowInput stays set), the list replaced.
    f.audioInput->hide();
    QVERIFY(f.device.Deliver(128));
    f.Notify();
    QCOMPARE(chart->DisplayList().size(), size_t(2049));
    QCOMPARE(chart->DisplayList()[1], (Item{tavro::TChartOp::DrawTo, 0.0, 128.0}));
    chart->removeEventFilter(&counter);
  }

  // The handler's first failure row.
  void handBackFails_whileRecording_showsError_andStops() {
    CaptureFixture f;
    f.StartAndQueue();
    f.device.addBufferResult = kWaveErrInvalHandle;
    QVERIFY(f.device.Deliver(tavro::ToneBuffer(440.0, 40.0)));
    f.Notify();
    QCOMPARE(f.Messages(), QStringList{tavro_test::kAddError});
    QCOMPARE(f.dialogs.shown[0].type, TMsgDlgType::mtError);
    QCOMPARE(f.Caption(), QString("&Sample"));
    QVERIFY(!f.form->Recording);
    QVERIFY(!f.device.IsOpen());
    QCOMPARE(f.form->NoteBox->text(), QString("A4"));  // the buffer was analysed and shown first
    // Once the device works again, Sample starts afresh.
    f.device.addBufferResult = kWaveOk;
    f.StartAndQueue();
    QVERIFY(f.form->Recording);
    QVERIFY(f.device.HasQueued());
    QCOMPARE(f.dialogs.shown.size(), size_t(1));
  }

  // The handler's second failure row: the buffer a stop returns.
  void handBackFails_whileOff_showsNothing_afterOneMoreUpdate() {
    CaptureFixture f;
    f.StartAndQueue();
    f.form->NoteBox->setText("Note");
    f.form->SampleClick();  // stop while queued: Reset returns the buffer
    f.Notify();
    QCOMPARE(f.form->NoteBox->text(), QString(" "));  // one more display update
    QVERIFY(f.dialogs.shown.empty());
    QCOMPARE(f.Caption(), QString("&Sample"));
  }

  // The handler's third failure row: the note table cannot be used. The
  // warning comes once per capture run; the run's later loud buffers look
  // nothing up and blank the note box; every buffer is handed back. The
  // next Sample warns again while the table is still unusable, and reads it
  // once it is back.
  void unusableNoteTable_warnsOncePerRun_thenBlanksTheNote_data() {
    QTest::addColumn<QByteArray>("table");  // Notes.dat's bytes; empty: no Notes.dat
    QTest::addColumn<QString>("warning");
    QTest::newRow("missing") << QByteArray() << "The file notes.dat not found.  Note sampling not available";
    QTest::newRow("faulty row") << QByteArray("83 A  4 x 99 99 99 99 99\r\n")
                                << "The file notes.dat has a faulty row at line 1.  Note sampling not available";
  }
  void unusableNoteTable_warnsOncePerRun_thenBlanksTheNote() {
    QFETCH(QByteArray, table);
    QFETCH(QString, warning);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (!table.isEmpty()) {
      QFile file(folder.filePath("Notes.dat"));
      QVERIFY(file.open(QIODevice::WriteOnly) && file.write(table) == table.size());
    }
    CaptureFixture f;
    f.form->Writing = true;
    f.StartAndQueue();
    QVERIFY(QDir::setCurrent(folder.path()));
    const auto tone = tavro::ToneBuffer(440.0, 40.0);
    auto loudBuffer = [&] {
      QVERIFY(f.device.Deliver(tone));
      f.Notify();
      QVERIFY(f.device.HasQueued());  // handed back all the same
    };
    loudBuffer();
    QCOMPARE(f.Messages(), QStringList{warning});
    QCOMPARE(f.dialogs.shown[0].type, TMsgDlgType::mtWarning);
    QCOMPARE(f.form->NoteBox->text(), QString(""));  // ShowNote with the unchanged, all-zero Current
    for (int i = 0; i < 5; ++i) loudBuffer();
    QCOMPARE(f.Messages().size(), 1);  // once for the run
    QCOMPARE(f.form->NoteBox->text(), QString(" "));
    QCOMPARE(f.form->Current, TNoteEntry{});
    QCOMPARE(MemoLines(*f.form).size(), 1);
    QVERIFY(f.form->Recording);

    // The next run warns again: the table is still unusable.
    f.form->SampleClick();
    f.Notify();
    QCOMPARE(f.Messages().size(), 1);  // the buffer the stop returned belongs to the run
    f.StartAndQueue();
    loudBuffer();
    QCOMPARE(f.Messages(), (QStringList{warning, warning}));
    loudBuffer();
    loudBuffer();
    QCOMPARE(f.Messages().size(), 2);

    // The table is back: the next run reads it and warns no more.
    f.form->SampleClick();
    f.Notify();
    QVERIFY(tavro_test::EnterDataFolder());
    f.StartAndQueue();
    loudBuffer();
    QCOMPARE(f.form->NoteBox->text(), QString("A4"));
    QCOMPARE(MemoLines(*f.form).size(), 2);
    QCOMPARE(f.Messages().size(), 2);
  }

  void dataNotification_readsAll2048Samples_fromTheHeader() {
    CaptureFixture f;
    f.StartAndQueue();
    // 17 samples at 0, the last one among them, the rest at 128: the
    // deviations sum to 17 x 128, Level Round(1.0625) = 1; without the last
    // sample it would be Round(1.0) = 1 too, so the check is on 2047 below.
    std::vector<std::uint8_t> s(2048, 128);
    s[0] = 0;
    s[2047] = 0;
    for (int i = 1; i < 16; ++i) s[std::size_t(i) * 128] = 0;
    QVERIFY(f.device.Deliver(s));
    f.Notify();
    QCOMPARE(f.form->Level, 1u);
    // 2047 samples at 128 and the last at 255 (127) plus 8 at 0 (1024):
    // 1151 / 2048 = 0.56 gives 1; without the last sample 0.5 would give 0.
    std::vector<std::uint8_t> t(2048, 128);
    for (int i = 0; i < 8; ++i) t[std::size_t(i) * 100] = 0;
    t[2047] = 255;
    QVERIFY(f.device.Deliver(t));
    f.Notify();
    QCOMPARE(f.form->Level, 1u);
  }
};

QTEST_MAIN(DataHandlerTest)
#include "DataHandlerTest.moc"
