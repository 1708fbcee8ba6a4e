#pragma once
// Registers the fonts the forms are designed with that fontconfig does not
// find on its own: "MS Sans Serif" and "Tahoma" (regular and bold) from the
// fonts-wine package. "Comic Sans MS" and "Arial" come through fontconfig's
// aliases to Comic Neue and Liberation Sans. Called by main() once, after the
// application object exists and before the first form; returns how many of
// the files were registered (a missing file is skipped: Qt then substitutes).
int RegisterFonts();
