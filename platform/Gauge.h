#pragma once
#include <QWidget>

// A gauge: a bar that fills by progress within [MinValue, MaxValue],
// horizontal or vertical, with bar and background colours and an optional
// percentage text. (Stub; the shell fills it in.)
class TGauge : public QWidget {
  Q_OBJECT
 public:
  explicit TGauge(QWidget* parent = nullptr) : QWidget(parent) {}
};
