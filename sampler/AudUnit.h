#pragma once
#include <QWidget>

// The input waveform window "Audio Input". (Stub; the windows work fills it in.)
class TAudioInput : public QWidget {
  Q_OBJECT
 public:
  explicit TAudioInput(QWidget* parent = nullptr);
};
