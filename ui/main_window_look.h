#pragma once
// How the window draws its text, whatever the desktop's font and colours: the
// controls stand at fixed pixels, so their font is fixed to the pixel size
// they were placed for, and every colour the window chooses itself is kept
// readable against the background it is drawn on.

#include <QColor>
#include <QFont>
#include <QPalette>

namespace tessaly {

// The design's font: the system's CJK sans-serif at 12 px (the classic
// default GUI font at 96 dpi). Qt's device-pixel scaling still applies.
QFont DesignFont();

// WCAG contrast ratio of two colours, from 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The least lighter or darker shade of `text` that reaches `ratio` against
// `background`; `text` itself when it already does.
QColor ReadableOn(const QColor& text, const QColor& background, double ratio);

// The least contrast every text of the window keeps against its background.
inline constexpr double kLeastContrast = 3.0;

// The window's palette from the desktop's: the background in the button-face
// colour, and the text and link colours made readable on it.
QPalette WindowPalette(const QPalette& desktop);

}  // namespace tessaly
