// The main window: picture buttons and their faces, opening child windows,
// refusals, centring, help, about; the about box and the folder picker.
#include "common/Fixture.h"

#include "app/BrowseFolder.h"
#include "app/ChildWindow.h"
#include "app/MDI.h"
#include "app/Pictures.h"
#include "app/frmAbout.h"
#include "platform/Settings.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

namespace {
// Picture buttons are labels looked up by object name; the result is null when none matches.
QLabel *button(MDI &mdi, const char *name) { return control<QLabel>(&mdi, QLatin1String(name)); }

// Sends a move with no buttons pressed straight to the centre, so hover handling has run before
// the next line checks a face.
void moveOver(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }

// Both faces are brought to RGB32 so that QImage equality compares pixels, not storage formats.
QImage face(QLabel *l) { return l->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }
QImage listFace(const char *caption, bool hover)
{
    return Pictures::buttonFace(QLatin1String(caption), hover).toImage().convertToFormat(QImage::Format_RGB32);
}
// A solid picture of button-face size, used both as a replacement bitmap on disk and as the face
// expected from it.
QImage plain(QColor colour)
{
    QImage img(Pictures::ButtonFaceSize, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

struct ButtonRow
{
    const char *control;
    const char *caption;
};
// Fifteen buttons in top-to-bottom order; panelLayout reads the group gaps from their positions in
// this list.
const ButtonRow Rows[] = {
    {"ImgPersonal", "Personal details"}, {"ImgSettings", "Settings"}, {"ImgLogin", "Login details"},
    {"ImgDocType", "Document Type"}, {"ImgDocCat", "Document Category"}, {"ImgDocSubCat", "Document Sub-Category"},
    {"ImgDocChildCat", "Document Child-Category"}, {"ImgFile", "File"}, {"ImgIndexDoc", "Index Document"},
    {"ImgSearchDoc", "Search Document"}, {"ImgImpContact", "Important Contacts"},
    {"ImgInternetRef", "Internet References"}, {"ImgDataBackup", "Data Backup"}, {"ImgHelp", "Help"}, {"ImgAbout", "About"},
};
} // namespace

class TestMdi : public QObject
{
    Q_OBJECT
private slots:
    void panelLayout();
    void hoverAndReset();
    void replaceableFaces_data();
    void replaceableFaces();
    void handCursorOnButtonsOnly();
    void refusals_data();
    void refusals();
    void oneWindowPerButton();
    void centerForm_data();
    void centerForm();
    void prologueBackground();
    void help_data();
    void help();
    void menuAndAbout();
    void aboutBoxCloses_data();
    void aboutBoxCloses();
    void browseForFolder_data();
    void browseForFolder();
};

void TestMdi::panelLayout()
{
    Fixture f(false);
    MDI mdi;
    QCOMPARE(mdi.windowTitle(), QStringLiteral("Tavelin"));
    QCOMPARE(mdi.windowIcon().availableSizes().value(0), QSize(24, 24));
    // Fifteen buttons top to bottom in five groups; a white line in each wider gap.
    QList<int> tops;
    for (const ButtonRow &row : Rows) {
        QLabel *b = button(mdi, row.control);
        QVERIFY2(b, row.control);
        // Every button is 192 by 29 at the panel's left edge and never takes focus.
        QCOMPARE(b->size(), QSize(192, 29));
        QCOMPARE(b->x(), 0);
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        tops << b->y();
    }
    // Indices of the last button in each of the first four groups (ImgLogin, ImgFile,
    // ImgSearchDoc, ImgInternetRef); lines[g] names the white line after group g.
    const QList<int> groupEnds = {2, 7, 9, 11};
    const char *lines[] = {"Line6", "Line1", "Line2", "Line3"};
    // The normal gap, taken from the first two buttons, which share a group.
    const int step = tops[1] - tops[0];
    for (int i = 1; i < tops.size(); ++i) {
        // g is the group that button i - 1 ends; for i = 3, i - 1 = 2 gives g = 0, so the gap
        // above ImgDocType must be wider and hold Line6.
        const int g = groupEnds.indexOf(i - 1);
        if (g < 0) {
            QCOMPARE(tops[i] - tops[i - 1], step);
            continue;
        }
        QVERIFY(tops[i] - tops[i - 1] > step);
        QWidget *line = control<QWidget>(&mdi, QLatin1String(lines[g]));
        QVERIFY2(line, lines[g]);
        // The line lies strictly below the previous 29-pixel-high button and above the next one.
        QVERIFY(line->y() > tops[i - 1] + 29 && line->y() < tops[i]);
        QCOMPARE(line->width(), 192);
        QCOMPARE(line->palette().color(QPalette::Window), QColor(Qt::white));
    }
}

void TestMdi::hoverAndReset()
{
    Fixture f(false);
    MDI mdi;
    mdi.show();
    for (const ButtonRow &row : Rows)
        QCOMPARE(face(button(mdi, row.control)), listFace(row.caption, false));
    // Guards the checks below: without distinct faces, a hover could not be seen.
    QVERIFY(listFace("File", false) != listFace("File", true));

    moveOver(button(mdi, "ImgFile"));
    QCOMPARE(face(button(mdi, "ImgFile")), listFace("File", true));
    // A move over another button resets the first.
    moveOver(button(mdi, "ImgHelp"));
    QCOMPARE(face(button(mdi, "ImgFile")), listFace("File", false));
    QCOMPARE(face(button(mdi, "ImgHelp")), listFace("Help", true));
    // The panel's free area resets.
    moveOver(control<QWidget>(&mdi, QStringLiteral("PB")));
    QCOMPARE(face(button(mdi, "ImgHelp")), listFace("Help", false));
    // A move over a line is a move over the panel.
    moveOver(button(mdi, "ImgAbout"));
    QVERIFY(control<QWidget>(&mdi, QStringLiteral("Line3"))->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The free workspace resets.
    moveOver(mdi.workspace()->viewport());
    QCOMPARE(face(button(mdi, "ImgAbout")), listFace("About", false));
}

void TestMdi::replaceableFaces_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("normal"); // "list", "red" (…1.bmp) or "blue" (…2.bmp)
    QTest::addColumn<QString>("hover");
    QTest::newRow("none") << QStringList() << "list" << "list";
    QTest::newRow("normal only") << QStringList{"DocType1.bmp"} << "red" << "list";
    QTest::newRow("hover only") << QStringList{"DocType2.bmp"} << "list" << "blue";
    QTest::newRow("both") << QStringList{"DocType1.bmp", "DocType2.bmp"} << "red" << "blue";
    // Only the exact names DocType1.bmp and DocType2.bmp are picked up; a different case in the
    // name or in the extension falls back to the built-in faces.
    QTest::newRow("other letter case") << QStringList{"doctype1.bmp", "DOCTYPE2.bmp", "DocType1.BMP"} << "list" << "list";
}

void TestMdi::replaceableFaces()
{
    QFETCH(QStringList, files);
    QFETCH(QString, normal);
    QFETCH(QString, hover);
    Fixture f(false);
    QVERIFY(QDir(f.folder()).mkpath(QStringLiteral("Images")));
    for (const QString &name : files) {
        // Files with a 1 (normal face) are painted red and the others (hover face) blue, matching
        // the red and blue expectations.
        const QColor colour = name.contains(QLatin1Char('1')) ? Qt::red : Qt::blue;
        QVERIFY(plain(colour).save(f.folder() + QStringLiteral("/Images/") + name, "BMP"));
    }
    // Maps a row's word to the face it names: a solid colour for a replaced face, otherwise the
    // built-in Document Type face in the same hover state.
    auto expected = [](const QString &which, bool hovered) {
        if (which == QLatin1String("red"))
            return plain(Qt::red);
        if (which == QLatin1String("blue"))
            return plain(Qt::blue);
        return listFace("Document Type", hovered);
    };
    MDI mdi;
    QLabel *docType = button(mdi, "ImgDocType");
    QCOMPARE(face(docType), expected(normal, false));
    moveOver(docType);
    QCOMPARE(face(docType), expected(hover, true));
    // Hovering another button must bring back the normal face, whether it was replaced or not.
    moveOver(button(mdi, "ImgDocCat"));
    QCOMPARE(face(docType), expected(normal, false));
}

void TestMdi::handCursorOnButtonsOnly()
{
    Fixture f(false);
    MDI mdi;
    for (const ButtonRow &row : Rows) {
        QLabel *b = button(mdi, row.control);
        // Every button has the same 32 by 32 bitmap cursor, with its hot spot at (7, 1).
        QCOMPARE(b->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(b->cursor().hotSpot(), QPoint(7, 1));
        QCOMPARE(b->cursor().pixmap().size(), QSize(32, 32));
    }
    // The panel and the workspace set no cursor of their own, so the special cursor shows on
    // buttons only.
    QVERIFY(!control<QWidget>(&mdi, QStringLiteral("PB"))->testAttribute(Qt::WA_SetCursor));
    QVERIFY(!mdi.workspace()->viewport()->testAttribute(Qt::WA_SetCursor));
}

void TestMdi::refusals_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("message");
    const QString settings = QStringLiteral("You donot have rights to change Settings.");
    const QString backup = QStringLiteral("You donot have rights to take Backup.");
    QTest::newRow("User, Settings") << "User" << "ImgSettings" << "frmSettings" << settings;
    QTest::newRow("User, Backup") << "User" << "ImgDataBackup" << "frmDataBackup" << backup;
    // Only the exact text User is refused; Save, Modify, an empty rights text and lower-case user
    // all open the window with no message.
    for (const QString level : {"Save", "Modify", "", "user"}) {
        QTest::addRow("%s, Settings", qPrintable(level)) << level << "ImgSettings" << "frmSettings" << "";
        QTest::addRow("%s, Backup", qPrintable(level)) << level << "ImgDataBackup" << "frmDataBackup" << "";
    }
    // Every other button checks no rights and opens its own window.
    const char *const others[][2] = {
        {"ImgPersonal", "frmPersonal"},         {"ImgLogin", "frmLoginDetails"},
        {"ImgDocType", "frmDocType"},           {"ImgDocCat", "frmDocCat"},
        {"ImgDocSubCat", "frmDocSubCat"},       {"ImgDocChildCat", "frmDocChildCat"},
        {"ImgFile", "frmFile"},                 {"ImgIndexDoc", "frmIndexDocument"},
        {"ImgSearchDoc", "frmSearchDocument"},  {"ImgImpContact", "frmImpContacts"},
        {"ImgInternetRef", "frmReferences"},
    };
    // Even User opens each of the other eleven windows.
    for (const auto &other : others)
        QTest::addRow("User, %s", other[0]) << "User" << other[0] << other[1] << "";
}

void TestMdi::refusals()
{
    QFETCH(QString, rights);
    QFETCH(QString, control);
    QFETCH(QString, window);
    QFETCH(QString, message);
    Fixture f;
    Fixture::setUser(4, rights);
    MDI mdi;
    mdi.show();
    // The leading :: picks the control() helper, which the local QString named control hides.
    click(::control<QLabel>(&mdi, control));
    const QList<RecordedMessage> shown = f.takeMessages();
    if (message.isEmpty()) {
        QVERIFY(shown.isEmpty());
        QCOMPARE(mdi.workspace()->subWindowList().size(), 1);
        // The single sub-window holds a widget whose class name is the expected form.
        QCOMPARE(mdi.workspace()->subWindowList().first()->widget()->metaObject()->className(), window);
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].icon, Msg::Icon::Exclamation);
        // A refusal opens no sub-window at all.
        QVERIFY(mdi.workspace()->subWindowList().isEmpty());
    }
}

