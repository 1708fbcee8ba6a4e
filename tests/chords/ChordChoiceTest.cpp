// The chord reference on the real control form, offscreen, with the scripted
// wave device: the chord list ComboBox1 gets at start-up (LoadChordList) and
// the chord choice (ComboBox1Change) reading "Chord.dat", each with its data
// files in a working directory of its own.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/Application.h"
#include "chords/FretGeometry.h"
#include "tests/support/CaptureFixture.h"
#include "synth/GuitarNotes.h"

using tavro_test::CaptureFixture;
using Calls = std::vector<std::string>;

namespace {

constexpr const char* kListMissing = "Chordlst.dat not present.  Chord database will not work.";
constexpr const char* kListUnreadable = "Chordlst.dat cannot be read.  Chord database will not work.";
constexpr const char* kChordFileMissing = "File chord.dat not found.";
constexpr const char* kNoChordLine = "File chord.dat has no line for this chord.";
constexpr const char* kInvalidNumber = "Invalid numeric input.";  // as the default error box shows it

// Three chords and their lines, CR LF as shipped.
const QByteArray kThreeChords = "C\r\nG\r\nD\r\n";
const QByteArray kThreeLines = "0 1 0 2 3 99 C\r\n3 0 0 0 2 3 G\r\n2 3 2 0 99 99 D\r\n";
const QList<int> kC{0, 1, 0, 2, 3, 99};
const QList<int> kG{3, 0, 0, 0, 2, 3};
const QList<int> kD{2, 3, 2, 0, 99, 99};

// What Current holds before a choice: a note's fields and frets that no
// chord line above has.
TNoteEntry NoteBefore() {
  TNoteEntry e;
  e.Key = 83;
  e.Letter = 'A';
  e.Accidental = '#';
  e.Octave = 4;
  e.Fret1 = e.Fret2 = e.Fret3 = e.Fret4 = e.Fret5 = e.Fret6 = 7;
  return e;
}

QList<int> FretsOf(const TNoteEntry& e) { return {e.Fret1, e.Fret2, e.Fret3, e.Fret4, e.Fret5, e.Fret6}; }

TNoteEntry WithFrets(TNoteEntry e, const QList<int>& f) {
  e.Fret1 = f[0];
  e.Fret2 = f[1];
  e.Fret3 = f[2];
  e.Fret4 = f[3];
  e.Fret5 = f[4];
  e.Fret6 = f[5];
  return e;
}

QStringList Items(const QComboBox& box) {
  QStringList items;
  for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
  return items;
}

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }

// What the fretboard shows (its backing store, not painted again) once it
// is on the screen, against the circles of frets: an empty text when every
// circle within the window has red on it and no red lies anywhere else, otherwise what is wrong.
QString MarksProblem(TFretboard& board, const QList<int>& frets) {
  if (!QTest::qWaitForWindowExposed(&board)) return QStringLiteral("the fretboard never reached the screen");
  const QImage image =
      QGuiApplication::primaryScreen()->grabWindow(board.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QSize outer = board.OuterSize();
  const tavro::TFingering fingering{frets[0], frets[1], frets[2], frets[3], frets[4], frets[5]};
  const auto marks =
      tavro::FingeringMarks(tavro::ComputeFretGeometry(outer.width(), outer.height()), outer.height(), fingering);
  std::vector<bool> seen(marks.size(), false);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!IsRed(image.pixel(x, y))) continue;
      bool onAMark = false;
      for (std::size_t i = 0; i < marks.size(); ++i) {
        const tavro::TRect64& b = marks[i].Box;
        if (x >= b.Left - 2 && x <= b.Right + 2 && y >= b.Top - 2 && y <= b.Bottom + 2) seen[i] = onAMark = true;
      }
      if (!onAMark) return QStringLiteral("red at %1,%2 on no circle").arg(x).arg(y);
    }
  }
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const bool inside = marks[i].Box.Right > 0 && marks[i].Box.Left < image.width();  // else clipped
    if (inside && !seen[i]) return QStringLiteral("no circle on string %1").arg(marks[i].String);
  }
  return {};
}

