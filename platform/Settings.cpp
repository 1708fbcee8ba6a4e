#include "platform/Settings.h"

namespace tavro_settings {

std::unique_ptr<QSettings> Open() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganisation),
                                     QLatin1String(kApplication));
}

}  // namespace tavro_settings
