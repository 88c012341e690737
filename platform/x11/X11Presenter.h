#pragma once

#include "Ellipse.h"
#include "Presenter.h"

#include <QObject>

#include <memory>
#include <vector>

class QSocketNotifier;
class QWidget;

// Frames shown through the X11 Present extension, on a connection of its own to the display server. Each frame
// is drawn by the server into a pixmap that mirrors the window (solid fills and arcs sent as requests, pixels
// only where they are not fills), then presented for its vblank with an update region of just the changed
// parts; the server's PresentCompleteNotify gives the vblank's counter and time. Only for the common 24-bit
// true-colour windows, at every scale factor (see BitmapScale); For() gives nothing where the server lacks Present or the window is
// of another kind.
class TX11Presenter : public TPresenter {
public:
    static std::unique_ptr<TX11Presenter> For(QWidget* TopLevel);
    ~TX11Presenter() override;

    bool HasClock() const override { return true; }
    std::string PathName() const override;
    double NominalPeriod() const override { return FNominalPeriod; }
    void Submit(const TFrame& Frame, std::uint64_t TargetMsc, std::uint64_t Serial) override;
    void Notify(std::uint64_t TargetMsc, std::uint64_t Serial) override;
    bool NeedsWholePicture() const override;

private:
    TX11Presenter() = default;
    void Draw(const TFrame& Frame);
    void PutImage(const TBitmap32& Source, const TRect& From, int DX, int DY);
    void Read();
    void Failed();
    void Pending(std::uint32_t XSerial, std::uint64_t Serial);

    void* FConnection = nullptr; // xcb_connection_t, our own
    QWidget* FTopLevel = nullptr;
    std::uint32_t FWindow = 0;
    std::uint32_t FPixmap = 0;
    std::uint32_t FGc = 0;
    std::uint32_t FRegion = 0;
    std::uint32_t FEventId = 0;
    std::uint8_t FPresentOpcode = 0;
    std::uint8_t FDepth = 24;
    int FScale = 1; // display pixels to a side of one of the window's
    int FPixmapWidth = 0;
    int FPixmapHeight = 0;
    bool FWhole = true;
    bool FFailed = false;
    double FNominalPeriod = 0;
    std::uint32_t FMaxRequestBytes = 0;
    std::uint32_t FNextXSerial = 0;
    std::string FServer;
    struct TPending {
        std::uint32_t XSerial;
        std::uint64_t Serial;
    };
    std::vector<TPending> FPending;
    std::vector<std::uint32_t> FStaging;
    std::vector<std::uint8_t> FRects; // xcb_rectangle_t, kept to avoid an allocation a frame
    std::vector<TEllipseRow> FRows;
    struct TXRect { // laid out as xcb_rectangle_t
        std::int16_t X, Y;
        std::uint16_t Width, Height;
    };
    std::vector<TXRect> FFill, FRim;
    std::unique_ptr<QSocketNotifier> FNotifier;
    QObject FReports;
};
