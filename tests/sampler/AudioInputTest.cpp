// The input waveform window offscreen, beside the control form (the shared
// form fixture, on the scripted wave device): its design, the chart's
// display list and what it paints, the tiled background and its absence,
// View > Show Input. Each test runs in a folder of its own.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "app/MainUnit.h"
#include "platform/Chart.h"
#include "sampler/AudUnit.h"
#include "tests/support/CaptureFixture.h"

namespace {

const QRgb kLime = qRgb(0, 255, 0);
const QRgb kTileGrid = qRgb(30, 46, 52);   // the shipped tile's top and left edge
const QRgb kTileField = qRgb(16, 22, 26);  // the rest of the tile

// Counts only exact DataColor pixels, so a row without the trace counts 0.
int LimeInRow(const QImage& image, int y) {
  int n = 0;
  for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == kLime ? 1 : 0;
  return n;
}

// The chart's BackgroundFile is a bare file name, so the picture is copied into the current
// directory, which init has made the test's own folder.
void CopyShippedBackground() {
  const QString source = qEnvironmentVariable("TAVRO_SOURCE_DIR");
  QVERIFY2(!source.isEmpty(), "run through ctest");
  QVERIFY(QFile::copy(source + "/data/inputbackground.bmp", QStringLiteral("inputbackground.bmp")));
}

}  // namespace

class AudioInputTest : public QObject {
  Q_OBJECT

 private:
  // The working directory from before the test, restored in cleanup.
  QString previous_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<tavro_test::CaptureFixture> f_;
  // Not owned: it points into the fixture and is cleared when the fixture goes.
  TAudioInput* window_ = nullptr;

  // One buffer as the data-notification handler draws it.
  void Feed(const std::vector<int>& samples) {
    // The display list ends up with one MoveTo and then one DrawTo for each sample, so 2048
    // samples give 2049 items.
    TChart* chart = window_->InputGraph;
    chart->ClearGraph();
    chart->MoveTo(0.0, 128.0);
    for (std::size_t n = 0; n < samples.size(); ++n) chart->DrawTo(static_cast<double>(n), samples[n]);
    chart->ShowGraph();
  }
  // Converting to RGB32 lets pixel() be compared directly with qRgb values.
  QImage Chart() const { return window_->InputGraph->grab().toImage().convertToFormat(QImage::Format_RGB32); }