// A working directory of its own for the data files, and the control form
// created in it (its FormCreate loads the chord list from there). The
// previous working directory comes back when it ends.
class ChordForm {
 public:
  ChordForm() {
    if (!dir_.isValid() || !QDir::setCurrent(dir_.path())) qFatal("no temporary working directory");
  }
  ChordForm(const QByteArray& chordList, const QByteArray& chordFile) : ChordForm() {
    Write("Chordlst.dat", chordList);
    Write("Chord.dat", chordFile);
    Create();
  }
  ~ChordForm() {
    f.reset();
    QDir::setCurrent(previous_);
  }
  ChordForm(const ChordForm&) = delete;
  ChordForm& operator=(const ChordForm&) = delete;

  static void Write(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write a data file");
  }
  // The shipped note table, for the tests that sample.
  static void CopyNoteTable() {
    if (!QFile::copy(qEnvironmentVariable("TAVRO_SOURCE_DIR") + "/data/Notes.dat", "Notes.dat"))
      qFatal("cannot copy data/Notes.dat");
  }
  void Create() {
    f = std::make_unique<CaptureFixture>();
    form().Current = NoteBefore();
  }

  TMain& form() { return *f->form; }
  TFretboard& board() { return *f->fretboard; }
  QComboBox& box() { return *f->form->ComboBox1; }
  // A pick from the box's list, as the drop-down does it.
  void Choose(int index) { box().setCurrentIndex(index); }

  std::unique_ptr<CaptureFixture> f;

 private:
  QString previous_ = QDir::currentPath();
  QTemporaryDir dir_;
};

// The default error box's texts, caught through the application's sink.
class ErrorBoxes {
 public:
  ErrorBoxes() {
    App()->SetErrorSinkForTesting([this](const QString& text) { texts << text; });
  }
  ~ErrorBoxes() { App()->SetErrorSinkForTesting(nullptr); }
  ErrorBoxes(const ErrorBoxes&) = delete;
  ErrorBoxes& operator=(const ErrorBoxes&) = delete;
  QStringList texts;

 private:
  static TApplication* App() { return static_cast<TApplication*>(QCoreApplication::instance()); }
};

}  // namespace

class ChordChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  // --- the list, loaded once at start-up ---

  void loadChordList_fillsTheBoxLineByLine_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("CR LF") << QByteArray("C\r\nG\r\nD\r\n") << QStringList{"C", "G", "D"};
    QTest::newRow("lone CR") << QByteArray("C\rG\rD\r") << QStringList{"C", "G", "D"};
    QTest::newRow("lone LF") << QByteArray("C\nG\nD\n") << QStringList{"C", "G", "D"};
    QTest::newRow("mixed") << QByteArray("C\r\nG\rD\nE") << QStringList{"C", "G", "D", "E"};
    QTest::newRow("LF CR is two line ends") << QByteArray("C\n\rG") << QStringList{"C", "", "G"};
    QTest::newRow("empty line is an item") << QByteArray("C\r\n\r\nG\r\n") << QStringList{"C", "", "G"};
    QTest::newRow("no line end after the last") << QByteArray("C\r\nG") << QStringList{"C", "G"};
    QTest::newRow("a lone line end") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("NUL ends the list") << QByteArray("C\r\nG\0D\r\nE\r\n", 11) << QStringList{"C", "G"};
    QTest::newRow("file order, not sorted") << QByteArray("G\r\nC\r\nA\r\n") << QStringList{"G", "C", "A"};
    QTest::newRow("blanks kept") << QByteArray("  C maj7 \r\n\tG\r\n") << QStringList{"  C maj7 ", "\tG"};
    QTest::newRow("8-bit text") << QByteArray("C\xb0\r\n") << QStringList{QString::fromLatin1("C\xb0")};
  }
  void loadChordList_fillsTheBoxLineByLine() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, items);
    ChordForm c(bytes, kThreeLines);
    QCOMPARE(Items(c.box()), items);
    // Filling the list chooses nothing and is no change of the box.
    QCOMPARE(c.box().currentIndex(), -1);
    QCOMPARE(c.box().currentText(), QString("Chord List"));
    QVERIFY(c.f->dialogs.shown.empty());
    QVERIFY(!c.board().isVisible());
    QCOMPARE(c.form().Current, NoteBefore());
  }

  void loadChordList_reportsAListItCannotRead_andStartUpGoesOn_data() {
    QTest::addColumn<bool>("asDirectory");  // otherwise absent
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << false << QString(kListMissing);
    QTest::newRow("a directory") << true << QString(kListUnreadable);
  }
  void loadChordList_reportsAListItCannotRead_andStartUpGoesOn() {
    QFETCH(bool, asDirectory);
    QFETCH(QString, message);
    ChordForm c;
    if (asDirectory) QVERIFY(QDir().mkdir("Chordlst.dat"));
    ChordForm::Write("Chord.dat", kThreeLines);
    c.Create();
    QCOMPARE(c.f->Messages(), QStringList{message});
    QCOMPARE(c.f->dialogs.shown[0].type, TMsgDlgType::mtError);
    QCOMPARE(c.box().count(), 0);
    QCOMPARE(c.box().currentText(), QString("Chord List"));
    // The steps after the list ran: transform size and capture memory.
    QCOMPARE(c.form().FFT1.SpectrumSize(), 2048);
    QVERIFY(c.form().WaveHdr != nullptr);
    QVERIFY(c.form().WaveData != nullptr);
    QCOMPARE(c.f->device.calls, Calls{"DeviceCheck"});
  }

  // --- the choice ---

  void choose_readsTheLinePairedWithTheItem_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("chords");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("frets");
    QTest::newRow("first item") << kThreeChords << kThreeLines << 0 << kC;
    QTest::newRow("second item") << kThreeChords << kThreeLines << 1 << kG;
    QTest::newRow("item n reads line n + 1") << kThreeChords << kThreeLines << 2 << kD;
    QTest::newRow("empty name keeps its place") << QByteArray("C\r\n\r\nD\r\n") << kThreeLines << 2 << kD;
    QTest::newRow("the empty item itself") << QByteArray("C\r\n\r\nD\r\n") << kThreeLines << 1 << kG;
    QTest::newRow("fewer than six numbers: the rest from the next line")
        << kThreeChords << QByteArray("0 1 0\r\n2 3 99 C\r\n3 0 0 0 2 3 G\r\n") << 0 << kC;
    QTest::newRow("LF line ends read like CR LF")
        << kThreeChords << QByteArray("0 1 0 2 3 99 C\n3 0 0 0 2 3 G\n2 3 2 0 99 99 D\n") << 2 << kD;
    QTest::newRow("lone CR line ends")
        << kThreeChords << QByteArray("0 1 0 2 3 99 C\r3 0 0 0 2 3 G\r2 3 2 0 99 99 D\r") << 1 << kG;
    QTest::newRow("tabs, signs and hex")
        << kThreeChords << QByteArray("0\t$1\t+0\t2\t$3\t99\tC major\r\n") << 0 << kC;
    QTest::newRow("last line without line end")
        << kThreeChords << QByteArray("0 1 0 2 3 99 C\r\n3 0 0 0 2 3") << 1 << kG;
    QTest::newRow("fret values beyond the neck")
        << kThreeChords << QByteArray("-1 22 0 2 3 99 odd\r\n") << 0 << QList<int>{-1, 22, 0, 2, 3, 99};
  }
  void choose_readsTheLinePairedWithTheItem() {
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, chords);
    QFETCH(int, index);
    QFETCH(QList<int>, frets);
    ChordForm c(list, chords);
    c.Choose(index);
    QVERIFY(c.f->dialogs.shown.empty());
    // The frets change; the note's own fields stay.
    QCOMPARE(c.form().Current, WithFrets(NoteBefore(), frets));
    QVERIFY(c.board().isVisible());
    const QString problem = MarksProblem(c.board(), frets);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(!c.form().ShowFretboard);  // a choice leaves the flag alone
  }

  // Typing into the edit field leaves no item selected: index -1, the first
  // line. Also after an item was chosen, once the text no longer is its name.
  void typing_readsTheFirstLine_data() {
    QTest::addColumn<int>("chosenBefore");
    QTest::newRow("nothing chosen") << -1;
    QTest::newRow("after choosing item 2") << 2;
  }
  void typing_readsTheFirstLine() {
    QFETCH(int, chosenBefore);
    ChordForm c(kThreeChords, kThreeLines);
    if (chosenBefore >= 0) {
      c.Choose(chosenBefore);
      QCOMPARE(FretsOf(c.form().Current), kD);
    }
    QLineEdit* edit = c.box().lineEdit();
    QVERIFY(edit);
    edit->clear();
    QTest::keyClicks(edit, "Am");
    QCOMPARE(c.box().currentText(), QString("Am"));
    QVERIFY(c.f->dialogs.shown.empty());
    QCOMPARE(c.form().Current, WithFrets(NoteBefore(), kC));
    QVERIFY(c.board().isVisible());
    const QString problem = MarksProblem(c.board(), kC);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  // The chord file's own errors: one message, and nothing changes: not
  // Current, not the fretboard.
  void choose_showsAnError_andMarksNothing_data() {
    QTest::addColumn<QByteArray>("chords");  // a null array: no file
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("message");
    QTest::newRow("no Chord.dat") << QByteArray() << 0 << QString(kChordFileMissing);
    QTest::newRow("list longer than the file") << QByteArray("0 1 0 2 3 99 C\r\n") << 2 << QString(kNoChordLine);
    QTest::newRow("empty file") << QByteArray("") << 0 << QString(kNoChordLine);
    QTest::newRow("last line cut short") << QByteArray("0 1 0 2 3 99 C\r\n3 0 0\r\n") << 1 << QString(kNoChordLine);
    QTest::newRow("Ctrl-Z ends the file")
        << QByteArray("0 1 0 2 3 99 C\r\n\x1a" "3 0 0 0 2 3 G\r\n") << 1 << QString(kNoChordLine);
  }
  void choose_showsAnError_andMarksNothing() {
    QFETCH(QByteArray, chords);
    QFETCH(int, index);
    QFETCH(QString, message);
    ChordForm c;
    ChordForm::Write("Chordlst.dat", kThreeChords);
    if (!chords.isNull()) ChordForm::Write("Chord.dat", chords);
    c.Create();
    c.Choose(index);
    QCOMPARE(c.f->Messages(), QStringList{message});
    QCOMPARE(c.f->dialogs.shown[0].type, TMsgDlgType::mtError);
    QCOMPARE(c.form().Current, NoteBefore());
    QVERIFY(!c.board().isVisible());
  }

  // A number out of the number syntax escapes the handler as "Invalid
  // numeric input" for the application's default error box. The handler
  // ends there with nothing changed, and the program goes on.
  void choose_invalidNumber_goesToTheDefaultErrorBox_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("commas") << QByteArray("0,1,0,2,3,99 C\r\n");
    QTest::newRow("a letter") << QByteArray("0 1 x 2 3 99 C\r\n");
    QTest::newRow("the sixth") << QByteArray("0 1 0 2 3 9x9 C\r\n");
    QTest::newRow("beyond 32 bits") << QByteArray("0 1 0 2 3 4294967296 C\r\n");
    QTest::newRow("a lone sign") << QByteArray("- 1 0 2 3 99 C\r\n");
  }
  void choose_invalidNumber_goesToTheDefaultErrorBox() {
    QFETCH(QByteArray, line);
    ChordForm c(kThreeChords, line + "3 0 0 0 2 3 G\r\n");
    ErrorBoxes boxes;
    // The first item, chosen with the keyboard, as a user does: the key
    // event goes through the application to the box, whose change runs the
    // handler.
    QTest::keyClick(&c.box(), Qt::Key_Down);
    QCoreApplication::processEvents();
    QCOMPARE(c.box().currentIndex(), 0);
    QCOMPARE(boxes.texts, QStringList{kInvalidNumber});
    QVERIFY(c.f->dialogs.shown.empty());
    QCOMPARE(c.form().Current, NoteBefore());
    QVERIFY(!c.board().isVisible());

    // The program goes on: the next item is read and marked.
    QTest::keyClick(&c.box(), Qt::Key_Down);
    QCoreApplication::processEvents();
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(c.form().Current, WithFrets(NoteBefore(), kG));
    QVERIFY(c.board().isVisible());
    const QString problem = MarksProblem(c.board(), kG);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  // Chosen while the sampler runs and a note sounds, with ShowFretboard set:
  // the sampler stops before the file is read, the chord is marked, and the
  // buffer the stop hands back is then analysed like any other, so its note
  // replaces the chord, in Current and on the fretboard.
  void chooseWhileSampling_stopsTheSampler_thenTheLastBuffersNoteReplacesTheChord() {
    ChordForm c;
    ChordForm::Write("Chordlst.dat", kThreeChords);
    ChordForm::Write("Chord.dat", kThreeLines);
    ChordForm::CopyNoteTable();
    c.Create();
    c.form().Fretboard1Click();
    QVERIFY(QTest::qWaitForWindowExposed(&c.board()));
    c.f->StartAndQueue();
    QVERIFY(c.f->device.Deliver(tavro::ToneBuffer(440.0, 40.0)));
    c.f->Notify();
    const TNoteEntry note = c.form().Current;
    QCOMPARE(note.Letter, 'A');
    QCOMPARE(note.Octave, 4);
    QVERIFY(FretsOf(note) != kC);
    QVERIFY(c.f->device.HasQueued());  // handed back; the buffer still holds the tone
    c.f->device.calls.clear();

    c.Choose(0);
    QVERIFY(!c.form().Recording);
    QCOMPARE(c.f->Caption(), QString("&Sample"));
    QCOMPARE(c.f->device.calls, (Calls{"Stop", "Reset", "Close"}));
    QVERIFY(c.f->dialogs.shown.empty());
    QCOMPARE(c.form().Current, WithFrets(note, kC));
    QString problem = MarksProblem(c.board(), kC);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    c.f->Notify();  // the returned buffer, then the close
    QCOMPARE(c.form().Current, note);
    problem = MarksProblem(c.board(), FretsOf(note));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(!c.form().Recording);
    QCOMPARE(c.f->Caption(), QString("&Sample"));
    QVERIFY(c.f->dialogs.shown.empty());  // the failed hand-back on the closed device is silent
  }

  void chooseWhileSampling_stopsTheSampler_alsoWhenChordDatIsMissing() {
    ChordForm c;
    ChordForm::Write("Chordlst.dat", kThreeChords);
    c.Create();
    c.f->StartAndQueue();
    QVERIFY(c.form().Recording);
    QCOMPARE(c.f->Caption(), QString("STOP"));
    c.Choose(1);
    QVERIFY(!c.form().Recording);
    QCOMPARE(c.f->Caption(), QString("&Sample"));
    QVERIFY(!c.f->device.IsOpen());
    QCOMPARE(c.f->Messages(), QStringList{kChordFileMissing});
    QCOMPARE(c.form().Current, NoteBefore());
    QVERIFY(!c.board().isVisible());
  }
};

int main(int argc, char** argv) {
  // The application object of the program, for its default error box.
  TApplication app(argc, argv);
  app.SetTitle(QStringLiteral("Tavro for Windows"));
  ChordChoiceTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ChordChoiceTest.moc"
