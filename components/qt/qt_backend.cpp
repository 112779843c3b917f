// The Qt 6 Widgets backend: the application, fonts, the message loop and the error box.

#include "components/qt/qt_list_access.h"
#include "components/qt/qt_widgets.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStyle>
#include <QStyleFactory>

#include <cmath>
#include <filesystem>
#include <string>

namespace components::qt {

namespace {

// The re-created classic face, which fontconfig does not find by itself. (The
// Tahoma beside it measures 11 px high at 8 points, not 13, and would shrink
// the layout: it is not a stand-in.)
constexpr const char* kClassicFonts[] = {
    "/usr/share/wine/fonts/ms_sans_serif.ttf",
};

// The buttons' captions: the classic face's height and its narrow Cyrillic,
// which "Заполнить" needs to fit its 57 px button (the classic face's own
// Cyrillic here is a pixel wider a letter).
constexpr const char* kCaptionFamily = "Liberation Sans Narrow";

// Scalable stand-ins for the classic face, nearest first.
constexpr const char* kFallbackFamilies[] = {"DejaVu Sans", "Liberation Sans", "Noto Sans", "sans-serif"};

class QtBackend : public native::Backend {
public:
    void initialize() override
    {
        if (app_)
            return;
        exePath_ = std::filesystem::read_symlink("/proc/self/exe").string();
        argv_[0] = exePath_.data();
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // The classic bevelled look of the design's platform.
        QApplication::setStyle(QStyleFactory::create("Windows"));
        QApplication::setPalette(QApplication::style()->standardPalette());
        InstallListAccessibility();
        for (const char* path : kClassicFonts)
            if (QFileInfo::exists(path))
                QFontDatabase::addApplicationFont(path);
        // The desktop finds the program's entry, <file name>.desktop, and with
        // it the name and icon it shows, by this name: the Wayland app id.
        // The title is cut and lower-cased, and need not match it.
        QGuiApplication::setDesktopFileName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }

    // The application goes before the program's static objects do: Qt's own
    // are already gone by then.
    void finalize() override { app_.reset(); }

    std::string executablePath() const override { return QCoreApplication::applicationFilePath().toStdString(); }

    void setApplicationTitle(std::string_view utf8) override
    {
        const QString title = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        QCoreApplication::setApplicationName(title);
    }

    // The classic field's sunken edge of 2 px above and below its text, and as
    // much again of margin, at 96 ppi.
    int fieldFrameHeight(int pixelsPerInch) const override
    {
        return static_cast<int>(std::lround(8 * pixelsPerInch / 96.0));
    }

    native::FontMetrics measureFont(const native::FontRequest& request) const override
    {
        const QFont font = ResolveFont(request);
        return {QFontInfo(font).family().toStdString(), QFontMetrics(font).height()};
    }

    std::unique_ptr<native::Window> createWindow() override { return std::make_unique<QtWindow>(); }

    void run() override { QApplication::exec(); }

    void showErrorBox(std::string_view title, std::string_view message) override
    {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                        QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

private:
    std::string exePath_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> app_;
};

}  // namespace

QFont ResolveFont(const native::FontRequest& request)
{
    QFont font(QString::fromStdString(request.name));
    font.setPixelSize(request.pixelHeight);
    font.setStyleHint(QFont::SansSerif);
    const QFontInfo named(font);
    if (named.family().compare(font.family(), Qt::CaseInsensitive) == 0) {
        if (QFontDatabase::isScalable(named.family()))
            return font;
        // A bitmap face serves where it has a strike of about the requested
        // size (its cell at most 13/11 of the character height), and only at
        // one device pixel per pixel: a strike is not scaled.
        const bool unscaled = qGuiApp->devicePixelRatio() == 1.0;
        if (unscaled && named.pixelSize() >= request.pixelHeight && named.pixelSize() * 11 <= request.pixelHeight * 13)
            return font;
    }
    for (const char* family : kFallbackFamilies) {
        QFont fallback(QString::fromLatin1(family));
        fallback.setPixelSize(request.pixelHeight);
        fallback.setStyleHint(QFont::SansSerif);
        if (QFontInfo(fallback).family().compare(fallback.family(), Qt::CaseInsensitive) == 0)
            return fallback;
    }
    QFont any;
    any.setStyleHint(QFont::SansSerif);
    any.setPixelSize(request.pixelHeight);
    return any;
}

QFont CaptionFont(const QFont& windowFont)
{
    QFont caption(QString::fromLatin1(kCaptionFamily));
    caption.setPixelSize(windowFont.pixelSize());
    if (QFontInfo(caption).family().compare(caption.family(), Qt::CaseInsensitive) != 0)
        return windowFont;
    return caption;
}

}  // namespace components::qt

namespace components::native {

Backend& backend()
{
    static components::qt::QtBackend instance;
    return instance;
}

// Measured with Qt 6.4.2 (Debian 12), the peak resident memory of letterfill
// listing in one click (bench/letterfill_list), rounded up: 48 MB of
// 1 000 000 lines near 420 MiB (near 650 MiB with the accessibility bridge
// on, which is told the text too); 5 000 000 empty lines near 740 MiB; a
// 10 MB line near 475 MiB.
const memory::ListingCost& listingCost()
{
    static constexpr memory::ListingCost kCost{.batchUnit = 16, .batchLine = 256, .lineUnit = 64};
    return kCost;
}

}  // namespace components::native
