#pragma once

#include <cstdint>

// How many vblanks ahead of the last one lit a frame is drawn for. A display whose frames keep coming one vblank
// late (a compositor that lights a commit a vblank after the one that follows it) gets its frames drawn one vblank
// further ahead; after a long run on time the lead is tried one shorter again.
class TFrameLead {
public:
    static constexpr int LateRunToLengthen = 3;
    static constexpr int OnTimeRunToShorten = 120;
    static constexpr std::uint64_t Longest = 3;

    std::uint64_t Vblanks() const { return FLead; }
    void Reset();
    // A frame drawn ahead was lit late (after the vblank it was drawn for) or on time.
    void Follow(bool Late);

private:
    std::uint64_t FLead = 1;
    int FLateRun = 0;
    int FOnTimeRun = 0;
};
