#pragma once
// The program's settings file, shared by every window that keeps a setting
// (the input device choice, the Tuner window's own keys): an INI file in the
// XDG config folder, $XDG_CONFIG_HOME/tavro/tavro.ini (~/.config/tavro/tavro.ini).
//
// Keys are "Group/Key", one group a concern. Known keys:
//   Input/Device   the sound server's source name to capture from; absent or
//                  "" for the server's default source (TInputChoice)
//   Tuner/...      the Tuner window's own settings (its room names them)
//
// Opened afresh by each user (a QSettings is cheap, and several instances on
// one file see each other's writes after sync). User-interface thread only.
#include <QSettings>
#include <memory>

namespace tavro_settings {

inline constexpr const char* kOrganisation = "tavro";  // the folder under $XDG_CONFIG_HOME
inline constexpr const char* kApplication = "tavro";   // the file name, with ".ini"

// The input device choice (TInputChoice).
inline constexpr const char* kInputDevice = "Input/Device";

// The settings file, INI format, user scope.
std::unique_ptr<QSettings> Open();

}  // namespace tavro_settings
