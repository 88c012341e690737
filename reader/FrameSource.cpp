/*
 * Decodes a video ahead of its reader and hands the frames over in order. Decode numbers each
 * frame as it comes; a cv::VideoCapture gives pictures that go straight to FReady, while a
 * TVideoFile gives coded frames that wait in FCoded until a Convert thread turns them into
 * pictures. Next takes pictures by number and returns used ones to FSpare for decoding into again.
 * One lock guards the queues, counters and end mark, and one condition variable wakes every kind
 * of waiter.
 */
#include "FrameSource.h"

#include <algorithm>
#include <utility>

// Ahead of 0 is raised to 1: with 0, Decode's wait could not be satisfied and Next would wait
// forever.
TFrameSource::TFrameSource(std::unique_ptr<cv::VideoCapture> Video, std::size_t Ahead)
    : FVideo(std::move(Video)), FAhead(Ahead > 0 ? Ahead : 1)
{
    FThread = std::thread(&TFrameSource::Decode, this);
}

TFrameSource::TFrameSource(std::unique_ptr<TVideoFile> File, std::size_t Ahead, unsigned Converters)
    : FFile(std::move(File)), FAhead(Ahead > 0 ? Ahead : 1)
{
    for (unsigned C = 0; C < std::max(1u, Converters); ++C)
        FConverters.emplace_back(&TFrameSource::Convert, this);
    FThread = std::thread(&TFrameSource::Decode, this);
}

TFrameSource::~TFrameSource()
{
    {
        std::lock_guard<std::mutex> Hold(FLock);
        // Set under the lock, so that a thread between testing its condition and going to sleep
        // cannot miss the wake-up.
        FStopped = true;
    }
    FChanged.notify_all();
    FThread.join();
    for (std::thread& C : FConverters)
        C.join();
}

unsigned TFrameSource::ConvertersFor(cv::Size Size)
{
    // One converter turns about 2,000 frames of 1080p a second into pictures, about as many as FFmpeg decodes on
    // all cores; smaller frames take less. A quarter of the cores, up to 4, and one at least.
    const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned Wanted = Size.area() > 1280 * 720 ? 4 : 2;
    // 16 cores give 4 for 1080p and 2 for 720p; 2 cores give 0, raised to 1.
    return std::clamp(Cores / 4, 1u, Wanted);
}

bool TFrameSource::Next(TDecodedFrame& Frame)
{
    std::unique_lock<std::mutex> Hold(FLock);
    // Converters may finish out of order: with frame 3 ready and frame 2 still being converted,
    // this waits for 2.
    FChanged.wait(Hold, [this] { return FReady.count(FTaken) > 0 || (FEnd >= 0 && FTaken >= FEnd); });
    const auto Ready = FReady.find(FTaken);
    if (Ready == FReady.end()) {
        // The exchange clears the error, so it is thrown once and later calls return false.
        if (FError)
            std::rethrow_exception(std::exchange(FError, nullptr));
        return false;
    }
    // A picture still held elsewhere (a shallow copy kept by whoever read it) is left to its holders.
    if (Frame.Picture.u && Frame.Picture.u->refcount == 1 && FSpare.size() < FAhead)
        FSpare.push_back(std::move(Frame.Picture));
    Frame = std::move(Ready->second);
    FReady.erase(Ready);
    ++FTaken;
    Hold.unlock();
    FChanged.notify_all();
    return true;
}

cv::Mat TFrameSource::Spare()
{
    if (FSpare.empty())
        return {};
    cv::Mat Picture = std::move(FSpare.back());
    FSpare.pop_back();
    return Picture;
}

void TFrameSource::Decode()
{
    try {
        for (;;) {
            TDecodedFrame F;
            {
                std::unique_lock<std::mutex> Hold(FLock);
                // The difference counts frames queued, being converted and ready alike: with
                // FAhead 4 and 10 taken, decoding pauses at 14 until another is taken.
                FChanged.wait(Hold, [this] { return FStopped || FEnd >= 0 || FDecoded - FTaken < long(FAhead); });
                if (FStopped || FEnd >= 0)
                    break;
                if (FVideo)
                    F.Picture = Spare();
            }
            // Decoded outside the lock: the reading takes the frames before it meanwhile.
            if (FVideo) {
                if (!FVideo->read(F.Picture) || F.Picture.empty())
                    break;
                F.DecoderMs = FVideo->get(cv::CAP_PROP_POS_MSEC);
                std::lock_guard<std::mutex> Hold(FLock);
                FReady.emplace(FDecoded++, std::move(F));
            } else {
                double Ms = 0;
                std::shared_ptr<const TVideoFile::TFrame> Coded = FFile->Decode(Ms);
                if (!Coded)
                    break;
                std::lock_guard<std::mutex> Hold(FLock);
                FCoded.push_back({FDecoded++, std::move(Coded), Ms});
            }
            FChanged.notify_all();
        }
    } catch (...) {
        std::lock_guard<std::mutex> Hold(FLock);
        FError = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> Hold(FLock);
        // A converter may have set an earlier end: if frame 5 failed while 8 were decoded, the end
        // stays 5.
        FEnd = FEnd >= 0 ? std::min(FEnd, FDecoded) : FDecoded;
    }
    FChanged.notify_all();
}

void TFrameSource::Convert()
{
    TVideoFile::TConverter Converter;
    for (;;) {
        TCoded Job;
        cv::Mat Picture;
        {
            std::unique_lock<std::mutex> Hold(FLock);
            // The end alone does not stop a converter while coded frames are still queued; it
            // returns once the queue is empty.
            FChanged.wait(Hold, [this] { return FStopped || !FCoded.empty() || FEnd >= 0; });
            if (FStopped || FCoded.empty())
                return;
            Job = std::move(FCoded.front());
            FCoded.pop_front();
            Picture = Spare();
        }
        bool Converted = false;
        std::exception_ptr Error;
        try {
            Converted = Converter.Convert(*Job.Frame, Picture);
        } catch (...) {
            Error = std::current_exception();
        }
        Job.Frame.reset();
        {
            std::lock_guard<std::mutex> Hold(FLock);
            if (Converted) {
                FReady.emplace(Job.Number, TDecodedFrame{std::move(Picture), Job.Ms});
            } else {
                // The video ends at a frame that cannot be turned into a picture; what was thrown comes after
                // the frames before it.
                if (FEnd < 0 || Job.Number < FEnd) {
                    // The earliest failure wins: if 7 fails and then 5, the end moves to 5.
                    FEnd = Job.Number;
                    if (Error)
                        FError = Error;
                }
            }
        }
        FChanged.notify_all();
    }
}
