#include "platform/OuterSize.h"

#include <QEvent>
#include <QWidget>

TOuterSize* TOuterSize::Keep(QWidget* window, QSize outer) { return new TOuterSize(window, outer); }

TOuterSize::TOuterSize(QWidget* window, QSize outer) : QObject(window), window_(window), outer_(outer) {
  window->installEventFilter(this);
}

bool TOuterSize::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && !applied_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowActivate:
        TryApply();
        break;
      default: break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void TOuterSize::TryApply() {
  if (!window_->isVisible()) return;
  // frameGeometry() is the client geometry until the window manager has
  // reported its frame (_NET_FRAME_EXTENTS on X11); on an X server without
  // a window manager there is none (the offscreen platform draws 2 pixels).
  const QSize frame = window_->frameGeometry().size() - window_->size();
  if (frame.width() <= 0 && frame.height() <= 0) return;
  applied_ = true;
  window_->removeEventFilter(this);
  window_->resize(outer_ - frame);
}
