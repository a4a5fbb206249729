#pragma once
#include <QPixmap>
#include <QSize>

// The program's pictures, drawn in code.
namespace Pictures {

// The face of the login window.
QPixmap loginPicture(const QSize &size);

} // namespace Pictures
