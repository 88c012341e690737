#pragma once

#include "Reader.h"

// The digits 0 to 9 in the font the window labels its scale with, as its drawing code renders them. Needs a
// QGuiApplication (for the fonts).
TDigitGlyphs DialogDigits();
