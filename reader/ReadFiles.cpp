#include "ReadFiles.h"

#include "FrameSource.h"
#include "PictureFile.h"
#include "Plot.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace {

bool ParseMs(const std::string& Text, double& Value)
{
    if (Text.empty())
        return false;
    errno = 0;
    char* End = nullptr;
    Value = std::strtod(Text.c_str(), &End);
    return errno == 0 && End && *End == 0 && std::isfinite(Value) && Value > 0;
}

std::string CsvField(const std::string& Text)
{
    if (Text.find_first_of(",\"\n\r") == std::string::npos)
        return Text;
    std::string Out = "\"";
    for (char C : Text) {
        if (C == '"')
            Out += '"';
        Out += C;
    }
    return Out + "\"";
}

std::string Fixed(double V, int Decimals = 1)
{
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%.*f", Decimals, V);
    return Buffer;
}

// A JPEG file ends with its end-of-image marker; one that does not was cut short.
bool TruncatedJpeg(const std::string& Path)
{
    std::ifstream F(Path, std::ios::binary);
    unsigned char Head[2] = {};
    if (!F.read(reinterpret_cast<char*>(Head), 2) || Head[0] != 0xFF || Head[1] != 0xD8)
        return false;
    F.seekg(-2, std::ios::end);
    unsigned char Tail[2] = {};
    return !F.read(reinterpret_cast<char*>(Tail), 2) || Tail[0] != 0xFF || Tail[1] != 0xD9;
}

class TWriter {
public:
    TWriter(bool Csv, std::FILE* Out) : FCsv(Csv), FOut(Out)
    {
        if (FCsv)
            std::fprintf(FOut, "file,frame,frame_time_ms,seen,reading_ms,uncertainty_ms,bottom_reading_ms,"
                               "bottom_uncertainty_ms,note,copy_reading_ms,copy_uncertainty_ms,latency_ms,"
                               "latency_uncertainty_ms\n");
        else
            std::fprintf(FOut, "%-24s %6s %10s  %-6s %11s %8s  %s\n", "file", "frame", "time_ms", "seen",
                         "reading_ms", "+-ms", "note");
    }

    // Frame is -1 for a photo.
    void Frame(const std::string& File, long Frame, double TimeMs, const TFrameReading& R, const TGlassToGlass& G)
    {
        std::string Note = R.Reason;
        if (!R.Lines.empty() && Note.empty())
            Note = R.Lines.front().Basis;
        // A smeared line's reading is the exposure's start; its right end, the exposure's end.
        if (!R.Lines.empty() && R.Lines.front().SmearMs > 0)
            Note = "smeared to " + Fixed(R.Lines.front().Ms + R.Lines.front().SmearMs, 2) + " (the exposure's end); " +
                   Note;
        const std::string FrameText = Frame < 0 ? "" : std::to_string(Frame);
        const std::string Time = Frame < 0 || !std::isfinite(TimeMs) ? "" : Fixed(TimeMs);
        std::string Reading, Plus, Bottom, BottomPlus;
        if (!R.Lines.empty()) {
            Reading = Fixed(R.Lines[0].Ms, 2);
            Plus = Fixed(R.Lines[0].Uncertainty, 2);
        }
        if (R.Lines.size() > 1) {
            Bottom = Fixed(R.Lines[1].Ms, 2);
            BottomPlus = Fixed(R.Lines[1].Uncertainty, 2);
        }
        std::string Copy, CopyPlus, Latency, LatencyPlus;
        if (G.Copy) {
            Copy = Fixed(G.Copied.Ms, 2);
            CopyPlus = Fixed(G.Copied.Uncertainty, 2);
            if (G.Known) {
                Latency = Fixed(G.LatencyMs, 2);
                LatencyPlus = Fixed(G.Uncertainty, 2);
            }
            if (!G.Note.empty())
                Note += (Note.empty() ? "" : "; ") + G.Note;
        }
        if (FCsv) {
            std::fprintf(FOut, "%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\n", CsvField(File).c_str(), FrameText.c_str(),
                         Time.c_str(), SeenName(R.Seen), Reading.c_str(), Plus.c_str(), Bottom.c_str(),
                         BottomPlus.c_str(), CsvField(Note).c_str(), Copy.c_str(), CopyPlus.c_str(), Latency.c_str(),
                         LatencyPlus.c_str());
            return;
        }
        if (G.Copy)
            Note = "copy " + Copy + " +- " + CopyPlus +
                   (G.Known ? ", latency " + Latency + " +- " + LatencyPlus : std::string()) + "; " + Note;
        if (!Bottom.empty())
            Note = "top; bottom " + Bottom + " +- " + BottomPlus + "; " + Note;
        std::fprintf(FOut, "%-24s %6s %10s  %-6s %11s %8s  %s\n", File.c_str(), FrameText.c_str(), Time.c_str(),
                     SeenName(R.Seen), Reading.c_str(), Plus.c_str(), Note.c_str());
    }

