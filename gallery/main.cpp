// tessel-gallery: every exported class of the suite's libraries at work,
// one page each.
#include "gallery/GalleryWindow.h"
#include "platform/translations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::InstallQtTranslations();
    QApplication::setApplicationName(QStringLiteral("tessel-gallery"));
    GalleryWindow window;
    window.show();
    return app.exec();
}
