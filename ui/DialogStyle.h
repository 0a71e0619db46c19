#pragma once

// Draws every dialog in Qt's Fusion style with its own light palette, on Linux and on Windows alike, so
// the dialogs look and measure as the layout check saw them. Qt's Windows styles frame a push button's
// text by several pixels a side, and the templates' 12-unit buttons then have no room for a line of
// text; a desktop's own palette (a dark one, or Wine's) would leave the coloured state texts without
// the contrast they are chosen for.
// Call once the application object exists.
void UseDialogStyle();
