// The real program on a real X server, under a real window manager
// (openbox) and on the bare server: the windows with a designed outer size
// get it, frame and caption included (the control form 299 x 245, the Audio
// Input window 403 x 244, the fretboard 703 x 178), and the fretboard shown
// by a chord choice draws its neck for W x H = 703 x 178 (F = 32, S = 24)
// with the chord's marks on its first view. Driven with the keys a user
// presses (xdotool); what the windows show is read back from the server.
#include <QFileInfo>
#include <QTest>
#include <vector>

#include "chords/FretGeometry.h"
#include "tests/app/XSession.h"

using xsession::PollUntil;
using xsession::TXSession;

namespace {

bool IsGrey(QRgb c) { return qRed(c) == 128 && qGreen(c) == 128 && qBlue(c) == 128; }
bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }

// The runs of consecutive pixels along one column (or row) that pass test,
// as [first, last] pairs.
template <typename Test>
std::vector<std::pair<int, int>> Runs(const QImage& image, bool column, int at, Test test) {
  std::vector<std::pair<int, int>> runs;
  const int length = column ? image.height() : image.width();
  for (int i = 0; i < length; ++i) {
    if (!test(column ? image.pixel(at, i) : image.pixel(i, at))) continue;
    if (!runs.empty() && runs.back().second == i - 1) {
      runs.back().second = i;
    } else {
      runs.emplace_back(i, i);
    }
  }
  return runs;
}

// Each expected position lies in its own run, and there are no other runs.
QString CompareRuns(const std::vector<std::pair<int, int>>& runs, const std::vector<std::int64_t>& expected) {
  QString found;
  for (const auto& [first, last] : runs) found += QString(" %1..%2").arg(first).arg(last);
  if (runs.size() != expected.size()) return QString("%1 runs instead of %2:%3").arg(runs.size()).arg(expected.size()).arg(found);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (expected[i] < runs[i].first || expected[i] > runs[i].second)
      return QString("run %1 misses %2:%3").arg(i).arg(expected[i]).arg(found);
  }
  return {};
}

// Presses keys in the window after giving it the keyboard.
void Keys(const TXSession& session, xcb_window_t window, const QStringList& keys) {
  xsession::Run("xdotool", {"windowfocus", "--sync", QString::number(window)}, session.Display());
  xsession::Run("xdotool", QStringList{"key", "--delay", "150"} + keys, session.Display());
  QTest::qWait(300);
}

}  // namespace

class WindowManagerTest : public QObject {
  Q_OBJECT

