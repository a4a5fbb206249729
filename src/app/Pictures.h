#pragma once
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The program's pictures, drawn in code.
namespace Pictures {

// The face of the login window.
QPixmap loginPicture(const QSize &size);

// Size of a main-window button face.
inline constexpr QSize ButtonFaceSize{192, 29};

// A main-window button face: the caption in bold, centred on the panel's
// green-to-brown bar; white normally, yellow under the pointer.
QPixmap buttonFace(const QString &caption, bool hover);

// The picture of the main window's button panel (192 x 1024): the same
// horizontal gradient as the button faces.
const QPixmap &panelPicture();

// The workspace picture (1821 x 1024): a blurred wash of orange, brown and
// red. The main window shows it centred; child windows draw the same object
// from their top-left corner.
const QPixmap &workspacePicture();

// The face of the about box.
QPixmap aboutPicture(const QSize &size);

// A database cylinder (32 x 32, transparent around it): the backup
// window's decoration.
QPixmap databasePicture();

// The pointing hand over the main window's buttons (32 x 32, black and
// white, hot spot 7 from the left and 1 from the top).
const QCursor &handCursor();

// The program's 24 x 24 window icon.
QIcon windowIcon();

// A 48 x 48 flatbed scanner seen from the front and a little above: the
// letterhead previews' icon.
QPixmap scannerPicture();

} // namespace Pictures
