// The note display and the sampled-notes log on the control form: the
// level meter's colours and fill as painted, the note box, the Write
// toggle, Clear while writing. Saving the list: NotesSaveTest.cpp.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>
#include <numbers>

#include "tests/app/AppTestMain.h"
#include "tests/support/ShellFixture.h"
#include "platform/Gauge.h"
#include "synth/GuitarNotes.h"

using tavro_test::ShellFixture;

class NoteLogTest : public QObject {
  Q_OBJECT

 private slots:
  // --- level meter ---

  void showLevel_setsBandColourAndFill_data() {
    QTest::addColumn<quint32>("level");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("progress");
    // Bands: 0 to 30 are lime, 31 to 60 yellow, and 61 upward red; the fill is capped at 100, so
    // 128 still shows 100.
    const QColor lime(0, 255, 0), yellow(255, 255, 0), red(255, 0, 0);
    QTest::newRow("0") << 0u << lime << 0;
    QTest::newRow("30") << 30u << lime << 30;
    QTest::newRow("31") << 31u << yellow << 31;
    QTest::newRow("60") << 60u << yellow << 60;
    QTest::newRow("61") << 61u << red << 61;
    QTest::newRow("100, full bar") << 100u << red << 100;
    QTest::newRow("128, full bar") << 128u << red << 100;
  }
  void showLevel_setsBandColourAndFill() {
    QFETCH(quint32, level);
    QFETCH(QColor, colour);
    QFETCH(int, progress);
    ShellFixture f;
    // ShowLevel takes its input from Main->Level, so the field has to be set before the call.
    Main->Level = level;
    ShowLevel();
    TGauge* gauge = f.form()->Gauge1;
    QCOMPARE(gauge->ForeColor(), colour);
    QCOMPARE(gauge->Progress(), progress);
    // As painted: 17 x 149 with a one-pixel border, filling from the bottom.
    const QImage image = gauge->grab().toImage();
    QCOMPARE(image.size(), QSize(17, 149));
    const QColor teal(0, 128, 128);
    // The bar has 147 inner rows; for example progress 30 fills 147*30/100 = 44 rows, so y 147
    // down to 104 is coloured and y 103 is teal.
    const int filled = 147 * progress / 100;
    QCOMPARE(image.pixelColor(8, 147), filled > 0 ? colour : teal);      // bottom inner row
    // The top inner row is coloured only when the bar is full, which is at progress 100.
    QCOMPARE(image.pixelColor(8, 1), filled == 147 ? colour : teal);     // top inner row
    // The boundary is checked only for a partial fill, where both sides of it exist.
    if (filled > 0 && filled < 147) {
      QCOMPARE(image.pixelColor(8, 148 - filled), colour);
      QCOMPARE(image.pixelColor(8, 147 - filled), teal);
    }
  }

  void showLevel_aboveTheRange_keepsTheColour() {
    ShellFixture f;
    Main->Level = 45;
    ShowLevel();
    // 129 is above the range: the fill goes full, but the colour stays the yellow set for 45.
    Main->Level = 129;
    ShowLevel();
    QCOMPARE(f.form()->Gauge1->ForeColor(), QColor(255, 255, 0));
    QCOMPARE(f.form()->Gauge1->Progress(), 100);
  }

  // --- note box ---

  void showNote_writesTheNoteText_data() {
    QTest::addColumn<char>("letter");
    QTest::addColumn<char>("accidental");
    QTest::addColumn<int>("octave");
    QTest::addColumn<QString>("text");
    QTest::newRow("sharp") << 'F' << '#' << 3 << "F#3";
    // Only '#' is shown as an accidental; a space or 'b' is left out of the text.
    QTest::newRow("natural") << 'E' << ' ' << 2 << "E2";
    QTest::newRow("other accidental") << 'B' << 'b' << 3 << "B3";
    QTest::newRow("all zero") << '\0' << '\0' << 0 << "";
  }
  void showNote_writesTheNoteText() {
    QFETCH(char, letter);
    QFETCH(char, accidental);
    QFETCH(int, octave);
    QFETCH(QString, text);
    ShellFixture f;
    // Current is reset first so that fields these rows do not set cannot carry over from earlier
    // state.
    Main->Current = TNoteEntry{};
    Main->Current.Letter = letter;
    Main->Current.Accidental = accidental;
    Main->Current.Octave = octave;
    ShowNote();
    QCOMPARE(f.form()->NoteBox->text(), text);
  }

  // --- Write and Clear ---

  void writeB_togglesCaptionAndWriting() {
    ShellFixture f;
    TMain* form = f.form();
    form->WriteB->click();
    QCOMPARE(form->WriteB->text(), QString("Stop &Writing"));
    QVERIFY(form->Writing);
    form->WriteB->click();
    QCOMPARE(form->WriteB->text(), QString("&Write to Text"));
    QVERIFY(!form->Writing);
  }

  void clear_whileWriting_keepsWriting_andTheNextNoteIsLineTwo() {
    ShellFixture f;
    TMain* form = f.form();
    form->WriteB->click();
    form->Memo1->appendPlainText("typed by the user");
    // Clear (Button1) below must drop both the typed line and this note line, leaving only the
    // heading.
    form->Memo1->appendPlainText("C  3 99 3 99 99 99 99");
    form->Button1->click();
    QCOMPARE(form->Memo1->toPlainText(), QString("Sampled Notes"));
    QVERIFY(form->Writing);
    QCOMPARE(form->WriteB->text(), QString("Stop &Writing"));
    // Sampling is driven by hand: each sendPostedEvents call delivers the queued wave events of
    // that type to the form.
    form->SampleClick();
    QCoreApplication::sendPostedEvents(form, TWaveEvent::EventType());
    // Deliver must accept a 440 Hz buffer, which the form then reads as A4.
    QVERIFY(f.device.Deliver(tavro::ToneBuffer(440.0, 40.0)));
    // Several rounds of posted events let processing of the delivered buffer finish before the
    // checks.
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(form, TWaveEvent::EventType());
    // Writing survived Clear, so the note is logged as the line straight after the heading.
    QCOMPARE(form->Memo1->toPlainText(), QString("Sampled Notes\nA  4 5 99 99 99 99 99"));
    QCOMPARE(form->NoteBox->text(), QString("A4"));
  }
};

TAVRO_APP_TEST_MAIN(NoteLogTest)
#include "NoteLogTest.moc"
