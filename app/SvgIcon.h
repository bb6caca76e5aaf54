// Icons drawn from the layouts' SVG files. Each icon reads its file once, when first
// drawn, and keeps each size and mode it drew; a window that is never shown reads
// nothing. (Qt's own SVG icon engine is a plugin looked up and loaded at start, and it
// reads the file again for every size and mode it is asked for.)
#pragma once

#include <QIcon>
#include <QString>

class QWidget;

namespace srdo {

QIcon svgIcon(const QString& path);

// Window w, and every button in it, whose layout names an icon file (the properties
// windowIconFile and iconFile) gets that icon.
void takeIcons(QWidget* w);

}  // namespace srdo
