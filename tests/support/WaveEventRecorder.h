#pragma once
// A window stand-in for wave device tests: records every posted TWaveEvent
// (kind, handle, header, and the header's BytesRecorded and Flags as they
// were when the event was handled) and waits for them with a bound.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QTest>
#include <vector>

#include "platform/WaveInput.h"

class WaveEventRecorder : public QObject {
 public:
  struct Seen {
    TWaveEvent::Kind kind;
    TWaveHandle handle;
    TWaveHeader* header;
    std::uint32_t bytesRecorded;
    std::uint32_t flags;
  };
  std::vector<Seen> seen;

  int Count(TWaveEvent::Kind kind) const {
    int n = 0;
    for (const Seen& s : seen) n += s.kind == kind ? 1 : 0;
    return n;
  }
  // Handles events until count events of kind have been seen in all, or
  // timeoutMs has passed; true when they were seen.
  bool WaitFor(TWaveEvent::Kind kind, int count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (Count(kind) < count && !deadline.hasExpired()) QTest::qWait(5);
    return Count(kind) >= count;
  }
  // Handles events for ms milliseconds.
  static void Spin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QTest::qWait(5);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != TWaveEvent::EventType()) return QObject::event(e);
    auto* w = static_cast<TWaveEvent*>(e);
    TWaveHeader* h = w->header();
    seen.push_back({w->kind(), w->handle(), h, h ? h->BytesRecorded : 0, h ? h->Flags : 0});
    return true;
  }
};
