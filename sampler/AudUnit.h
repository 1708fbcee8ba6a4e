#pragma once
// The input waveform window "Audio Input": the chart InputGraph filling the
// client area, showing each analysed buffer's raw samples over a tiled
// background picture. The window has no code of its own: the
// data-notification handler feeds the chart (ClearGraph, MoveTo, DrawTo,
// ShowGraph) and View > Show Input shows the window.
#include <QWidget>

class TChart;

class TAudioInput : public QWidget {
  Q_OBJECT
 public:
  // Created hidden at start-up as the one instance AudioInput: caption
  // "Audio Input", outer size 403 x 244 at (339, 105), "MS Sans Serif" 11 px,
  // an ordinary sizeable top-level window.
  explicit TAudioInput(QWidget* parent = nullptr);

  // The chart: x 0..2048 (sample number), y 0..255 (sample value), no
  // margins or grid, lime trace 1 pixel wide, "inputbackground.bmp" from the
  // current directory tiled behind it. Owned by the window.
  TChart* InputGraph = nullptr;
};
