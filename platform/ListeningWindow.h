#pragma once
// A window that listens to the shared precise capture (TSharedCapture)
// while it is shown: the Tuner (tuner/TunerWindow.h) and the Chord Finder
// (chords/ChordFinder.h). It joins the capture when it is shown, leaves it
// when it is hidden or goes, tells its View menu item through
// VisibilityChanged, and answers two keys itself: F1 opens its help topic,
// Escape hides it.
//
// A subclass implements the listener's calls (ICaptureListener) and may
// act on the window being shown (before it joins) and hidden (after it left).
// Its destructor calls StopListening() first, so that no capture call
// reaches a half-destroyed window. User-interface thread only.
#include <QWidget>
#include <cstdint>

#include "platform/SharedCapture.h"

class IHelpViewer;

class TListeningWindow : public QWidget, protected ICaptureListener {
  Q_OBJECT
 public:
  // capture, help: not owned; either may be null (nothing heard, no help).
  // helpContext: the help topic F1 opens.
  TListeningWindow(TSharedCapture* capture, IHelpViewer* help, std::int64_t helpContext, QWidget* parent);
  ~TListeningWindow() override;

  // The window has joined the capture and the capture runs.
  bool Capturing() const;

 signals:
  // The window was shown (true) or hidden (false); its View menu item's
  // check follows it.
  void VisibilityChanged(bool visible);

 protected:
  // Called when the window is shown, before it joins the capture.
  virtual void Showing() {}
  // Called when the window is hidden, after it has left the capture.
  virtual void Hidden() {}
  // Leaves the capture if joined; safe to call again.
  void StopListening();

  TSharedCapture* Capture() const { return capture_; }
  IHelpViewer* Help() const { return help_; }

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TSharedCapture* capture_;
  IHelpViewer* help_;
  std::int64_t helpContext_;
  bool listening_ = false;  // joined the shared capture
};
