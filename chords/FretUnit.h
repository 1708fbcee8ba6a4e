#pragma once
#include <QWidget>

// The fretboard window "Fretboard". (Stub; the windows work fills it in.)
class TFretboard : public QWidget {
  Q_OBJECT
 public:
  explicit TFretboard(QWidget* parent = nullptr);
};
