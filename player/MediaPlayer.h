#pragma once
// The media player bar (TMediaPlayer of the forms): a row of buttons (Play,
// Pause, Stop, Next, Prev, Step, Back, Record, Eject) over one media device
// at a time, in place of the Media Control Interface. The device is a back
// end (player/backends/MediaBackend.h) that the factory picks at each open
// from the settings FileName, DeviceType and Shareable.
//
// Used by the media player page (player/MediaPage.cpp): the page
// writes the settings, opens, and reads Length, Position, Tracks and Error;
// the bar's own buttons do the playing. Everything runs on the
// user-interface thread.
//
// Errors: Open raises std::runtime_error when the device cannot be opened
// (its text says why: the file cannot be read, no device plays this kind of
// file, no drive, no disc) and leaves nothing open. Length, Tracks, Step and
// the button commands raise "No MCI device open" with nothing open, and the
// commands raise the device's text when they fail. Position and Mode never
// raise. Error() is the code of the last command (0: success), as MCI's.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "player/AutoEnable.h"
#include "player/BarLayout.h"
#include "player/backends/MediaBackend.h"
#include "player/MediaTypes.h"

class TMediaPlayer : public QWidget {
  Q_OBJECT

 public:
  // factory: picks the device for each open; not owned, may be null (then
  // every open fails: no media devices).
  explicit TMediaPlayer(IMediaBackendFactory* factory, QWidget* parent = nullptr);
  ~TMediaPlayer() override;

  // --- settings, read at the next Open ---
  QString FileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  TMPDeviceTypes DeviceType() const { return deviceType_; }
  void SetDeviceType(TMPDeviceTypes type) { deviceType_ = type; }
  bool Shareable() const { return shareable_; }
  void SetShareable(bool shareable) { shareable_ = shareable; }
  // On: the buttons follow the open device and what it is doing.
  bool AutoEnable() const { return autoEnable_; }
  void SetAutoEnable(bool on) { autoEnable_ = on; }
  TButtonSet VisibleButtons() const { return visible_; }
  void SetVisibleButtons(TButtonSet buttons);
  // The buttons that can be pressed now (AutoEnable rewrites them).
  TButtonSet EnabledButtons() const { return enabled_; }
  void SetEnabledButtons(TButtonSet buttons);
  // The buttons whose glyph is drawn in colour (the others in black).
  TButtonSet ColoredButtons() const { return colored_; }
  void SetColoredButtons(TButtonSet buttons);
  // The step size in frames (Step and Back move this many video frames).
  // Open sets it to a tenth of the length.
  std::int32_t Frames() const { return frames_; }
  void SetFrames(std::int32_t frames) { frames_ = frames; }

  // --- operations ---
  // Closes what is open, then opens a device for the settings.
  void Open();
  // Closes the device (nothing happens when none is open).
  void Close();
  void Play();
  void Pause();  // pauses; a second Pause while paused resumes
  void Stop();
  void Next();
  void Previous();
  void Step();  // Frames frames forward; only a device with video moves
  void Back();  // Frames frames back; only a device with video moves
  void StartRecording();  // no device here records: fails
  void Eject();
  // In the device's time format (ms for files; MSF length / TMSF position
  // for a CD). Length and Tracks raise "No MCI device open" with nothing
  // open; Position then answers 0 (Error() says why).
  std::uint32_t Length();
  std::uint32_t Position();
  std::uint32_t Tracks();
  TMPModes Mode();
  std::uint32_t Error() const { return error_; }
  QString ErrorMessage() const { return errorText_; }
  bool IsOpen() const { return backend_ != nullptr; }
  TMediaCapabilities Capabilities() const { return caps_; }

  // --- the bar ---
  // Width of the visible buttons side by side; the bar's size hint.
  int MinimumBarWidth() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Where a visible button is drawn (empty when hidden).
  QRect ButtonRect(TMPBtnType button) const;
  // What pressing an enabled button does (a disabled or hidden one: nothing).
  // A command's error is raised to the caller.
  void ClickButton(TMPBtnType button);
  // Where the error of a button pressed with the mouse or the keyboard goes:
  // the control form hands in its default error box. Without a sink the
  // error is written to the log. Either way it stops here, so it never
  // unwinds through the toolkit's event frames.
  void SetErrorSink(std::function<void(const std::exception&)> sink) { errorSink_ = std::move(sink); }

  static constexpr int kButtonWidth = TBarLayout::kButtonWidth;  // pixels a button adds to the bar
  static constexpr int kBarHeight = TBarLayout::kBarHeight;

 signals:
  // After a button's command ran (also when it raised).
  void ButtonClicked(TMPBtnType button);
  // The device changed mode by itself (playing came to its end).
  void ModeChanged(TMPModes mode);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // ClickButton for a press of the mouse or the keyboard.
  void ClickFromInput(TMPBtnType button);
  std::function<void(const std::exception&)> errorSink_;
  void RequireOpen();
  // Takes a command's result: sets Error; raises its text when it failed.
  void Take(const TMediaStatus& status);
  void AutoButtons(TMediaEvent event);
  void AfterMove();
  int ButtonAt(const QPoint& p) const;
  // The geometry of the visible buttons at the bar's current height.
  TBarLayout Layout() const;
  void MoveFocus(int direction);

  IMediaBackendFactory* factory_;
  std::unique_ptr<IMediaBackend> backend_;
  QString fileName_;
  TMPDeviceTypes deviceType_ = dtAutoSelect;
  bool shareable_ = false;
  bool autoEnable_ = true;
  TButtonSet visible_ = TButtonSet::All();
  TButtonSet enabled_ = TButtonSet::All();
  TButtonSet colored_ = TButtonSet::All();
  std::int32_t frames_ = 0;
  std::uint32_t error_ = 0;
  QString errorText_;
  TMediaCapabilities caps_;
  int pressed_ = -1;      // button held down by the mouse
  bool pressedIn_ = false;  // the mouse is still over it
  int focused_ = 0;       // button the keyboard presses
};
