/*
 * A bounded queue between a decoder thread and a reader. Decode fills FFrames up to FAhead and
 * Next empties it, both waiting on FChanged for state guarded by FLock, while used pictures travel
 * back through FSpare.
 */
#include "FrameSource.h"

#include <utility>

// With an Ahead of 0 Decode would wait for room that never comes, so it is raised to 1.
TFrameSource::TFrameSource(std::unique_ptr<cv::VideoCapture> Video, std::size_t Ahead)
    : FVideo(std::move(Video)), FAhead(Ahead > 0 ? Ahead : 1), FThread(&TFrameSource::Decode, this)
{
}

TFrameSource::~TFrameSource()
{
    {
        // Set under the lock, so that Decode cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard<std::mutex> Hold(FLock);
        FStopped = true;
    }
    FChanged.notify_all();
    FThread.join();
}

bool TFrameSource::Next(TDecodedFrame& Frame)
{
    std::unique_lock<std::mutex> Hold(FLock);
    FChanged.wait(Hold, [this] { return !FFrames.empty() || FEnded; });
    if (FFrames.empty()) {
        // The exchange clears FError, so the error is thrown once and later calls return false.
        if (FError)
            std::rethrow_exception(std::exchange(FError, nullptr));
        return false;
    }
    // A picture still held elsewhere (a shallow copy kept by whoever read it) is left to its holders.
    if (Frame.Picture.u && Frame.Picture.u->refcount == 1 && FSpare.size() < FAhead)
        FSpare.push_back(std::move(Frame.Picture));
    Frame = std::move(FFrames.front());
    FFrames.pop_front();
    Hold.unlock();
    FChanged.notify_all();
    return true;
}

void TFrameSource::Decode()
{
    try {
        for (;;) {
            TDecodedFrame F;
            {
                std::unique_lock<std::mutex> Hold(FLock);
                FChanged.wait(Hold, [this] { return FStopped || FFrames.size() < FAhead; });
                if (FStopped)
                    break;
                if (!FSpare.empty()) {
                    F.Picture = std::move(FSpare.back());
                    FSpare.pop_back();
                }
            }
            // Decoded outside the lock: the reading takes the frames before it meanwhile.
            if (!FVideo->read(F.Picture) || F.Picture.empty())
                break;
            F.DecoderMs = FVideo->get(cv::CAP_PROP_POS_MSEC);
            {
                std::lock_guard<std::mutex> Hold(FLock);
                FFrames.push_back(std::move(F));
            }
            FChanged.notify_all();
        }
    } catch (...) {
        std::lock_guard<std::mutex> Hold(FLock);
        FError = std::current_exception();
    }
    {
        // Set after FError is stored, so a reader that wakes to an empty queue finds the error
        // already there.
        std::lock_guard<std::mutex> Hold(FLock);
        FEnded = true;
    }
    FChanged.notify_all();
}