void TestMdi::oneWindowPerButton()
{
    Fixture f;
    Fixture::setUser(1, QStringLiteral("Modify"));
    MDI mdi;
    mdi.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    QLabel *docType = button(mdi, "ImgDocType");

    click(docType);
    QCOMPARE(mdi.workspace()->subWindowList().size(), 1);
    QMdiSubWindow *sub = mdi.workspace()->subWindowList().first();
    QWidget *first = sub->widget();
    QCOMPARE(first->objectName(), QStringLiteral("frmDocType"));
    // The sub-window fits the window's own size, centred in the workspace.
    QCOMPARE(first->size(), QSize(420, 300));
    const QPointF centre = CenterFormPosition(mdi.workspace()->viewport()->size(), sub->size());
    // Positions are whole pixels, and CenterFormPosition may give .5, so the expected point is
    // floored.
    QCOMPARE(sub->pos(), QPoint(qFloor(centre.x()), qFloor(centre.y())));

    control<QLineEdit>(first, QStringLiteral("txtDocType"))->setText(QStringLiteral("typed"));
    // Moving the sub-window away from the centre lets a second click show whether the form was
    // reloaded and re-centred.
    sub->move(5, 7);
    click(docType);
    QCOMPARE(mdi.workspace()->subWindowList().size(), 1);
    QCOMPARE(mdi.workspace()->subWindowList().first()->widget(), first);
    QCOMPARE(mdi.workspace()->activeSubWindow(), sub);
    QCOMPARE(control<QLineEdit>(first, QStringLiteral("txtDocType"))->text(), QStringLiteral("typed"));
    QCOMPARE(sub->pos(), QPoint(5, 7)); // not loaded again

    // Close deletes the window; the next click loads a fresh one.
    QPointer<QWidget> gone(first);
    press(first, 3);
    click(docType);
    // The new form is last in creation order; its empty text shows it is a fresh one, checked
    // before the old one's deletion has been seen.
    QCOMPARE(control<QLineEdit>(mdi.workspace()->subWindowList(QMdiArea::CreationOrder).last()->widget(),
                                QStringLiteral("txtDocType"))
                 ->text(),
             QString());
    // QTRY_VERIFY waits, since the closed form may be deleted only after the event loop runs.
    QTRY_VERIFY(gone.isNull());
    QCOMPARE(mdi.workspace()->subWindowList().size(), 1);
    // The fresh form is centred again, unlike the moved one it replaced.
    QCOMPARE(mdi.workspace()->subWindowList().first()->pos(), QPoint(qFloor(centre.x()), qFloor(centre.y())));

    QVERIFY(f.messages.isEmpty());
}

