#pragma once
// The splash form "SplashForm": shown by main() while the forms are built,
// then destroyed before the message loop starts. An ordinary window with the
// program's picture stretched over its client area and three transparent
// labels: the name, the version and a line of credits. No handlers.
#include <QWidget>

class QLabel;

class TSplashForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSplashForm(QWidget* parent = nullptr);

  QLabel* Image1 = nullptr;  // the picture, 320 x 202, stretched to the client area
  QLabel* Label1 = nullptr;  // "Tavro for Windows"
  QLabel* Label2 = nullptr;  // "Version 1.5"
  QLabel* Label3 = nullptr;  // credits

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
