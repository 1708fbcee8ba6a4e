/*
 * Builds the splash window: a picture label covering the whole client area, with three coloured
 * text labels placed over it at fixed pixel positions. MakeLabel creates each text label with its
 * font family, pixel size and colour, then sizes it to its text. resizeEvent keeps the picture
 * covering the client area as the window's size changes.
 */
#include "app/SpUnit.h"

#include <QLabel>

#include "app/Pictures.h"
#include "platform/OuterSize.h"

namespace {
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QString& family, int pixels,
                  const QColor& colour, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  QFont font(family);
  font.setPixelSize(pixels);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->setAutoFillBackground(false);  // transparent over the picture
  label->move(at);
  label->adjustSize();
  return label;
}
}  // namespace

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("SplashForm"));
  setWindowTitle(QStringLiteral("SplashForm"));
  // Closing the splash window does not end the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  QFont formFont(QStringLiteral("MS Sans Serif"));
  formFont.setPixelSize(11);
  setFont(formFont);
  // Outer 362 x 247 at (200, 108) with the designed frame: client 354 x 220
  // where there is no frame; once the window manager has framed the
  // window, the outer size becomes 362 x 247.
  move(200, 108);
  resize(354, 220);
  TOuterSize::Keep(this, QSize(362, 247));

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(PictureFor(kSplashPicture, devicePixelRatioF()));
  // The pixmap is stretched to whatever the label's geometry is, so a framed or resized window
  // still shows it whole.
  Image1->setScaledContents(true);
  Image1->setGeometry(rect());

  Label1 = MakeLabel(this, "Label1", QStringLiteral("Tavro for Windows"), QStringLiteral("Tahoma"), 27,
                     QColor(128, 0, 128), {8, 8});
  Label2 = MakeLabel(this, "Label2", QStringLiteral("Version 1.5"), QStringLiteral("Arial"), 19,
                     QColor(0, 128, 128), {8, 40});
  Label3 = MakeLabel(this, "Label3", QStringLiteral("by the Tavro authors"), QStringLiteral("MS Sans Serif"), 16,
                     Qt::black, {208, 200});
}

void TSplashForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Image1 is null until the constructor creates it, which happens after the first resize call.
  if (Image1) Image1->setGeometry(rect());
}
