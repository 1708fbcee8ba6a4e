#pragma once
// The keys every listening window (the Tuner, the Chord Finder) answers
// itself: F1 opens its help topic, Esc hides it. Called from their
// keyPressEvent on the user-interface thread.
#include <QKeyEvent>
#include <QWidget>
#include <cstdint>

#include "platform/HelpCommand.h"

// True (and the event accepted) when event was F1 or Esc without modifiers:
// F1 shows the help topic context through help (may be null), Esc hides
// window. False for any other key, which the caller passes on.
inline bool HandleListeningWindowKey(QWidget* window, QKeyEvent* event, IHelpViewer* help, std::int64_t context) {
  if (event->modifiers() != Qt::NoModifier) return false;
  if (event->key() == Qt::Key_F1) {
    if (help) help->HelpCommand(hcContext, context);
  } else if (event->key() == Qt::Key_Escape) {
    window->hide();
  } else {
    return false;
  }
  event->accept();
  return true;
}
