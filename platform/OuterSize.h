#pragma once
// The designed outer size of a top-level window: width and height with the
// window manager's frame and caption included. Qt sizes a window by its
// client area, and the frame is known only once the window manager has
// framed the window, which happens after it is first shown. So the window
// is given its client size first (by its constructor), and once the frame
// is known the client becomes the outer size less the frame.
//
// Used by the windows whose outer size is designed: the control form
// (299 x 245), the splash form (362 x 247), the fretboard (703 x 178) and the
// Audio Input window (403 x 244). Runs on the user-interface thread.
#include <QObject>
#include <QSize>

class QWidget;

class TOuterSize : public QObject {
 public:
  // Watches window (a top-level widget, which owns the watcher) and, at the
  // first show, move, resize or activation after the frame became known,
  // resizes its client to outer (pixels, frame included) less the frame;
  // once only, so a size the user gives the window later stays. Without a
  // frame (an X server without a window manager) the window keeps the client
  // size its constructor gave it.
  static TOuterSize* Keep(QWidget* window, QSize outer);

  // True once the frame was known and the outer size applied.
  bool Applied() const { return applied_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TOuterSize(QWidget* window, QSize outer);
  void TryApply();

  QWidget* window_;
  QSize outer_;
  bool applied_ = false;
};
