#pragma once
// Drawing the captcha in a terminal with libchafa: sixel, kitty or iTerm
// images where the terminal says it shows them, coloured symbols otherwise.

#include <string>

#include "text/types.h"

namespace tessaly::cli {

enum class PictureKind { symbols, sixels, kitty, iterm };

struct TerminalPicture {
  std::string output;  // escape sequences and symbols, ending with the colours reset
  PictureKind kind = PictureKind::symbols;
  // Symbols in fewer than 256 colours: a captcha's strokes blur into its
  // noise there, and the user is better served by a picture of its own.
  bool fewColours = false;
};

// The JPEG captcha as terminal output at most `columns` wide; empty output
// for bytes that are no picture. The terminal is told from the environment
// (TERM and the variables terminals set).
TerminalPicture DrawPictureForTerminal(const Bytes& jpeg, int columns);

const char* PictureKindName(PictureKind kind);

}  // namespace tessaly::cli
