// The input waveform window offscreen: its design, the chart's display list
// and what it paints, the tiled background and its absence, View > Show Input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/MainUnit.h"
#include "platform/Chart.h"
#include "sampler/AudUnit.h"
#include "tests/support/Recorders.h"

namespace {

const QRgb kLime = qRgb(0, 255, 0);
const QRgb kTileGrid = qRgb(30, 46, 52);   // the shipped tile's top and left edge
const QRgb kTileField = qRgb(16, 22, 26);  // the rest of the tile

class AudioInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("tavro_audio_input_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    services_.Dialogs = &dialogs_;
    form_ = std::make_unique<TMain>(services_);
    Main = form_.get();
    dialogs_.shown.clear();
    window_ = std::make_unique<TAudioInput>();
    AudioInput = window_.get();
  }
  void TearDown() override {
    AudioInput = nullptr;
    window_.reset();
    form_.reset();
    Main = nullptr;
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  static void CopyShippedBackground() {
    const char* source = std::getenv("TAVRO_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "run through ctest";
    std::filesystem::copy_file(std::filesystem::path(source) / "data" / "inputbackground.bmp", "inputbackground.bmp");
  }
  // One buffer as the data-notification handler draws it.
  void Feed(const std::vector<int>& samples) {
    TChart* chart = window_->InputGraph;
    chart->ClearGraph();
    chart->MoveTo(0.0, 128.0);
    for (std::size_t n = 0; n < samples.size(); ++n) chart->DrawTo(static_cast<double>(n), samples[n]);
    chart->ShowGraph();
  }
  QImage Chart() const { return window_->InputGraph->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  static int LimeInRow(const QImage& image, int y) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == kLime ? 1 : 0;
    return n;
  }

  std::filesystem::path previous_, dir_;
  RecordingDialogs dialogs_;
  TServices services_;
  std::unique_ptr<TMain> form_;
  std::unique_ptr<TAudioInput> window_;
};

TEST_F(AudioInputTest, Design) {
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Audio Input"));
  EXPECT_TRUE(window_->isWindow());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(window_->frameGeometry(), QRect(339, 105, 403, 244));
  EXPECT_EQ(window_->font().pixelSize(), 11);
  TChart* chart = window_->InputGraph;
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->objectName(), QStringLiteral("InputGraph"));
  EXPECT_EQ(chart->Ranges.LoX, 0.0);
  EXPECT_EQ(chart->Ranges.HiX, 2048.0);
  EXPECT_EQ(chart->Ranges.LoY, 0.0);
  EXPECT_EQ(chart->Ranges.HiY, 255.0);
  EXPECT_EQ(chart->DataColor, QColor(0, 255, 0));
  EXPECT_EQ(chart->LineWidth, 1);
  EXPECT_EQ(chart->BackgroundFile, QStringLiteral("inputbackground.bmp"));
  window_->show();
  EXPECT_EQ(chart->geometry(), window_->rect()) << "the chart fills the client area";
}

TEST_F(AudioInputTest, DisplayList_holdsOneBuffersTrace) {
  Feed(std::vector<int>(2048, 128));
  Feed(std::vector<int>(2048, 128));
  const auto& list = window_->InputGraph->DisplayList();
  ASSERT_EQ(list.size(), 2049u) << "cleared for every buffer";
  EXPECT_EQ(list.front(), (tavro::TChartItem{tavro::TChartOp::MoveTo, 0.0, 128.0}));
  EXPECT_EQ(list.back(), (tavro::TChartItem{tavro::TChartOp::DrawTo, 2047.0, 128.0}));
  window_->InputGraph->ClearGraph();
  EXPECT_TRUE(window_->InputGraph->DisplayList().empty());
}

TEST_F(AudioInputTest, Silence_drawsOneLimeLineHalfwayUp_overTheTiledBackground) {
  CopyShippedBackground();
  Main->ShowInput1Click();
  Feed(std::vector<int>(2048, 128));
  const QImage image = Chart();
  const int h = image.height();
  const int half = static_cast<int>(std::lround((h - 1) * 127.0 / 255.0));
  EXPECT_GT(LimeInRow(image, half), image.width() * 9 / 10);
  for (int y = 0; y < h; ++y) {
    if (y != half) {
      EXPECT_EQ(LimeInRow(image, y), 0) << "row " << y;
    }
  }
  // The tile repeats from the top-left corner every 32 pixels.
  EXPECT_EQ(image.pixel(0, 0), kTileGrid);
  EXPECT_EQ(image.pixel(5, 5), kTileField);
  EXPECT_EQ(image.pixel(32, 5), kTileGrid);
  EXPECT_EQ(image.pixel(37, 64), kTileGrid);
  EXPECT_EQ(image.pixel(37, 70), kTileField);
  EXPECT_FALSE(window_->InputGraph->BackgroundGivenUp());
}

TEST_F(AudioInputTest, Zigzag_fillsTheChartFromBottomToTop) {
  std::vector<int> samples(2048);
  for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = n % 2 == 0 ? 0 : 255;
  Main->ShowInput1Click();
  Feed(samples);
  const QImage image = Chart();
  EXPECT_GT(LimeInRow(image, 0), image.width() * 9 / 10);
  EXPECT_GT(LimeInRow(image, image.height() - 1), image.width() * 9 / 10);
  EXPECT_GT(LimeInRow(image, image.height() / 2), image.width() * 9 / 10);
}

TEST_F(AudioInputTest, NoBackground_plainWhite_noMessage_andNoFurtherTries) {
  Main->ShowInput1Click();
  Feed(std::vector<int>(2048, 128));
  QImage image = Chart();
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_TRUE(window_->InputGraph->BackgroundGivenUp());
  EXPECT_TRUE(dialogs_.shown.empty());
  // The picture turning up later is not read.
  CopyShippedBackground();
  Feed(std::vector<int>(2048, 128));
  image = Chart();
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_GT(LimeInRow(image, static_cast<int>(std::lround((image.height() - 1) * 127.0 / 255.0))), 0);
}

TEST_F(AudioInputTest, UnreadablePicture_countsAsAbsent) {
  std::ofstream("inputbackground.bmp", std::ios::binary) << "not a picture";
  Main->ShowInput1Click();
  Feed(std::vector<int>(2048, 128));
  EXPECT_EQ(Chart().pixel(3, 3), qRgb(255, 255, 255));
  EXPECT_TRUE(window_->InputGraph->BackgroundGivenUp());
}

TEST_F(AudioInputTest, Resize_scalesTheTrace) {
  Main->ShowInput1Click();
  std::vector<int> samples(2048, 255);
  Feed(samples);
  window_->resize(800, 300);
  const QImage image = Chart();
  EXPECT_EQ(image.width(), 800);
  EXPECT_GT(LimeInRow(image, 0), 700);
}

TEST_F(AudioInputTest, ShowInput1Click_setsTheFlagForGood) {
  EXPECT_FALSE(Main->ShowInput);
  Main->ShowInput1Click();
  EXPECT_TRUE(Main->ShowInput);
  EXPECT_TRUE(window_->isVisible());
  window_->close();
  EXPECT_TRUE(Main->ShowInput);
  Main->ShowInput1Click();
  EXPECT_TRUE(window_->isVisible());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
