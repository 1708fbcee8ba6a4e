#pragma once
#include <QDialog>

// The About box. (Stub; the shell fills it in.)
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
};
