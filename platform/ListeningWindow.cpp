/*
 * Ties the window's shown state to its place in the shared capture: a program's show calls Showing
 * and joins, a hide leaves and calls Hidden, and each then emits VisibilityChanged. listening_
 * keeps every Join paired with one Leave.
 */
#include "platform/ListeningWindow.h"

#include <QKeyEvent>
#include <QShowEvent>

#include "platform/HelpCommand.h"

TListeningWindow::TListeningWindow(TSharedCapture* capture, IHelpViewer* help, std::int64_t helpContext,
                                   QWidget* parent)
    : QWidget(parent), capture_(capture), help_(help), helpContext_(helpContext) {}

TListeningWindow::~TListeningWindow() { StopListening(); }

bool TListeningWindow::Capturing() const { return listening_ && capture_->Capturing(); }

void TListeningWindow::StopListening() {
  if (!listening_) return;
  listening_ = false;
  capture_->Leave(this);
}

void TListeningWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous shows and hides come from the window system, as on minimising or restoring, and
  // change nothing, so a minimised window keeps listening.
  if (event->spontaneous()) return;  // the window system's, e.g. a restore from the taskbar
  Showing();
  if (capture_ && !listening_) {
    listening_ = true;
    capture_->Join(this);
  }
  emit VisibilityChanged(true);
}

void TListeningWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  StopListening();
  Hidden();
  emit VisibilityChanged(false);
}

void TListeningWindow::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F1) {
    // F1 and Escape are accepted even with no help viewer; any other key goes to QWidget, which
    // leaves it for the parent.
    if (help_) help_->HelpCommand(hcContext, helpContext_);
  } else if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Escape) {
    hide();
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}