    void Summary(const std::string& Line)
    {
        std::fprintf(FOut, FCsv ? "# %s\n" : "%s\n", Line.c_str());
    }

private:
    bool FCsv;
    std::FILE* FOut;
};

// The readings of the patterns a picture shows, and the comparison of the window with its copy where it shows one.
struct TPictureReading {
    TFrameReading Main; // the original where there is a copy, else the largest pattern
    TGlassToGlass Glass;
};

TPictureReading ReadPicture(const std::vector<TFrameReading>& Patterns, const TGlassOptions& Glass)
{
    TPictureReading P;
    P.Glass = CompareWithCopy(Patterns, Glass);
    if (!Patterns.empty())
        P.Main = Patterns[P.Glass.Copy ? P.Glass.OriginalPattern : 0];
    return P;
}

bool GaveReading(const TFrameReading& R) { return R.Seen == TSeen::Sweep && !R.Lines.empty(); }

// Why a picture gave no reading, in the words its line says it.
std::string NotReadReason(const TFrameReading& R)
{
    if (R.Seen == TSeen::None || R.Seen == TSeen::Sweep)
        return std::string(SeenName(R.Seen)) + (R.Reason.empty() ? "" : " (" + R.Reason + ")");
    return SeenName(R.Seen);
}

} // namespace

void QuietOpenCv()
{
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}

bool ParseReadCommand(const std::vector<std::string>& Arguments, TReadCommand& Command, std::string& Error)
{
    for (std::size_t I = 0; I < Arguments.size(); ++I) {
        const std::string& A = Arguments[I];
        if (A == "--total" || A == "--grid") {
            double V = 0;
            if (I + 1 >= Arguments.size() || !ParseMs(Arguments[I + 1], V)) {
                Error = A + " needs a positive number of milliseconds";
                return false;
            }
            (A == "--total" ? Command.Options.TotalMs : Command.Options.GridMs) = V;
            ++I;
        } else if (A == "--interval") {
            double V = 0;
            if (I + 1 >= Arguments.size() || !ParseMs(Arguments[I + 1], V)) {
                Error = "--interval needs a positive number of seconds";
                return false;
            }
            Command.Glass.IntervalMs = V * 1000;
            ++I;
        } else if (A == "--original") {
            if (I + 1 >= Arguments.size() || !ParseOriginal(Arguments[I + 1], Command.Glass.Original)) {
                Error = "--original needs left, right, top or bottom";
                return false;
            }
            ++I;
        } else if (A == "--plot") {
            if (I + 1 >= Arguments.size() || Arguments[I + 1].empty()) {
                Error = "--plot needs a file name";
                return false;
            }
            Command.Plot = Arguments[++I];
        } else if (A == "--csv") {
            Command.Csv = true;
        } else if (A == "--") {
            Command.Files.insert(Command.Files.end(), Arguments.begin() + std::ptrdiff_t(I) + 1, Arguments.end());
            break;
        } else if (A.size() > 1 && A[0] == '-') {
            Error = "unknown option " + A;
            return false;
        } else {
            Command.Files.push_back(A);
        }
    }
    if (Command.Files.empty()) {
        Error = "no files given";
        return false;
    }
    return true;
}

