/*
 * Rounded integer scaling, and an anchor built on it: Retake records a centre and client height,
 * and TopFor scales that centre to a new height.
 */
#include "Anchors.h"

#include <cstdlib>
#include <limits>

std::int32_t MulDiv(std::int32_t A, std::int32_t B, std::int32_t C)
{
    if (C == 0)
        return -1;
    const std::int64_t Product = std::int64_t(A) * std::int64_t(B);
    const std::int64_t Quotient = Product / C;
    const std::int64_t Remainder = Product % C;
    std::int64_t Result = Quotient;
    // The division cuts toward zero, so half or more steps away from it: 7 / 2 leaves 3 remainder
    // 1, giving 4, and -7 / 2 gives -4.
    if (2 * std::llabs(Remainder) >= std::llabs(std::int64_t(C)))
        Result += ((Product < 0) != (C < 0)) ? -1 : 1;
    if (Result < std::numeric_limits<std::int32_t>::min() || Result > std::numeric_limits<std::int32_t>::max())
        return -1;
    return std::int32_t(Result);
}

int TVerticalCentreAnchor::TopFor(int ClientHeight, int CurrentTop, int CurrentHeight) const
{
    // A window shrunk to no height at all has no fraction to keep; the control stays where it is.
    if (ReferenceHeight <= 0)
        return CurrentTop;
    // Centre 100 of 400 at client height 600 gives 150; a control 21 high gets top 140.
    return MulDiv(Centre, ClientHeight, ReferenceHeight) - CurrentHeight / 2;
}

void TVerticalCentreAnchor::Retake(int Top, int Height, int ClientHeight)
{
    if (Held || ClientHeight <= 0)
        return;
    Centre = Top + Height / 2;
    ReferenceHeight = ClientHeight;
}
