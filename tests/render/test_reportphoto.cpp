// A photo for the report: turned upright by each EXIF orientation, scaled for the page.
#include "render/reportphoto.h"

#include "tests/common/photos.h"
#include "tests/common/testutil.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kav;

TEST(ReportPhoto, EachOrientationStandsUpright) {
    // The scene as seen: 3 x 2, red in the top left corner. Each orientation's stored form is the
    // scene put through the inverse of the turn the reader applies.
    QImage scene(3, 2, QImage::Format_RGB32);
    scene.fill(Qt::white);
    scene.setPixel(0, 0, qRgb(255, 0, 0));
    const struct {
        int orientation;
        QPoint storedRed;  // where the red pixel lies in the stored image
        QSize stored;
    } cases[] = {
        {1, {0, 0}, {3, 2}}, {2, {2, 0}, {3, 2}}, {3, {2, 1}, {3, 2}}, {4, {0, 1}, {3, 2}},
        {5, {0, 0}, {2, 3}}, {6, {0, 2}, {2, 3}}, {7, {1, 2}, {2, 3}}, {8, {1, 0}, {2, 3}},
    };
    for (const auto& c : cases) {
        QImage stored(c.stored, QImage::Format_RGB32);
        stored.fill(Qt::white);
        stored.setPixel(c.storedRed, qRgb(255, 0, 0));
        const QImage upright = UprightImage(stored, c.orientation).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(upright, scene) << "orientation " << c.orientation;
    }
}

TEST(ReportPhoto, ScaledForThePageNeverEnlargedAndRefusedWhenNoPhoto) {
    if (!kavtest::HavePillow()) GTEST_SKIP() << "Debian's python3-pil is missing";
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.jpg")), small = dir.filePath(QStringLiteral("small.jpg")),
                  tall = dir.filePath(QStringLiteral("tall.jpg"));
    ASSERT_TRUE(kavtest::MakePhotos({{big, {}, 0, 3000, 2000}, {small, {}, 0, 120, 90}, {tall, {}, 6, 3000, 2000}}));
    TReportPhoto p;
    ASSERT_EQ(ReadReportPhoto(big, p), QString());
    EXPECT_EQ(p.Size, QSize(330, 220));
    EXPECT_EQ(p.Image.size(), QSize(660, 440));
    EXPECT_TRUE(p.Jpeg.startsWith("\xff\xd8"));
    ASSERT_EQ(ReadReportPhoto(small, p), QString());
    EXPECT_EQ(p.Image.size(), QSize(120, 90));
    EXPECT_EQ(p.Size, QSize(60, 45));
    ASSERT_EQ(ReadReportPhoto(tall, p), QString());  // held upright: taller than wide
    EXPECT_EQ(p.Size, QSize(166, 250));
    EXPECT_EQ(p.Image.height(), 500);
    EXPECT_LE(p.Image.width(), 2 * p.Size.width());

    const QString text = kavtest::WriteFile(dir, QStringLiteral("text.jpg"), "no picture");
    EXPECT_TRUE(ReadReportPhoto(text, p).contains(QStringLiteral("text.jpg: the photo cannot be read (")));
    EXPECT_FALSE(ReadReportPhoto(dir.filePath(QStringLiteral("gone.jpg")), p).isEmpty());
}
