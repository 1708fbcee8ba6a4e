#pragma once
// The pictures built into the program (app/CMakeLists.txt embeds them from
// data/, where tools/MakePictures.cpp generated them), each with an @2x
// version of twice the size for screens with a device pixel ratio above 1.
#include <QPixmap>

inline constexpr const char* kSplashPicture = ":/pictures/splash.png";  // 320 x 202, splash and About
inline constexpr const char* kEmblemPicture = ":/pictures/emblem.png";  // 70 x 70, About

// The picture at path (one of the above) for a widget drawn at device pixel
// ratio dpr (QWidget::devicePixelRatioF()): the picture itself at 1 or less;
// above 1 its @2x version, resampled smoothly to its logical size times dpr
// where dpr is not 2, and carrying dpr, so that it is drawn at its logical
// size (the pixels above) with every device pixel its own. Called by the
// splash form and the About box when they are built.
QPixmap PictureFor(const char* path, qreal dpr);
