#include "sampler/AudUnit.h"

#include <QVBoxLayout>

#include "platform/Chart.h"
#include "platform/OuterSize.h"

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

  // Without a frame the client is the whole designed outer size; once the
  // window manager has framed the window, the frame is taken off.
  move(kDesignedLeft, kDesignedTop);
  resize(kDesignedWidth, kDesignedHeight);
  TOuterSize::Keep(this, QSize(kDesignedWidth, kDesignedHeight));
}
