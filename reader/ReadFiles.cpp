#include "ReadFiles.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
                               "bottom_uncertainty_ms,note\n");
        else
            std::fprintf(FOut, "%-24s %6s %10s  %-6s %11s %8s  %s\n", "file", "frame", "time_ms", "seen",
                         "reading_ms", "+-ms", "note");
    }

    // Frame is -1 for a photo.
    void Frame(const std::string& File, long Frame, double TimeMs, const TFrameReading& R)
    {
        std::string Note = R.Reason;
        if (!R.Lines.empty() && Note.empty())
            Note = R.Lines.front().Basis;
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
        if (FCsv) {
            std::fprintf(FOut, "%s,%s,%s,%s,%s,%s,%s,%s,%s\n", CsvField(File).c_str(), FrameText.c_str(),
                         Time.c_str(), SeenName(R.Seen), Reading.c_str(), Plus.c_str(), Bottom.c_str(),
                         BottomPlus.c_str(), CsvField(Note).c_str());
            return;
        }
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

struct TCycle {
    long FlashFrame = -1;
    double FlashMs = NAN;
    int Readings = 0;
};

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

int ReadFiles(const TReadCommand& Command, std::FILE* Out, std::FILE* Err)
{
    TWriter Writer(Command.Csv, Out);
    int Read = 0;
    auto Shows = [](const TFrameReading& R) { return R.Seen != TSeen::None; };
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
        if (TruncatedJpeg(File))
            std::fprintf(Err, "%s: the JPEG file is cut short; what it holds is read\n", File.c_str());
        const cv::Mat Photo = cv::imread(File, cv::IMREAD_COLOR);
        if (!Photo.empty()) {
            const TFrameReading R = ReadFrame(Photo, Command.Options);
            Writer.Frame(File, -1, NAN, R);
            Read += Shows(R);
            continue;
        }
        // FFmpeg reads every common format, and OpenCV's own reader its MJPEG files; the other back ends (camera
        // drivers, GStreamer's plugins) are not asked about a file.
        cv::VideoCapture Video(File, cv::CAP_FFMPEG);
        if (!Video.isOpened())
            Video.open(File, cv::CAP_OPENCV_MJPEG);
        cv::Mat Frame;
        if (!Video.isOpened() || !Video.read(Frame) || Frame.empty()) {
            std::fprintf(Err, "%s: not an image or video that can be decoded\n", File.c_str());
            continue;
        }
        long Number = 0, Shown = 0;
        std::vector<TCycle> Cycles;
        bool InFlash = false;
        // The time of a tick is the same in every frame: once the labels of one give it, the rest read by it.
        TReadOptions Options = Command.Options;
        do {
            const double Ms = Video.get(cv::CAP_PROP_POS_MSEC);
            const TFrameReading R = ReadFrame(Frame, Options);
            if (Options.GridMs <= 0 && R.LabelGridMs > 0) {
                Options.GridMs = R.LabelGridMs;
                Options.GridBasis = "the labels of frame " + std::to_string(Number);
            }
            Writer.Frame(File, Number, Ms, R);
            Shown += Shows(R);
            if (R.Seen == TSeen::Flash && !InFlash)
                Cycles.push_back({Number, Ms, 0});
            InFlash = R.Seen == TSeen::Flash;
            if (R.Seen == TSeen::Sweep && !R.Lines.empty()) {
                if (Cycles.empty())
                    Cycles.push_back({});
                ++Cycles.back().Readings;
            }
            ++Number;
        } while (Video.read(Frame) && !Frame.empty());
        Read += int(Shown);
        Writer.Summary(File + ": " + std::to_string(Number) + " frames, " + std::to_string(Shown) +
                       " showing the pattern, " + std::to_string(Cycles.size()) + " cycles");
        for (std::size_t C = 0; C < Cycles.size(); ++C) {
            const TCycle& Cy = Cycles[C];
            const std::string Flash = Cy.FlashFrame < 0 ? "before the first flash"
                                                        : "flash at " + Fixed(Cy.FlashMs) + " ms (frame " +
                                                              std::to_string(Cy.FlashFrame) + ")";
            Writer.Summary("  cycle " + std::to_string(C + 1) + ": " + Flash + ", " + std::to_string(Cy.Readings) +
                           " readings");
        }
    }
    return Read;
}
