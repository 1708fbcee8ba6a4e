#include "sampler/AudUnit.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/Chart.h"

namespace {

constexpr int kDesignedLeft = 339;
constexpr int kDesignedTop = 105;
constexpr int kDesignedWidth = 403;   // outer
constexpr int kDesignedHeight = 244;  // outer

}  // namespace

TAudioInput::TAudioInput(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("AudioInput"));
  setWindowTitle(QStringLiteral("Audio Input"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);

  InputGraph = new TChart(this);
  InputGraph->setObjectName(QStringLiteral("InputGraph"));
  InputGraph->Ranges = {0.0, 2048.0, 0.0, 255.0};
  InputGraph->DataColor = QColor(0, 255, 0);
  InputGraph->LineWidth = 1;
  InputGraph->BackgroundFile = QStringLiteral("inputbackground.bmp");
  auto* layout = new QVBoxLayout(this);  // the chart fills the client area
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(InputGraph);

  move(kDesignedLeft, kDesignedTop);
  resize(kDesignedWidth, kDesignedHeight);
}

void TAudioInput::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (outerSizeSet_) return;
  outerSizeSet_ = true;
  // The designed size is the outer size: take the frame off once it is known.
  const QSize frame = frameGeometry().size() - size();
  if (frame.width() > 0 || frame.height() > 0) resize(QSize(kDesignedWidth, kDesignedHeight) - frame);
}