std::string ProgressText(const std::string& File, long Frames, double Total, double FramesASecond, std::size_t Width)
{
    std::string Tail = ": " + std::to_string(Frames);
    if (std::isfinite(Total) && Total > 0 && Total >= double(Frames))
        Tail += " of " + std::to_string(std::llround(Total));
    Tail += " frames";
    if (std::isfinite(FramesASecond) && FramesASecond > 0)
        Tail += ", " + Fixed(FramesASecond) + " a second";
    if (File.size() + Tail.size() <= Width)
        return File + Tail;
    // The end of a path names the file; its beginning is the folders it lies in.
    static const std::string Cut = "...";
    const std::size_t Keep = Width > Tail.size() + Cut.size() ? Width - Tail.size() - Cut.size() : 0;
    std::size_t From = File.size() - std::min(Keep, File.size());
    while (From < File.size() && (static_cast<unsigned char>(File[From]) & 0xC0) == 0x80)
        ++From; // not in the middle of a character of a name in UTF-8
    return Cut + File.substr(From) + Tail;
}

double FrameTime(double DecoderMs, long Number, double PreviousMs, double BeforePreviousMs, double Fps)
{
    if (Number == 0)
        return std::isfinite(DecoderMs) && DecoderMs >= 0 ? DecoderMs : 0;
    if (std::isfinite(DecoderMs) && DecoderMs > PreviousMs)
        return DecoderMs;
    if (Fps > 0 && std::isfinite(Fps))
        return PreviousMs + 1000 / Fps;
    if (Number > 1 && PreviousMs > BeforePreviousMs)
        return PreviousMs + (PreviousMs - BeforePreviousMs);
    return PreviousMs;
}

namespace {

// A PNG or JPEG whose header claims a picture larger than the reader decodes is refused before any decoder
// allocates it, with a message saying so.
bool TooLarge(const std::string& File, std::FILE* Err)
{
    long Width = 0, Height = 0;
    if (!PictureSize(File, Width, Height) || double(Width) * double(Height) <= PictureLimitPixels)
        return false;
    std::fprintf(Err, "%s: a picture of %ld x %ld pixels, more than the %.0f megapixels the reader decodes\n",
                 File.c_str(), Width, Height, PictureLimitPixels / 1e6);
    return true;
}

// The progress line of the video being read, where the command asks for one: shown once the video has taken a
// while, rewritten a few times a second, and cleared when the video ends so that the messages after it start on a
// clean line.
class TProgressLine {
public:
    TProgressLine(const TReadCommand& Command, std::FILE* Err, const std::string& File, double Total)
        : FShow(Command.Progress), FAfter(Command.ProgressAfterSeconds), FErr(Err), FFile(File), FTotal(Total)
    {
    }
    ~TProgressLine() { Clear(); }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    void Read(long Frames)
    {
        if (!FShow)
            return;
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
        if (Seconds < FAfter || Seconds < FNext)
            return;
        FNext = Seconds + 0.25;
        const std::string Text = ProgressText(FFile, Frames, FTotal, Seconds > 0 ? Frames / Seconds : 0);
        // Padded to the longest line shown, which a shorter one would leave the end of standing.
        std::fprintf(FErr, "\r%s%*s", Text.c_str(), int(FShown > Text.size() ? FShown - Text.size() : 0), "");
        std::fflush(FErr);
        FShown = std::max(FShown, Text.size());
    }

    void Clear()
    {
        if (FShown == 0)
            return;
        std::fprintf(FErr, "\r%*s\r", int(FShown), "");
        std::fflush(FErr);
        FShown = 0;
    }

private:
    bool FShow;
    double FAfter;
    std::FILE* FErr;
    std::string FFile;
    double FTotal;
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
    double FNext = 0;
    std::size_t FShown = 0; // the length of the longest line shown, 0 while none is
};

void Count(std::vector<std::pair<std::string, int>>& Counts, const std::string& Reason)
{
    for (auto& [R, N] : Counts)
        if (R == Reason) {
            ++N;
            return;
        }
    Counts.push_back({Reason, 1});
}

// How many frames of a video are read side by side: one a core, their buffers within a gigabyte (a frame read
// takes its floats and its straightened floats, 12 bytes a pixel each, beside its 3 decoded).
std::size_t FramesReadAtOnce(cv::Size Size)
{
    constexpr double Budget = double(1 << 30);
    const double Frame = 27.0 * std::max(1.0, double(Size.width) * double(Size.height));
    return std::size_t(std::clamp(std::floor(Budget / Frame), 1.0, double(std::max(1, cv::getNumThreads()))));
}

} // namespace

