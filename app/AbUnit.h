#pragma once
// The About box "About": a fixed-size dialog, client 520 x 232, centred on
// the screen, with the program's picture on the left and the emblem,
// credits, name, version and the default "OK" button on the right. Created
// once at start-up; TMain::About1Click runs it modally any number of times.
// No handlers of its own: OK, Enter and the close box all close it.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QLabel* Image2 = nullptr;        // the splash picture, stretched to 337 x 233
  QLabel* Image1 = nullptr;        // the emblem, 70 x 70 in a 73 x 73 frame
  QLabel* Credits = nullptr;       // lines of credits text
  QLabel* ProductName = nullptr;   // "Tavro for Windows"
  QLabel* Version = nullptr;       // "Version 1.5"
  QPushButton* OKButton = nullptr;  // "OK", the default button

 protected:
  void showEvent(QShowEvent* event) override;
};
