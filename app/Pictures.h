#pragma once
// The pictures built into the program (app/CMakeLists.txt embeds them from
// data/, where tools/MakePictures.cpp generated them).
inline constexpr const char* kSplashPicture = ":/pictures/splash.png";  // 320 x 202, splash and About
inline constexpr const char* kEmblemPicture = ":/pictures/emblem.png";  // 70 x 70, About