void TestMdi::centerForm_data()
{
    QTest::addColumn<QSize>("workspace");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPointF>("expected");
    // Each case is (workspace - outer) / 2 per axis, without clamping: 801 and 400 give 200.5, 600
    // and 301 give 149.5, and in the taller row 400 - 651 = -251 halves to -125.5.
    QTest::newRow("smaller") << QSize(800, 600) << QSize(400, 300) << QPointF(200, 150);
    QTest::newRow("odd sizes keep their halves") << QSize(801, 600) << QSize(400, 301) << QPointF(200.5, 149.5);
    QTest::newRow("same size") << QSize(640, 480) << QSize(640, 480) << QPointF(0, 0);
    QTest::newRow("wider") << QSize(500, 600) << QSize(700, 300) << QPointF(-100, 150);
    QTest::newRow("taller") << QSize(800, 400) << QSize(400, 651) << QPointF(200, -125.5);
    QTest::newRow("larger both ways") << QSize(300, 200) << QSize(900, 700) << QPointF(-300, -250);
}

void TestMdi::centerForm()
{
    QFETCH(QSize, workspace);
    QFETCH(QSize, outer);
    QFETCH(QPointF, expected);
    QCOMPARE(CenterFormPosition(workspace, outer), expected);

    // Applied to a window in the workspace: the halves' result, not clamped.
    Fixture f(false);
    MDI mdi;
    mdi.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    const QSize area = mdi.workspace()->viewport()->size();
    auto *child = new QWidget;
    QMdiSubWindow *sub = mdi.workspace()->addSubWindow(child);
    sub->show();
    // Scale the case to the real workspace.
    const QSize scaled(outer.width() * area.width() / workspace.width(),
                       outer.height() * area.height() / workspace.height());
    sub->resize(scaled);
    CenterForm(child);
    const QPointF at = CenterFormPosition(area, sub->size());
    QCOMPARE(sub->pos(), QPoint(qFloor(at.x()), qFloor(at.y())));
    // Only the sign is compared, since scaling changes the exact numbers.
    QCOMPARE(sub->x() < 0, expected.x() < 0);
    QCOMPARE(sub->y() < 0, expected.y() < 0);

    // A window outside the workspace stays where it is.
    QWidget alone;
    alone.move(13, 17);
    // alone sits in no sub-window, so CenterForm has no workspace to centre it in.
    CenterForm(&alone);
    QCOMPARE(alone.pos(), QPoint(13, 17));
}

