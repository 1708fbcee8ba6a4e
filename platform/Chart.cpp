#include "platform/Chart.h"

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

void TChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPixmap tile;
  if (!backgroundGivenUp_ && !BackgroundFile.isEmpty()) {
    QImageReader reader(BackgroundFile);
    const QImage image = reader.read();
    if (image.isNull()) {
      backgroundGivenUp_ = true;  // no message, and no further tries
    } else {
      tile = QPixmap::fromImage(image);
    }
  }
  if (tile.isNull()) {
    painter.fillRect(rect(), Qt::white);
  } else {
    painter.drawTiledPixmap(rect(), tile, QPoint(0, 0));
  }

  const auto segments = tavro::TraceSegments(items_, Ranges, width(), height());
  if (segments.empty()) return;
  std::vector<QLineF> lines;
  lines.reserve(segments.size());
  for (const auto& s : segments) lines.emplace_back(s.From.X, s.From.Y, s.To.X, s.To.Y);
  painter.setPen(QPen(DataColor, LineWidth));
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}
