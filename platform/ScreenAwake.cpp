/*
 * Passes each Hold and Release on to the ways in the order they were added.
 */
#include "ScreenAwake.h"

void TScreenAwakeAll::Add(std::unique_ptr<TScreenAwake> Way)
{
    if (Way)
        FWays.push_back(std::move(Way));
}

void TScreenAwakeAll::Hold()
{
    for (auto& Way : FWays)
        Way->Hold();
}

void TScreenAwakeAll::Release()
{
    for (auto& Way : FWays)
        Way->Release();
}