void TestMdi::prologueBackground()
{
    // The workspace picture from the top-left corner, once, and the
    // button-face colour where the window is larger than the picture.
    QWidget window;
    ChildWindowPrologue(&window);
    const QImage picture = Pictures::workspacePicture().toImage();
    window.resize(picture.size() + QSize(60, 40));
    const QImage shown = window.grab().toImage();
    // Three points inside the picture, the last being its bottom-right pixel, show it drawn from
    // (0, 0) at its own size.
    for (const QPoint at : {QPoint(0, 0), QPoint(700, 300), QPoint(picture.width() - 1, picture.height() - 1)})
        QCOMPARE(shown.pixelColor(at), picture.pixelColor(at));
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    // Points in the 60 by 40 margin beyond the picture show the palette's button colour.
    QCOMPARE(shown.pixelColor(picture.width() + 30, 10), buttonFace);
    QCOMPARE(shown.pixelColor(10, picture.height() + 20), buttonFace);
}

void TestMdi::help_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("program");
    // No setting and an empty setting both fall back to xdg-open.
    QTest::newRow("default viewer") << QVariant() << true << "xdg-open";
    QTest::newRow("empty setting") << QVariant(QString()) << true << "xdg-open";
    // A viewer path containing a blank is used whole as the program, not split into arguments.
    QTest::newRow("own viewer") << QVariant(QStringLiteral("/opt/viewer/bin/view me")) << true << "/opt/viewer/bin/view me";
    QTest::newRow("viewer fails") << QVariant() << false << "xdg-open";
}