int ReadFiles(const TReadCommand& Command, std::FILE* Out, std::FILE* Err, TReadReport* Report)
{
    TReadReport Own;
    TReadReport& Rep = Report ? *Report : Own;
    std::string PlotError;
    const bool Plot = !Command.Plot.empty() && CanPlot(Command.Plot, PlotError);
    if (!Command.Plot.empty() && !Plot)
        std::fprintf(Err, "dadavidu3-read: no plot: %s\n", PlotError.c_str());
    TWriter Writer(Command.Csv, Out);
    int Read = 0;
    auto Shows = [](const TFrameReading& R) { return R.Seen != TSeen::None; };
    std::vector<TMeasured> PhotoReadings, PhotoLatencies;
    std::vector<TVideoPlot> VideoPlots;
    for (const std::string& File : Command.Files) {
        std::error_code Code;
        const auto Size = std::filesystem::file_size(File, Code);
        if (Code) {
            std::fprintf(Err, "%s: cannot be read: %s\n", File.c_str(), Code.message().c_str());
            continue;
        }
        if (Size == 0) {
            std::fprintf(Err, "%s: the file is empty\n", File.c_str());
            continue;
        }
        if (TooLarge(File, Err))
            continue;
        if (TruncatedJpeg(File))
            std::fprintf(Err, "%s: the JPEG file is cut short; what it holds is read\n", File.c_str());
        const cv::Mat Photo = cv::imread(File, cv::IMREAD_COLOR);
        if (!Photo.empty()) {
            const TPictureReading P = ReadPicture(ReadPatterns(Photo, Command.Options), Command.Glass);
            Writer.Frame(File, -1, NAN, P.Main, P.Glass);
            Read += Shows(P.Main);
            ++Rep.Photos;
            if (GaveReading(P.Main))
                PhotoReadings.push_back({P.Main.Lines[0].Ms, P.Main.Lines[0].Uncertainty});
            else
                Count(Rep.NotRead, NotReadReason(P.Main));
            if (P.Glass.Known)
                PhotoLatencies.push_back({P.Glass.LatencyMs, P.Glass.Uncertainty});
            continue;
        }
        // FFmpeg reads every common format, and OpenCV's own reader its MJPEG files; the other back ends (camera
        // drivers, GStreamer's plugins) are not asked about a file.
        auto Video = std::make_unique<cv::VideoCapture>(File, cv::CAP_FFMPEG);
        if (!Video->isOpened())
            Video->open(File, cv::CAP_OPENCV_MJPEG);
        if (Video->isOpened() && Video->get(cv::CAP_PROP_FRAME_WIDTH) * Video->get(cv::CAP_PROP_FRAME_HEIGHT) >
                                     PictureLimitPixels) {
            std::fprintf(Err, "%s: frames of %.0f x %.0f pixels, more than the %.0f megapixels the reader decodes\n",
                         File.c_str(), Video->get(cv::CAP_PROP_FRAME_WIDTH), Video->get(cv::CAP_PROP_FRAME_HEIGHT),
                         PictureLimitPixels / 1e6);
            continue;
        }
        if (!Video->isOpened()) {
            std::fprintf(Err, "%s: not an image or video that can be decoded\n", File.c_str());
            continue;
        }
        // What the container says of the video is asked before its decoder has a thread of its own.
        const double Fps = Video->get(cv::CAP_PROP_FPS);
        const double FrameCount = Video->get(cv::CAP_PROP_FRAME_COUNT);
        // Frames are decoded on a thread of their own while the ones before them are read; the output stays in the
        // video's order. Frames followed on one geometry are read a few at once, side by side.
        const cv::Size FrameSize(int(Video->get(cv::CAP_PROP_FRAME_WIDTH)), int(Video->get(cv::CAP_PROP_FRAME_HEIGHT)));
        std::size_t AtOnce = FramesReadAtOnce(FrameSize);
        // FFmpeg's libraries decode it where they can, its frames turned into pictures on threads apart from the
        // decoder's; else (OpenCV's own MJPEG reader) the frames come from OpenCV.
        std::unique_ptr<TVideoFile> Decoder = TVideoFile::Open(File);
        if (Decoder)
            Video.reset();
        TFrameSource Source = Decoder
                                  ? TFrameSource(std::move(Decoder), AtOnce + 4, TFrameSource::ConvertersFor(FrameSize))
                                  : TFrameSource(std::move(Video), AtOnce + 4);
        std::vector<TDecodedFrame> Frames(1);
        if (!Source.Next(Frames[0])) {
            std::fprintf(Err, "%s: not an image or video that can be decoded\n", File.c_str());
            continue;
        }
        AtOnce = std::min(AtOnce, FramesReadAtOnce(Frames[0].Picture.size())); // (where the header said less)
        TProgressLine Progress(Command, Err, File, FrameCount);
        long Number = 0, Shown = 0;
        double Previous = 0, BeforePrevious = 0;
        TVideoPlot Data;
        Data.File = File;
        std::vector<TMeasured> Latencies;
        TReadReport::TVideo V;
        V.File = File;
        // The time of a tick is the same in every frame: once the labels of one give it, the rest read by it.
        TReadOptions Options = Command.Options;
        // The pattern is followed from frame to frame; where the first frame that shows it shows a copy beside it
        // too, every frame's patterns are read.
        auto Follower = std::make_unique<TFollower>(Options);
        bool Looked = false, Copies = false;
        auto Written = [&](const TDecodedFrame& Frame, const TPictureReading& P) {
            const double Ms = FrameTime(Frame.DecoderMs, Number, Previous, BeforePrevious, Fps);
            BeforePrevious = Previous;
            Previous = Ms;
            const TFrameReading& R = P.Main;
            Writer.Frame(File, Number, Ms, R, P.Glass);
            Shown += Shows(R);
            TTimedFrame T;
            T.Frame = Number;
            T.TimeMs = Ms;
            T.Flash = R.Seen == TSeen::Flash;
            T.Read = GaveReading(R);
            if (T.Read) {
                T.Ms = R.Lines[0].Ms;
                T.Uncertainty = R.Lines[0].Uncertainty;
                T.SmearMs = R.Lines[0].SmearMs;
            }
            Data.Frames.push_back(T);
            Data.LatencyMs.push_back(P.Glass.Known ? P.Glass.LatencyMs : NAN);
            if (P.Glass.Known)
                Latencies.push_back({P.Glass.LatencyMs, P.Glass.Uncertainty});
            V.FrameTimesMs.push_back(Ms);
            ++Number;
            Progress.Read(Number);
        };
        bool More = true;
        while (More) {
            if (Looked && !Copies && Options.GridMs > 0) {
                // Followed, with the time of a tick known: what a frame gives changes nothing for the next.
                // (What the decoder throws is thrown after the frames decoded before it are written.)
                std::size_t Count = 1;
                std::exception_ptr Error;
                if (Frames.size() < AtOnce)
                    Frames.resize(AtOnce);
                try {
                    while (Count < AtOnce && Source.Next(Frames[Count]))
                        ++Count;
                } catch (...) {
                    Error = std::current_exception();
                }
                std::vector<cv::Mat> Pictures;
                for (std::size_t F = 0; F < Count; ++F)
                    Pictures.push_back(Frames[F].Picture);
                std::vector<TFrameReading> Readings = Follower->Read(Pictures);
                Pictures.clear(); // (so that the decoder may decode into them again)
                for (std::size_t F = 0; F < Count; ++F) {
                    TPictureReading P;
                    P.Main = std::move(Readings[F]);
                    Written(Frames[F], P);
                }
                if (Error)
                    std::rethrow_exception(Error);
                if (Count < AtOnce)
                    break;
            } else {
                TPictureReading P;
                if (!Looked || Copies) {
                    // (Until the pattern is seen, the follower reads the first one, so that the next frame needs no
                    // search of its own.)
                    const std::vector<TFrameReading> Patterns =
                        ReadPatterns(Frames[0].Picture, Options, Looked ? nullptr : Follower.get());
                    P = ReadPicture(Patterns, Command.Glass);
                    Looked = !Patterns.front().Where.empty();
                    Copies = Patterns.size() > 1;
                } else
                    P.Main = Follower->Read(Frames[0].Picture);
                const TFrameReading& R = P.Main;
                if (Options.GridMs <= 0 && R.LabelGridMs > 0) {
                    Options.GridMs = R.LabelGridMs;
                    Options.GridBasis = "the labels of frame " + std::to_string(Number);
                    Follower = std::make_unique<TFollower>(Options);
                }
                Written(Frames[0], P);
            }
            More = Source.Next(Frames[0]);
        }
        Progress.Clear();
        Read += int(Shown);
        V.Timing = MeasureCameraTiming(Data.Frames);
        V.Latencies = Summarise(Latencies);
        const std::vector<TCameraCycle>& Cycles = V.Timing.Cycles;
        Writer.Summary(File + ": " + std::to_string(Number) + " frames, " + std::to_string(Shown) +
                       " showing the pattern, " + std::to_string(Cycles.size()) + " cycles");
        for (std::size_t C = 0; C < Cycles.size(); ++C) {
            const TCameraCycle& Cy = Cycles[C];
            const std::string Flash = Cy.FlashFrame < 0 ? "before the first flash"
                                                        : "flash at " + Fixed(Cy.FlashTimeMs) + " ms (frame " +
                                                              std::to_string(Cy.FlashFrame) + ")";
            std::string Line = "  cycle " + std::to_string(C + 1) + ": " + Flash + ", " +
                               std::to_string(Cy.Readings) + " readings";
            if (Cy.FlashAtMs.Known)
                Line += ", the readings put the flash at " + Fixed(Cy.FlashAtMs.Value, 2) + " +- " +
                        Fixed(Cy.FlashAtMs.Uncertainty, 2) + " ms";
            if (Cy.PhaseMs.Known)
                Line += ", the first frame to show it " + Fixed(Cy.PhaseMs.Value, 2) + " +- " +
                        Fixed(Cy.PhaseMs.Uncertainty, 2) + " ms after";
            Writer.Summary(Line);
        }
        for (const std::string& L : CameraTimingLines(V.Timing))
            Writer.Summary(L);
        if (V.Latencies.Count > 0)
            for (const std::string& L : StatisticsLines("latency_ms", V.Latencies))
                Writer.Summary(L);
        Rep.Videos.push_back(std::move(V));
        if (Plot)
            VideoPlots.push_back(std::move(Data));
    }
    Rep.Readings = Summarise(PhotoReadings);
    Rep.Latencies = Summarise(PhotoLatencies);
    if (Rep.Photos > 1) {
        std::string Line = "summary of " + std::to_string(Rep.Photos) + " pictures: " +
                           std::to_string(PhotoReadings.size()) + " gave a reading, " +
                           std::to_string(Rep.Photos - int(PhotoReadings.size())) + " did not";
        for (std::size_t I = 0; I < Rep.NotRead.size(); ++I)
            Line += (I == 0 ? ": " : ", ") + std::to_string(Rep.NotRead[I].second) + " " + Rep.NotRead[I].first;
        Writer.Summary(Line);
        if (Rep.Readings.Count > 0)
            for (const std::string& L : StatisticsLines("reading_ms", Rep.Readings))
                Writer.Summary(L);
        if (Rep.Latencies.Count > 0)
            for (const std::string& L : StatisticsLines("latency_ms", Rep.Latencies))
                Writer.Summary(L);
    }
    if (Plot) {
        // A video's plot where there is one (its readings are a ramp, not a sample); else the photos'.
        bool Done = false;
        if (!VideoPlots.empty())
            Done = PlotVideo(Command.Plot, VideoPlots.front(), PlotError);
        else
            Done = PlotPhotos(Command.Plot, {PhotoReadings, Rep.Readings, PhotoLatencies}, PlotError);
        if (!Done)
            std::fprintf(Err, "dadavidu3-read: no plot: %s\n", PlotError.c_str());
    }
    return Read;
}
