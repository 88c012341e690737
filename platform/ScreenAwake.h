#pragma once

#include <memory>
#include <vector>

// Keeps the screen from blanking and the screensaver from starting while a window is on it: a timing test may run
// unattended for hours. Held from Hold to Release, or to the end of this object; both may be called again. The
// ways there are come from BackEnds.h.
class TScreenAwake {
public:
    virtual ~TScreenAwake() = default;
    virtual void Hold() = 0;
    virtual void Release() = 0;
};

// Holds and releases every one of its ways together.
class TScreenAwakeAll final : public TScreenAwake {
public:
    // Nothing is added where the way is null (a back end that cannot serve).
    void Add(std::unique_ptr<TScreenAwake> Way);
    void Hold() override;
    void Release() override;

private:
    std::vector<std::unique_ptr<TScreenAwake>> FWays;
};
