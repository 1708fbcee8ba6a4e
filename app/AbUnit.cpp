/*
 * Builds the About dialog's widgets at fixed pixel places in the constructor, then centres the
 * dialog on the primary screen each time it is shown. A local helper makes each one-line text
 * label, placed at a point and sized to its text. The two pictures are requested at the dialog's
 * device pixel ratio. The OK button is both default and auto-default and accepts the dialog.
 */
#include "app/AbUnit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/Pictures.h"

namespace {
// Only the position is fixed; adjustSize gives the label the width and height its text needs.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setAutoFillBackground(false);
  label->move(at);
  label->adjustSize();
  return label;
}
}  // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  // Closing this box never counts toward quitting the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  setModal(true);
  QFont formFont(QStringLiteral("MS Sans Serif"));
  formFont.setPixelSize(11);
  setFont(formFont);
  setFixedSize(520, 232);

  Image2 = new QLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setPixmap(PictureFor(kSplashPicture, devicePixelRatioF()));
  Image2->setScaledContents(true);
  // The splash picture is stretched to fill 337 x 233 at the left edge.
  Image2->setGeometry(0, 0, 337, 233);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(PictureFor(kEmblemPicture, devicePixelRatioF()));
  // Without scaled contents the emblem keeps its own size, anchored top-left in its 73 x 73 frame.
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // not stretched
  Image1->setGeometry(392, 8, 73, 73);

  Credits = new QLabel(QStringLiteral("A note finder, chord chart\nand player for guitarists.\n"
                                      "Written by the Tavro authors."),
                       this);
  Credits->setObjectName(QStringLiteral("Credits"));
  Credits->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Credits->setGeometry(340, 86, 180, 46);

  ProductName = MakeLabel(this, "ProductName", QStringLiteral("Tavro for Windows"), {388, 136});
  Version = MakeLabel(this, "Version", QStringLiteral("Version 1.5"), {402, 152});

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(391, 204, 75, 25);
  OKButton->setDefault(true);
  OKButton->setAutoDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::showEvent(QShowEvent* event) {
  // Centred on the screen at every showing.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // For an available area of 1920 x 1040 at (0, 0), the centre is (959, 519), so the 520 x 232
    // dialog moves to (699, 403); with no primary screen the position is left unchanged.
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(event);
}
