#include "platform/Chart.h"

#include <sys/stat.h>

#include <QFile>
#include <QImageReader>
#include <QLineF>
#include <QPainter>
#include <QPixmap>

TChart::TChart(QWidget* parent) : QWidget(parent) {
  // The chart paints every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TChart::ClearGraph() { items_.clear(); }

void TChart::MoveTo(double x, double y) { items_.push_back({tavro::TChartOp::MoveTo, x, y}); }

void TChart::DrawTo(double x, double y) { items_.push_back({tavro::TChartOp::DrawTo, x, y}); }

void TChart::ShowGraph() {
  if (isVisible()) repaint();
}

namespace {

// What tells one version of a file from another: device, inode, size and
// modification time. Empty when the file cannot be looked at.
std::optional<TChart::TFileStamp> StampOf(const QString& name) {
  struct stat st {};
  if (::stat(QFile::encodeName(name).constData(), &st) != 0) return std::nullopt;
  return TChart::TFileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

}  // namespace

const QPixmap* TChart::Background() {
  if (backgroundGivenUp_ || BackgroundFile.isEmpty()) return nullptr;
  // The file is looked at for every redraw; it is decoded again only when it
  // is another file or has changed since it was last decoded.
  const std::optional<TFileStamp> stamp = StampOf(BackgroundFile);
  if (!stamp || tileFile_ != BackgroundFile || tileStamp_ != stamp) {
    QImageReader reader(BackgroundFile);
    const QImage image = reader.read();
    if (image.isNull()) {
      backgroundGivenUp_ = true;  // no message, and no further tries
      tile_ = QPixmap();
      backdrop_ = QPixmap();
      return nullptr;
    }
    tile_ = QPixmap::fromImage(image);
    tileFile_ = BackgroundFile;
    tileStamp_ = stamp;
    backdrop_ = QPixmap();
  }
  // The picture tiled over the whole plot area, made once per size.
  const qreal ratio = devicePixelRatioF();
  if (backdrop_.isNull() || backdrop_.deviceIndependentSize().toSize() != size() ||
      backdrop_.devicePixelRatio() != ratio) {
    backdrop_ = QPixmap(size() * ratio);
    backdrop_.setDevicePixelRatio(ratio);
    QPainter tiler(&backdrop_);
    tiler.drawTiledPixmap(rect(), tile_, QPoint(0, 0));
  }
  return &backdrop_;
}

void TChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (const QPixmap* background = Background()) {
    painter.drawPixmap(0, 0, *background);
  } else {
    painter.fillRect(rect(), Qt::white);
  }

  const auto segments = tavro::TraceSegments(items_, Ranges, width(), height());
  if (segments.empty()) return;
  std::vector<QLineF> lines;
  lines.reserve(segments.size());
  for (const auto& s : segments) lines.emplace_back(s.From.X, s.From.Y, s.To.X, s.To.Y);
  painter.setPen(QPen(DataColor, LineWidth));
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}
