#pragma once

// What a stage of the reader hands on: what it found, or why it found nothing, with what the picture shows as far
// as the stage could tell (nothing of the pattern, the flash, the black window, or a sweep it cannot read).

#include "Reader.h"

#include <optional>
#include <string>
#include <utility>

namespace Reading {

struct TRefusal {
    TSeen Seen = TSeen::None;
    std::string Reason;
};

template <class T> class TStage {
public:
    TStage(T Value) : Found(std::move(Value)) {}
    TStage(TRefusal Why) : Refused(std::move(Why)) {}
    explicit operator bool() const { return Found.has_value(); }
    const T& operator*() const { return *Found; }
    T& operator*() { return *Found; }
    const T* operator->() const { return &*Found; }
    T* operator->() { return &*Found; }
    const TRefusal& Refusal() const { return Refused; }

private:
    std::optional<T> Found;
    TRefusal Refused;
};

// Where Stage refused, writes its refusal into Result and says so.
template <class T> bool Refused(const TStage<T>& Stage, TFrameReading& Result)
{
    if (Stage)
        return false;
    Result.Seen = Stage.Refusal().Seen;
    Result.Reason = Stage.Refusal().Reason;
    return true;
}

} // namespace Reading
