// The fretboard window on the offscreen platform, beside the control form
// (the shared form fixture, on the scripted wave device): its design, the
// marks of MarkFingering as rendered pixels, what removes them and what
// keeps them, the pen carried between paints, and View > Fretboard.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <memory>

#include "app/MainUnit.h"
#include "chords/FretGeometry.h"
#include "chords/FretUnit.h"
#include "tests/support/CaptureFixture.h"

namespace {

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
bool IsBlack(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }

// The red pixels of image, and the first one (if any) that lies on none
// of marks' circles.
struct RedCount {
  int red = 0;
  QString stray;  // "x,y" of a red pixel off every mark; empty when none
};

RedCount RedPixels(const QImage& image, const std::vector<tavro::TMark>& marks) {
  RedCount count;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!IsRed(image.pixel(x, y))) continue;
      ++count.red;
      bool onAMark = false;
      for (const auto& m : marks) {
        onAMark = onAMark || (x >= m.Box.Left - 2 && x <= m.Box.Right + 2 && y >= m.Box.Top - 2 && y <= m.Box.Bottom + 2);
      }
      if (!onAMark && count.stray.isEmpty()) count.stray = QStringLiteral("red at %1,%2").arg(x).arg(y);
    }
  }
  return count;
}

}  // namespace

class FretboardTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<tavro_test::CaptureFixture> f_;
  TFretboard* board_ = nullptr;

  // What the window shows now: the backing store, without painting again.
  QImage Screen() const {
    return QGuiApplication::primaryScreen()->grabWindow(board_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  void ShowBoard() {
    Main->Fretboard1Click();
    QCoreApplication::processEvents();
  }
  static void SetFrets(tavro::TFingering f) {
    Main->Current.Fret1 = f[0];
    Main->Current.Fret2 = f[1];
    Main->Current.Fret3 = f[2];
    Main->Current.Fret4 = f[3];
    Main->Current.Fret5 = f[4];
    Main->Current.Fret6 = f[5];
  }
  // Red shown, every red pixel on one of marks' circles.
  static bool RedOnlyOnTheMarks(const QImage& image, const std::vector<tavro::TMark>& marks) {
    const RedCount count = RedPixels(image, marks);
    if (!count.stray.isEmpty()) qWarning("%s", qPrintable(count.stray));
    return count.red > 0 && count.stray.isEmpty();
  }
  static int RedAnywhere(const QImage& image) { return RedPixels(image, {}).red; }

 private slots:
  void init() {
    f_ = std::make_unique<tavro_test::CaptureFixture>();
    board_ = f_->fretboard.get();
    QCOMPARE(Fretboard, board_);
  }
  void cleanup() {
    f_.reset();
    board_ = nullptr;
  }

  void Design() {
    QCOMPARE(board_->windowTitle(), QStringLiteral("Fretboard"));
    QVERIFY(!board_->isVisible());
    QVERIFY(board_->isWindow());
    QCOMPARE(board_->OuterSize(), QSize(703, 178));
    QCOMPARE(board_->frameGeometry().topLeft(), QPoint(40, 351));
    QCOMPARE(board_->font().pixelSize(), 11);
    QCOMPARE(board_->palette().color(QPalette::Window), board_->palette().color(QPalette::Button));
  }

  void MarkFingering_drawsRedCirclesWhereTheGeometrySays() {
    ShowBoard();
    SetFrets({0, 1, 0, 2, 3, 99});
    MarkFingering();
    const QImage image = Screen();
    const QSize outer = board_->OuterSize();
    const auto marks = tavro::FingeringMarks(tavro::ComputeFretGeometry(outer.width(), outer.height()), outer.height(),
                                             {0, 1, 0, 2, 3, 99});
    QCOMPARE(marks.size(), std::size_t{5});
    QVERIFY(RedOnlyOnTheMarks(image, marks));
    for (const auto& m : marks) {
      // The outline on the circle's left and right, its inside filled white.
      const int cy = static_cast<int>((m.Box.Top + m.Box.Bottom) / 2);
      const int cx = static_cast<int>((m.Box.Left + m.Box.Right) / 2);
      bool leftRed = false, rightRed = false;
      for (int dx = -1; dx <= 1; ++dx) {
        leftRed = leftRed || IsRed(image.pixel(static_cast<int>(m.Box.Left) + dx, cy));
        rightRed = rightRed || IsRed(image.pixel(static_cast<int>(m.Box.Right) + dx, cy));
      }
      const QByteArray string = "string " + QByteArray::number(m.String);
      QVERIFY2(leftRed, string.constData());
      QVERIFY2(rightRed, string.constData());
      QVERIFY2(image.pixel(cx, cy) == qRgb(255, 255, 255), string.constData());
    }
    // Nothing on string 6 (99): its line at y = H - 50 carries no red.
    QCOMPARE(board_->CanvasPen().color(), QColor(255, 0, 0));
  }

  // The marks go with the window events that redraw it afresh: a new size,
  // a restore from minimized, closing it; and with the next marking.
  void ResizeRestoreOrHide_leaveTheBareNeck() {
    ShowBoard();
    const QSize client = board_->size();
    const QSize outer = board_->OuterSize();
    QCOMPARE(outer, QSize(703, 178));
    const std::vector<tavro::TMark> marks = tavro::FingeringMarks(
        tavro::ComputeFretGeometry(outer.width(), outer.height()), outer.height(), {3, 3, 3, 3, 3, 3});
    SetFrets({3, 3, 3, 3, 3, 3});
    MarkFingering();
    QVERIFY(RedOnlyOnTheMarks(Screen(), marks));
    board_->resize(720, 200);  // FormResize repaints at once
    QCOMPARE(RedAnywhere(Screen()), 0);

    board_->resize(client);
    MarkFingering();
    QVERIFY(RedOnlyOnTheMarks(Screen(), marks));
    board_->showMinimized();
    QCoreApplication::processEvents();
    board_->showNormal();
    QCoreApplication::processEvents();
    QCOMPARE(RedAnywhere(Screen()), 0);

    MarkFingering();
    QVERIFY(RedOnlyOnTheMarks(Screen(), marks));
    board_->hide();
    ShowBoard();
    board_->repaint();
    QCOMPARE(RedAnywhere(Screen()), 0);

    SetFrets({99, 99, 99, 99, 99, 99});
    MarkFingering();
    QCOMPARE(RedAnywhere(Screen()), 0);
  }

  void MarkingAHiddenWindow_showsTheBareNeckLater() {
    SetFrets({0, 1, 0, 2, 3, 99});
    MarkFingering();
    ShowBoard();
    board_->repaint();
    QCOMPARE(RedAnywhere(Screen()), 0);
  }

  // Shown and marked at once, as a chord choice does: the window is not on
  // the screen yet, so its first paint draws the marks, and so do the other
  // paints of its first view (a repaint queued by the window system, here
  // one on activation). Hidden again before its first paint, it shows the
  // bare neck when shown later.
  void MarkingAWindowJustShown_showsTheMarksThroughItsFirstView() {
    const tavro::TFingering chord{0, 1, 0, 2, 3, 99};
    Main->Fretboard1Click();
    SetFrets(chord);
    MarkFingering();
    for (int i = 0; i < 100 && !board_->windowHandle()->isExposed(); ++i) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(board_->windowHandle()->isExposed());
    const QSize outer = board_->OuterSize();
    const auto marks = tavro::FingeringMarks(tavro::ComputeFretGeometry(outer.width(), outer.height()), outer.height(), chord);
    QVERIFY(RedOnlyOnTheMarks(Screen(), marks));
    board_->update();  // a second, queued repaint
    QCoreApplication::processEvents();
    QVERIFY(RedOnlyOnTheMarks(Screen(), marks));
    QEvent activate(QEvent::WindowActivate);  // Qt repaints on activation where the palette says so
    QCoreApplication::sendEvent(board_, &activate);
    board_->repaint();
    QVERIFY(RedOnlyOnTheMarks(Screen(), marks));

    board_->hide();
    QCoreApplication::processEvents();
    Main->Fretboard1Click();
    MarkFingering();
    board_->hide();
    ShowBoard();
    QCOMPARE(RedAnywhere(Screen()), 0);
  }

  void FretsBeyondTheNeck_areClipped() {
    ShowBoard();
    SetFrets({24, -1, INT32_MAX, INT32_MIN, 21, 99});
    MarkFingering();
    const auto marks = tavro::FingeringMarks(tavro::ComputeFretGeometry(703, 178), 178, {24, -1, INT32_MAX, INT32_MIN, 21, 99});
    QVERIFY(RedOnlyOnTheMarks(Screen(), marks));  // fret 21 (string 5) and fret 24 just inside
  }

  // The pen is the window's and keeps its width: the first paint draws the
  // borders 1 pixel wide, every later paint 2.
  void PenWidth_carriesOverBetweenPaints() {
    QCOMPARE(board_->CanvasPen().width(), 1);
    ShowBoard();
    const auto borderRows = [this] {
      const QImage image = Screen();
      int rows = 0;
      for (int y = 5; y <= 15; ++y) rows += IsBlack(image.pixel(315, y)) ? 1 : 0;
      return rows;
    };
    QCOMPARE(borderRows(), 1);
    QCOMPARE(board_->CanvasPen().width(), 2);
    board_->repaint();
    QCOMPARE(borderRows(), 2);
  }

  void Fretboard1Click_setsTheFlagForGood() {
    QVERIFY(!Main->ShowFretboard);
    Main->Fretboard1Click();
    QVERIFY(Main->ShowFretboard);
    QVERIFY(board_->isVisible());
    board_->close();
    QVERIFY(!board_->isVisible());
    QVERIFY(Main->ShowFretboard);
    Main->Fretboard1Click();
    QVERIFY(board_->isVisible());
    QVERIFY(Main->ShowFretboard);
  }
};

QTEST_MAIN(FretboardTest)
#include "FretboardTest.moc"
