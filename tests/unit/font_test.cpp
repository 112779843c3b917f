// Which face the window's font resolves to, on this screen.

#include "components/qt/qt_widgets.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

using components::qt::CaptionFont;
using components::qt::ResolveFont;

namespace {

bool HasClassicFace()
{
    return QFontDatabase::families().contains("MS Sans Serif");
}

TEST(Font, ClassicFaceAtTheDesignSizeElseAScalableOne)
{
    if (!HasClassicFace())
        GTEST_SKIP() << "the re-created classic face (fonts-wine) is not installed";
    const bool devicePixelsScaled = qGuiApp->devicePixelRatio() != 1.0;

    const QFont design = ResolveFont({"MS Sans Serif", 11});
    if (devicePixelsScaled) {
        EXPECT_TRUE(QFontDatabase::isScalable(QFontInfo(design).family())) << QFontInfo(design).family().toStdString();
    } else {
        EXPECT_EQ(QFontInfo(design).family(), "MS Sans Serif");
        EXPECT_EQ(QFontMetrics(design).height(), 13);
    }

    // 8 points at 120 ppi: no strike of the bitmap face fits.
    const QFont larger = ResolveFont({"MS Sans Serif", 14});
    EXPECT_NE(QFontInfo(larger).family(), "MS Sans Serif");
    EXPECT_TRUE(QFontDatabase::isScalable(QFontInfo(larger).family()));
    EXPECT_GT(QFontMetrics(larger).height(), 13);
}

TEST(Font, AMissingFaceFallsBackToAScalableSansSerif)
{
    const QFont font = ResolveFont({"No Such Face", 11});
    EXPECT_TRUE(QFontDatabase::isScalable(QFontInfo(font).family()));
    EXPECT_EQ(font.pixelSize(), 11);
    // A stand-in of about the design's text height, or the layout would shrink or grow with it.
    EXPECT_NEAR(QFontMetrics(font).height(), 13, 1) << QFontInfo(font).family().toStdString();
}

TEST(Font, TheFillCaptionFitsInsideTheFocusFrameOfItsNarrowestButtonAtEachScale)
{
    if (!QFontDatabase::families().contains("Liberation Sans Narrow"))
        GTEST_SKIP() << "the caption's face (fonts-liberation) is not installed";
    const QString caption = QString::fromUtf8("Заполнить");
    // letterfill's button, 57 x 297 at 96 ppi, at the window's font for 96, 144 and 192 ppi.
    for (const double scale : {1.0, 1.5, 2.0}) {
        const int pixels = static_cast<int>(std::lround(11 * scale));
        const QFont font = CaptionFont(ResolveFont({"MS Sans Serif", pixels}));
        EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans Narrow");
        EXPECT_LE(QFontMetrics(font).height(), static_cast<int>(std::lround(13 * scale))) << scale;
        QPushButton button(caption);
        button.setFont(font);
        button.resize(static_cast<int>(std::lround(57 * scale)), static_cast<int>(std::lround(297 * scale)));
        QStyleOptionButton option;
        option.initFrom(&button);
        const QRect inside = button.style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, &button);
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(caption), inside.width() - 2)
            << "at " << scale << ", inside " << inside.width() << " px";
    }
}

}  // namespace