 private slots:
  // The folder is made current before the fixture is built, so the form looks for its data files
  // in an empty folder. The global AudioInput must then be the fixture's window.
  void init() {
    previous_ = QDir::currentPath();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir::setCurrent(dir_->path()));
    f_ = std::make_unique<tavro_test::CaptureFixture>();
    f_->dialogs.shown.clear();  // FormCreate's messages about the data files missing here
    window_ = f_->audioInput.get();
    QCOMPARE(AudioInput, window_);
  }
  // The fixture is destroyed while the test folder is still current. The folder is removed only
  // after the old directory is back.
  void cleanup() {
    f_.reset();
    window_ = nullptr;
    QDir::setCurrent(previous_);
    dir_.reset();
  }

  void Design() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Audio Input"));
    QVERIFY(window_->isWindow());
    QVERIFY(!window_->isVisible());
    QCOMPARE(window_->frameGeometry(), QRect(339, 105, 403, 244));
    QCOMPARE(window_->font().pixelSize(), 11);
    TChart* chart = window_->InputGraph;
    QVERIFY(chart != nullptr);
    QCOMPARE(chart->objectName(), QStringLiteral("InputGraph"));
    QCOMPARE(chart->Ranges.LoX, 0.0);
    QCOMPARE(chart->Ranges.HiX, 2048.0);
    QCOMPARE(chart->Ranges.LoY, 0.0);
    QCOMPARE(chart->Ranges.HiY, 255.0);
    QCOMPARE(chart->DataColor, QColor(0, 255, 0));
    QCOMPARE(chart->LineWidth, 1);
    QCOMPARE(chart->BackgroundFile, QStringLiteral("inputbackground.bmp"));
    window_->show();
    QVERIFY2(chart->geometry() == window_->rect(), "the chart fills the client area");
  }

  // Feeding twice still leaves 2049 items because every Feed clears first. The last DrawTo sits at
  // x = 2047 for a 0..2048 X range.
  void DisplayList_holdsOneBuffersTrace() {
    Feed(std::vector<int>(2048, 128));
    Feed(std::vector<int>(2048, 128));
    const auto& list = window_->InputGraph->DisplayList();
    QVERIFY2(list.size() == 2049u, "cleared for every buffer");
    QVERIFY(list.front() == (tavro::TChartItem{tavro::TChartOp::MoveTo, 0.0, 128.0}));
    QVERIFY(list.back() == (tavro::TChartItem{tavro::TChartOp::DrawTo, 2047.0, 128.0}));
    window_->InputGraph->ClearGraph();
    QVERIFY(window_->InputGraph->DisplayList().empty());
  }

  void Silence_drawsOneLimeLineHalfwayUp_overTheTiledBackground() {
    CopyShippedBackground();
    Main->ShowInput1Click();
    Feed(std::vector<int>(2048, 128));
    const QImage image = Chart();
    const int h = image.height();
    // Y runs from 0 at the bottom to 255 at the top, so 128 lies 127/255 of the way down. In a
    // 201-row chart, 200*127/255 = 99.6 rounds to row 100.
    const int half = static_cast<int>(std::lround((h - 1) * 127.0 / 255.0));
    // The trace covers more than nine-tenths of its row, and with LineWidth 1 no other row may
    // hold any lime.
    QVERIFY(LimeInRow(image, half) > image.width() * 9 / 10);
    for (int y = 0; y < h; ++y) {
      if (y != half) QVERIFY2(LimeInRow(image, y) == 0, qPrintable(QStringLiteral("row %1").arg(y)));
    }
    // The tile repeats from the top-left corner every 32 pixels.
    QCOMPARE(image.pixel(0, 0), kTileGrid);
    QCOMPARE(image.pixel(5, 5), kTileField);
    // The tile repeats from x = 32, and (32,5) is on the left edge of the second tile.
    QCOMPARE(image.pixel(32, 5), kTileGrid);
    // The point (37,64) lies on the top edge of the third tile row, and (37,70) lies inside that
    // tile.
    QCOMPARE(image.pixel(37, 64), kTileGrid);
    QCOMPARE(image.pixel(37, 70), kTileField);
    QVERIFY(!window_->InputGraph->BackgroundGivenUp());
  }

  // Samples alternate 0 and 255, so each segment spans the whole height and lime reaches the top,
  // bottom and middle rows.
  void Zigzag_fillsTheChartFromBottomToTop() {
    std::vector<int> samples(2048);
    for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = n % 2 == 0 ? 0 : 255;
    Main->ShowInput1Click();
    Feed(samples);
    const QImage image = Chart();
    QVERIFY(LimeInRow(image, 0) > image.width() * 9 / 10);
    QVERIFY(LimeInRow(image, image.height() - 1) > image.width() * 9 / 10);
    QVERIFY(LimeInRow(image, image.height() / 2) > image.width() * 9 / 10);
  }

  // With no picture, the chart paints plain white, shows no dialog and marks the background as
  // given up. Later Feeds do not look for the file again, but the trace is still drawn.
  void NoBackground_plainWhite_noMessage_andNoFurtherTries() {
    Main->ShowInput1Click();
    Feed(std::vector<int>(2048, 128));
    QImage image = Chart();
    QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(5, 5), qRgb(255, 255, 255));
    QVERIFY(window_->InputGraph->BackgroundGivenUp());
    QVERIFY(f_->dialogs.shown.empty());
    // The picture turning up later is not read.
    CopyShippedBackground();
    Feed(std::vector<int>(2048, 128));
    image = Chart();
    QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
    QVERIFY(LimeInRow(image, static_cast<int>(std::lround((image.height() - 1) * 127.0 / 255.0))) > 0);
  }

  // A file that exists but cannot be decoded counts the same as a missing one.
  void UnreadablePicture_countsAsAbsent() {
    QFile bad(QStringLiteral("inputbackground.bmp"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    Main->ShowInput1Click();
    Feed(std::vector<int>(2048, 128));
    QCOMPARE(Chart().pixel(3, 3), qRgb(255, 255, 255));
    QVERIFY(window_->InputGraph->BackgroundGivenUp());
  }

  // After the resize the chart is 800 wide. Samples at 255 lie on the top row, and more than 700
  // lime pixels there show the trace stretched to the new width.
  void Resize_scalesTheTrace() {
    Main->ShowInput1Click();
    std::vector<int> samples(2048, 255);
    Feed(samples);
    window_->resize(800, 300);
    const QImage image = Chart();
    QCOMPARE(image.width(), 800);
    QVERIFY(LimeInRow(image, 0) > 700);
  }

  // ShowInput starts false and stays true once set. Closing the window does not clear it, and a
  // second click shows the window again.
  void ShowInput1Click_setsTheFlagForGood() {
    QVERIFY(!Main->ShowInput);
    Main->ShowInput1Click();
    QVERIFY(Main->ShowInput);
    QVERIFY(window_->isVisible());
    window_->close();
    QVERIFY(Main->ShowInput);
    Main->ShowInput1Click();
    QVERIFY(window_->isVisible());
  }
};

// QTEST_MAIN runs each private slot as a test, with init before it and cleanup after it.
QTEST_MAIN(AudioInputTest)
#include "AudioInputTest.moc"