void TestMdi::help()
{
    QFETCH(QVariant, setting);
    QFETCH(bool, starts);
    QFETCH(QString, program);
    Fixture f(false);
    if (setting.isValid())
        AppSettings::setValue(QStringLiteral("Settings/HelpViewer"), setting);
    // Tells the fixture whether the recorded launch reports success.
    f.launchSucceeds = starts;
    MDI mdi;
    click(button(mdi, "ImgHelp"));
    QCOMPARE(f.launches.size(), 1);
    QCOMPARE(f.launches[0].program, program);
    // The only argument is the help page in the fixture's folder.
    QCOMPARE(f.launches[0].arguments, QStringList{f.folder() + QStringLiteral("/Tavelin.html")});
    const QList<RecordedMessage> shown = f.takeMessages();
    if (starts) {
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown.size(), 1);
        // A failed start shows one exclamation box with this text and nothing else.
        QCOMPARE(shown[0].text, QStringLiteral("The system cannot find the file specified."));
        QCOMPARE(shown[0].icon, Msg::Icon::Exclamation);
    }
}

void TestMdi::menuAndAbout()
{
    Fixture f(false);
    MDI mdi;
    mdi.show();
    // Help > Contents and F1 do nothing.
    auto *contents = control<QAction>(&mdi, QStringLiteral("mnuHelpContents"));
    QVERIFY(contents);
    QCOMPARE(contents->text(), QStringLiteral("Contents"));
    QCOMPARE(contents->shortcut(), QKeySequence(Qt::Key_F1));
    contents->trigger();
    QTest::keyClick(&mdi, Qt::Key_F1);
    QVERIFY(f.launches.isEmpty());
    QVERIFY(f.messages.isEmpty());
    QVERIFY(mdi.workspace()->subWindowList().isEmpty());

    QList<QWidget *> owners;
    // The handler records the owner instead of showing the box, and it is cleared right after the
    // click.
    frmAbout::setShowHandler([&owners](QWidget *owner) { owners << owner; });
    click(button(mdi, "ImgAbout"));
    frmAbout::setShowHandler({});
    // One About box was asked for, owned by the main window.
    QCOMPARE(owners, QList<QWidget *>{&mdi});
}

void TestMdi::aboutBoxCloses_data()
{
    QTest::addColumn<QString>("target");
    // The face row clicks the box body at (100, 120); the X row clicks the centre of lblClose.
    // Both must close and accept.
    QTest::newRow("face") << "";
    QTest::newRow("X") << "lblClose";
}

void TestMdi::aboutBoxCloses()
{
    QFETCH(QString, target);
    QWidget owner;
    frmAbout box(&owner);
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(box.isModal());
    auto *x = control<QLabel>(&box, QStringLiteral("lblClose"));
    QCOMPARE(x->text(), QStringLiteral("X"));
    QVERIFY(x->font().bold());
    // The X sits in the top-right corner: its right edge within 10 pixels of the box's width, its
    // top above y = 10.
    QVERIFY(x->geometry().right() >= box.width() - 10 && x->y() < 10);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QWidget *w = target.isEmpty() ? static_cast<QWidget *>(&box) : x;
    QTest::mouseClick(w, Qt::LeftButton, {}, target.isEmpty() ? QPoint(100, 120) : QPoint(x->width() / 2, x->height() / 2));
    QVERIFY(!box.isVisible());
    // Closing either way counts as Accepted, not Rejected.
    QCOMPARE(box.result(), int(QDialog::Accepted));
}

void TestMdi::browseForFolder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("chosen") << "/srv/office/Backup" << "Select folder to Backup your database." << "/mnt/usb/copies";
    // The cancelled row gives an empty choice, which BrowseForFolder returns unchanged.
    QTest::newRow("cancelled") << "/srv/office/Backup" << "Select folder to Backup your database." << "";
    QTest::newRow("no start, no title") << "" << "" << "/home/office";
}

void TestMdi::browseForFolder()
{
    QFETCH(QString, start);
    QFETCH(QString, title);
    QFETCH(QString, chosen);
    Fixture f(false);
    f.nextFolder = chosen;
    QCOMPARE(BrowseForFolder(start, nullptr, title), chosen);
    // The start folder and title reach the dialog unchanged, even when empty.
    QCOMPARE(f.lastDialogStart, start);
    QCOMPARE(f.lastDialogTitle, title);
}

QTEST_MAIN(TestMdi)
#include "tst_mdi.moc"