 private slots:
  void chordChoice_windowsHaveTheirOuterSizes_andTheFretboardItsNeckAndMarks_data() {
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("openbox") << true;
    QTest::newRow("bare X server") << false;
  }
  void chordChoice_windowsHaveTheirOuterSizes_andTheFretboardItsNeckAndMarks() {
    QFETCH(bool, windowManager);
    const QString program = qEnvironmentVariable("TAVRO_PROGRAM");
    const QString dataDir = qEnvironmentVariable("TAVRO_BINARY_DIR") + "/share/tavro";
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));

    TXSession session;
    QString error = session.Start(windowManager);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = session.StartProgram(program, dataDir);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const auto programSaid = [&session] {
      return "\nthe program said:\n" + QString::fromLocal8Bit(session.Program().readAllStandardError());
    };

    const xcb_window_t form = session.WaitForWindow("Control Form", 60000);
    QVERIFY2(form != 0, qPrintable("no control form" + programSaid()));
    if (windowManager) {
      // The frame comes after the window is shown, and the size follows it.
      PollUntil([&] { return session.OuterSize(form) == QSize(299, 245); }, 10000);
      QVERIFY2(!session.FrameExtents(form).isNull(), "openbox put no frame around the control form");
      QCOMPARE(session.OuterSize(form), QSize(299, 245));
    }

    // View > Show Input (View has no access key: File's menu, then Right).
    Keys(session, form, {"alt+f", "Right", "s"});
    const xcb_window_t input = session.WaitForWindow("Audio Input", 30000);
    QVERIFY2(input != 0, qPrintable("no Audio Input window" + programSaid()));
    PollUntil([&] { return session.OuterSize(input) == QSize(403, 244); }, 10000);
    QCOMPARE(session.OuterSize(input), QSize(403, 244));

    // Chord Reference page, the chord box, Down: the first chord, C
    // (0 1 0 2 3 99), chosen while the fretboard is hidden.
    Keys(session, form, {"ctrl+Tab", "ctrl+Tab", "Tab", "Down"});
    const xcb_window_t board = session.WaitForWindow("Fretboard", 30000);
    QVERIFY2(board != 0, qPrintable("no fretboard" + programSaid()));
    PollUntil([&] { return session.OuterSize(board) == QSize(703, 178); }, 10000);
    QCOMPARE(session.OuterSize(board), QSize(703, 178));

    // The neck for W x H = 703 x 178: F = 32, S = 24.
    const tavro::TFretGeometry g = tavro::ComputeFretGeometry(703, 178);
    QCOMPARE(g.FretPitch, std::int64_t{32});
    QCOMPARE(g.StringPitch, std::int64_t{24});
    std::vector<std::int64_t> strings, frets;
    for (const auto& line : g.StringLines) strings.push_back(line.From.Y);
    for (const auto& line : g.FretLines) frets.push_back(line.From.X);
    QCOMPARE(strings, (std::vector<std::int64_t>{20, 39, 63, 87, 111, 128}));

    // The first view, once the window has stopped changing: strings (grey)
    // down a column clear of dots and numbers, fret lines (yellow) along a
    // row between the first two strings, and the chord's red circles.
    const int column = 315;  // between fret lines 9 and 10
    const int row = 30;      // between strings 1 and 2, clear of the marks
    QImage view;
    PollUntil(
        [&] {
          view = session.Grab(board);
          return !view.isNull() && CompareRuns(Runs(view, true, column, IsGrey), strings).isEmpty();
        },
        10000);
    QTest::qWait(1000);  // later paints of the first view, if any, come now
    view = session.Grab(board);
    QVERIFY2(!view.isNull(), "the fretboard's pixels cannot be read");
    const QString stringRuns = CompareRuns(Runs(view, true, column, IsGrey), strings);
    QVERIFY2(stringRuns.isEmpty(), qPrintable("string lines: " + stringRuns));
    const QString fretRuns = CompareRuns(Runs(view, false, row, IsYellow), frets);
    QVERIFY2(fretRuns.isEmpty(), qPrintable("fret lines: " + fretRuns));

    const std::vector<tavro::TMark> marks = tavro::FingeringMarks(g, 178, {0, 1, 0, 2, 3, 99});
    QCOMPARE(marks.size(), std::size_t{5});
    std::vector<int> redInMark(marks.size(), 0);
    int redElsewhere = 0;
    for (int y = 0; y < view.height(); ++y) {
      for (int x = 0; x < view.width(); ++x) {
        if (!IsRed(view.pixel(x, y))) continue;
        bool inAMark = false;
        for (std::size_t m = 0; m < marks.size(); ++m) {
          const tavro::TRect64& b = marks[m].Box;
          if (x >= b.Left - 2 && x <= b.Right + 2 && y >= b.Top - 2 && y <= b.Bottom + 2) {
            ++redInMark[m];
            inAMark = true;
          }
        }
        if (!inAMark) ++redElsewhere;
      }
    }
    for (std::size_t m = 0; m < marks.size(); ++m)
      QVERIFY2(redInMark[m] > 0, qPrintable(QString("no red circle on string %1").arg(marks[m].String)));
    QCOMPARE(redElsewhere, 0);
  }
};

QTEST_GUILESS_MAIN(WindowManagerTest)
#include "WindowManagerTest.moc"
