#pragma once
// Which buttons of the media player bar are enabled while AutoEnable is on:
// the rules of the form library's media player, as a pure function of the
// buttons enabled before, what just happened and what the device can do.
// Plain C++ (tavro_core); the bar (player/MediaPlayer) calls it after
// every command it carries out.
#include "player/MediaTypes.h"

namespace tavro {

// What just happened to the device.
enum class TMediaEvent {
  Opened,   // a device was opened: everything but Pause and Stop, as the device allows
  Closed,   // nothing is open: no button
  Played,   // Play or Record started: Pause and Stop on, Play and Record off
  Recorded,
  Halted,   // Pause or Stop, or playing came to its end: Play and Record on, Pause and Stop off
  Moved,    // Next, Prev, Step, Back or Eject: no change
};

// The enabled buttons after `event`, from those enabled before. Buttons the
// device cannot use (Play without CanPlay, Record without CanRecord, Step
// and Back without CanStep, Eject without CanEject) are never enabled.
TButtonSet AutoEnabledButtons(TButtonSet before, TMediaEvent event, const TMediaCapabilities& caps);

// The button set of a device that just opened.
TButtonSet ButtonsAfterOpen(const TMediaCapabilities& caps);

}  // namespace tavro

// The media player's own names, as the forms and back ends use them.
using tavro::TMediaEvent;
using tavro::AutoEnabledButtons;
using tavro::ButtonsAfterOpen;
