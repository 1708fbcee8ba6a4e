// The fretboard window on the offscreen platform: its design, the marks of
// MarkFingering as rendered pixels, their removal by the next ordinary
// repaint, the pen carried between paints, and View > Fretboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "app/MainUnit.h"
#include "chords/FretGeometry.h"
#include "chords/FretUnit.h"
#include "tests/support/Recorders.h"

namespace {

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
bool IsBlack(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }

class FretboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.Dialogs = &dialogs_;
    form_ = std::make_unique<TMain>(services_);
    Main = form_.get();
    board_ = std::make_unique<TFretboard>();
    Fretboard = board_.get();
  }
  void TearDown() override {
    Fretboard = nullptr;
    board_.reset();
    form_.reset();
    Main = nullptr;
  }
  // What the window shows now: the backing store, without painting again.
  QImage Screen() const {
    return QGuiApplication::primaryScreen()->grabWindow(board_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  void ShowBoard() {
    Main->Fretboard1Click();
    QCoreApplication::processEvents();
  }
  void SetFrets(tavro::TFingering f) {
    Main->Current.Fret1 = f[0];
    Main->Current.Fret2 = f[1];
    Main->Current.Fret3 = f[2];
    Main->Current.Fret4 = f[3];
    Main->Current.Fret5 = f[4];
    Main->Current.Fret6 = f[5];
  }
  // Red pixels, each checked to lie on one of the expected circles.
  int RedPixels(const QImage& image, const std::vector<tavro::TMark>& marks) const {
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (!IsRed(image.pixel(x, y))) continue;
        ++red;
        bool onAMark = false;
        for (const auto& m : marks) {
          onAMark = onAMark || (x >= m.Box.Left - 2 && x <= m.Box.Right + 2 && y >= m.Box.Top - 2 && y <= m.Box.Bottom + 2);
        }
        EXPECT_TRUE(onAMark) << "red at " << x << "," << y;
      }
    }
    return red;
  }

  RecordingDialogs dialogs_;
  TServices services_;
  std::unique_ptr<TMain> form_;
  std::unique_ptr<TFretboard> board_;
};

TEST_F(FretboardTest, Design) {
  EXPECT_EQ(board_->windowTitle(), QStringLiteral("Fretboard"));
  EXPECT_FALSE(board_->isVisible());
  EXPECT_TRUE(board_->isWindow());
  EXPECT_EQ(board_->OuterSize(), QSize(703, 178));
  EXPECT_EQ(board_->frameGeometry().topLeft(), QPoint(40, 351));
  EXPECT_EQ(board_->font().pixelSize(), 11);
  EXPECT_EQ(board_->palette().color(QPalette::Window), board_->palette().color(QPalette::Button));
}

TEST_F(FretboardTest, MarkFingering_drawsRedCirclesWhereTheGeometrySays) {
  ShowBoard();
  SetFrets({0, 1, 0, 2, 3, 99});
  MarkFingering();
  const QImage image = Screen();
  const QSize outer = board_->OuterSize();
  const auto marks = tavro::FingeringMarks(tavro::ComputeFretGeometry(outer.width(), outer.height()), outer.height(),
                                           {0, 1, 0, 2, 3, 99});
  ASSERT_EQ(marks.size(), 5u);
  EXPECT_GT(RedPixels(image, marks), 0);
  for (const auto& m : marks) {
    // The outline on the circle's left and right, its inside filled white.
    const int cy = static_cast<int>((m.Box.Top + m.Box.Bottom) / 2);
    const int cx = static_cast<int>((m.Box.Left + m.Box.Right) / 2);
    bool leftRed = false, rightRed = false;
    for (int dx = -1; dx <= 1; ++dx) {
      leftRed = leftRed || IsRed(image.pixel(static_cast<int>(m.Box.Left) + dx, cy));
      rightRed = rightRed || IsRed(image.pixel(static_cast<int>(m.Box.Right) + dx, cy));
    }
    EXPECT_TRUE(leftRed) << "string " << m.String;
    EXPECT_TRUE(rightRed) << "string " << m.String;
    EXPECT_EQ(image.pixel(cx, cy), qRgb(255, 255, 255)) << "string " << m.String;
  }
  // Nothing on string 6 (99): its line at y = H - 50 carries no red.
  EXPECT_EQ(board_->CanvasPen().color(), QColor(255, 0, 0));
}

