#pragma once

#include <cstdint>

// A * B / C in 64 bits, rounded to the nearest integer with halves away from zero; -1 when C is 0 or the result
// does not fit 32 bits.
std::int32_t MulDiv(std::int32_t A, std::int32_t B, std::int32_t C);

// A control anchored to neither the top nor the bottom of its window keeps its centre at the same fraction of the
// client height. The reference is taken anew whenever the program sets the control's height, until it is held:
// from then on the control's top for a client height no longer depends on the sizes the window had before.
struct TVerticalCentreAnchor {
    int Centre = 0;
    int ReferenceHeight = 0;
    bool Held = false;

    // The control's top for a new client height; the height itself is kept.
    int TopFor(int ClientHeight, int CurrentTop, int CurrentHeight) const;
    // Takes the reference from the control's bounds; nothing once the reference is held.
    void Retake(int Top, int Height, int ClientHeight);
};
