// MainMenuIcons: the application's table of main-menu icons by menu id:
// the built-in images by id, and the images loaded for server items
// (getMainMenuIcon / setMainMenuIcon). Main thread only.
#pragma once

#include "Image.h"

#include <QHash>
#include <QString>

namespace MainMenuIcons {
// The icon of the id, or a null image; built-in images are loaded on first ask.
Image icon(const QString& menuId);
// Stores the image under the id; a null image is ignored.
void setIcon(const Image& image, const QString& menuId);
// The built-in image name of an id, or none.
QString builtInImageName(const QString& menuId);
void resetForTests();
}
