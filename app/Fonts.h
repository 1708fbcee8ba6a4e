#pragma once
// Registers the fonts the forms are designed with that fontconfig does not
// find on its own: "MS Sans Serif" and "Tahoma" (regular and bold) from the
// fonts-wine package. "Comic Sans MS" and "Arial" come through fontconfig's
// aliases to Comic Neue and Liberation Sans. When a screen has a device
// pixel ratio other than 1 (QT_SCALE_FACTOR, a HiDPI screen), "MS Sans Serif"
// is drawn with Tahoma: its bitmap strikes do not scale. Called by main()
// once, after the application object exists and before the first form;
// returns how many of the files were registered (a missing file is skipped:
// Qt then substitutes).
int RegisterFonts();
