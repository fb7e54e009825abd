// tessel-gallery: every exported class of the suite's libraries at work,
// one page each.
#include "gallery/GalleryWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessel-gallery"));
    GalleryWindow window;
    window.show();
    return app.exec();
}
