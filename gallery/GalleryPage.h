// A page of tessel-gallery: one exported class of the libraries, shown at
// work in a small host with realistic data.
//
// A page registers itself from its own file:
//
//   static GalleryPageRegistration s_page({
//       "GUICSmartList", "Список с сортировкой",
//       "100 000 населённых пунктов; щелчок по заголовку сортирует ...",
//       [](QWidget* parent) { return new SmartListPage(parent); }});
//
// Pages are listed by class name.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

struct GalleryPageInfo {
    QString className;    // the exported class the page shows, e.g. "GUICSmartList"
    QString title;        // Russian caption in the page list
    QString description;  // one or two Russian sentences shown above the page
    std::function<QWidget*(QWidget*)> create;  // builds the page's widget
};

// Every registered page, sorted by class name.
const std::vector<GalleryPageInfo>& GalleryPages();

struct GalleryPageRegistration {
    explicit GalleryPageRegistration(GalleryPageInfo info);
};
