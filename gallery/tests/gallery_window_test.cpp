// Every page of the gallery builds and shows without a display.
#include "gallery/GalleryPage.h"
#include "gallery/GalleryWindow.h"

#include <gtest/gtest.h>

TEST(GalleryWindow, EveryPageBuildsAndShows)
{
    GalleryWindow w;
    w.show();
    for (const auto& p : GalleryPages()) {
        QWidget* page = w.showPage(p.className);
        ASSERT_NE(page, nullptr) << p.className.toStdString();
        EXPECT_EQ(w.currentPage(), page);
        EXPECT_FALSE(p.title.isEmpty());
    }
    EXPECT_EQ(w.showPage(QStringLiteral("NoSuchClass")), nullptr);
}
