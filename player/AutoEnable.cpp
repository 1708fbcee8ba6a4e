/*
 * Maps an event and the buttons enabled before it to the buttons enabled after. Opened and Closed
 * replace the set, Played/Recorded and Halted swap Play and Record against Pause and Stop, and
 * Moved keeps it; each result is then masked by Allowed.
 */
#include "player/AutoEnable.h"

namespace tavro {

namespace {

TButtonSet Allowed(const TMediaCapabilities& caps) {
  return TButtonSet::All()
      .With(btPlay, caps.CanPlay)
      .With(btRecord, caps.CanRecord)
      .With(btStep, caps.CanStep)
      .With(btBack, caps.CanStep)
      .With(btEject, caps.CanEject);
}

}  // namespace

TButtonSet ButtonsAfterOpen(const TMediaCapabilities& caps) {
  return TButtonSet::All().Without(btPause).Without(btStop) & Allowed(caps);
}

TButtonSet AutoEnabledButtons(TButtonSet before, TMediaEvent event, const TMediaCapabilities& caps) {
  TButtonSet after = before;
  switch (event) {
    case TMediaEvent::Opened: after = ButtonsAfterOpen(caps); break;
    case TMediaEvent::Closed: after = TButtonSet{}; break;
    case TMediaEvent::Played:
    case TMediaEvent::Recorded:
      after = before.Without(btPlay).Without(btRecord).With(btPause).With(btStop);
      break;
    case TMediaEvent::Halted:
      after = before.With(btPlay).With(btRecord).Without(btPause).Without(btStop);
      break;
    case TMediaEvent::Moved: break;
  }
  // The mask applies after every event: Halted on a device without CanRecord adds Record above and
  // drops it again here.
  return after & Allowed(caps);
}

}  // namespace tavro
