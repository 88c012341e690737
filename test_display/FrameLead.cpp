/*
 * Steps the lead between 1 and Longest by runs of like frames.
 */
#include "FrameLead.h"

void TFrameLead::Reset()
{
    FLead = 1;
    FLateRun = FOnTimeRun = 0;
}

void TFrameLead::Follow(bool Late)
{
    if (Late) {
        FOnTimeRun = 0;
        if (++FLateRun >= LateRunToLengthen && FLead < Longest) {
            ++FLead;
            // A further step needs a new run of late frames.
            FLateRun = 0;
        }
        return;
    }
    FLateRun = 0;
    if (++FOnTimeRun >= OnTimeRunToShorten && FLead > 1) {
        --FLead;
        FOnTimeRun = 0;
    }
}