TEST_F(FretboardTest, OrdinaryRepaint_leavesTheBareNeck) {
  ShowBoard();
  SetFrets({3, 3, 3, 3, 3, 3});
  MarkFingering();
  EXPECT_GT(RedPixels(Screen(), tavro::FingeringMarks(tavro::ComputeFretGeometry(703, 178), 178, {3, 3, 3, 3, 3, 3})), 0);
  board_->resize(720, 200);  // FormResize repaints at once
  EXPECT_EQ(RedPixels(Screen(), {}), 0);
  MarkFingering();
  board_->repaint();
  EXPECT_EQ(RedPixels(Screen(), {}), 0);
}

TEST_F(FretboardTest, MarkingAHiddenWindow_showsTheBareNeckLater) {
  SetFrets({0, 1, 0, 2, 3, 99});
  MarkFingering();
  ShowBoard();
  board_->repaint();
  EXPECT_EQ(RedPixels(Screen(), {}), 0);
}

// Shown and marked at once, as a chord choice does: the window is not on
// the screen yet, so its first paint draws the marks; the next paint does not.
// Hidden again before that paint, it shows the bare neck when shown later.
TEST_F(FretboardTest, MarkingAWindowJustShown_drawsTheMarksWithItsFirstPaint) {
  const tavro::TFingering chord{0, 1, 0, 2, 3, 99};
  Main->Fretboard1Click();
  SetFrets(chord);
  MarkFingering();
  for (int i = 0; i < 100 && !board_->windowHandle()->isExposed(); ++i) QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_TRUE(board_->windowHandle()->isExposed());
  const QSize outer = board_->OuterSize();
  const auto marks = tavro::FingeringMarks(tavro::ComputeFretGeometry(outer.width(), outer.height()), outer.height(), chord);
  EXPECT_GT(RedPixels(Screen(), marks), 0);
  board_->repaint();
  EXPECT_EQ(RedPixels(Screen(), {}), 0);

  board_->hide();
  QCoreApplication::processEvents();
  Main->Fretboard1Click();
  MarkFingering();
  board_->hide();
  ShowBoard();
  EXPECT_EQ(RedPixels(Screen(), {}), 0);
}

TEST_F(FretboardTest, FretsBeyondTheNeck_areClipped) {
  ShowBoard();
  SetFrets({24, -1, INT32_MAX, INT32_MIN, 21, 99});
  MarkFingering();
  const auto marks = tavro::FingeringMarks(tavro::ComputeFretGeometry(703, 178), 178, {24, -1, INT32_MAX, INT32_MIN, 21, 99});
  EXPECT_GT(RedPixels(Screen(), marks), 0);  // fret 21 (string 5) and fret 24 just inside
}

// The pen is the window's and keeps its width: the first paint draws the
// borders 1 pixel wide, every later paint 2.
TEST_F(FretboardTest, PenWidth_carriesOverBetweenPaints) {
  EXPECT_EQ(board_->CanvasPen().width(), 1);
  ShowBoard();
  const auto borderRows = [this] {
    const QImage image = Screen();
    int rows = 0;
    for (int y = 5; y <= 15; ++y) rows += IsBlack(image.pixel(315, y)) ? 1 : 0;
    return rows;
  };
  EXPECT_EQ(borderRows(), 1);
  EXPECT_EQ(board_->CanvasPen().width(), 2);
  board_->repaint();
  EXPECT_EQ(borderRows(), 2);
}

TEST_F(FretboardTest, Fretboard1Click_setsTheFlagForGood) {
  EXPECT_FALSE(Main->ShowFretboard);
  Main->Fretboard1Click();
  EXPECT_TRUE(Main->ShowFretboard);
  EXPECT_TRUE(board_->isVisible());
  board_->close();
  EXPECT_FALSE(board_->isVisible());
  EXPECT_TRUE(Main->ShowFretboard);
  Main->Fretboard1Click();
  EXPECT_TRUE(board_->isVisible());
  EXPECT_TRUE(Main->ShowFretboard);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
