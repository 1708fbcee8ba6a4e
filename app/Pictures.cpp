/*
 * Loads a built-in picture for a device pixel ratio: the plain file at 1 or less, otherwise the
 * @2x file, resampled unless the ratio is 2, and the plain file again if the @2x one fails to
 * load.
 */
#include "app/Pictures.h"

#include <QImage>
#include <QString>

QPixmap PictureFor(const char* path, qreal dpr) {
  const QString name = QString::fromLatin1(path);
  if (dpr <= 1.0) return QPixmap(name);
  QString doubled = name;
  doubled.replace(QStringLiteral(".png"), QStringLiteral("@2x.png"));
  QImage image(doubled);
  if (image.isNull()) return QPixmap(name);
  image.setDevicePixelRatio(2.0);
  if (dpr != 2.0) {
    const QSize logical = image.deviceIndependentSize().toSize();
    // Smooth scaling in 32-bit pixels: Qt 6.4 crashes smoothing the 256
    // colours the splash picture is stored in.
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
    // At dpr 1.5, the 640 x 404 pixels give a logical 320 x 202, which is scaled to 480 x 303.
    image = image.scaled(logical * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(dpr);
  }
  return QPixmap::fromImage(image);
}
