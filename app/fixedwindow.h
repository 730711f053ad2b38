#pragma once

class QDialog;

// Settings shared by the program's modal windows: a fixed client size, a
// title bar with the close box only, and the program's icon and font.
void SetUpFixedDialog(QDialog* dialog, int clientWidth, int clientHeight, const char* fontFamily, int fontPixels);
