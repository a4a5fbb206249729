/*
 * Builds the main window: a fixed-width panel of picture buttons down the left, split into groups
 * by white lines, beside a workspace that hosts the child windows. The Buttons table drives the
 * panel: its order sets the layout, its group field places the lines, its caption draws the faces,
 * and its member pointer is the click action. A pointer move over a button restores every button,
 * then gives that one its hover face; a move over the panel's free area or the workspace restores
 * them all. Replaceable buttons take faces from bitmap files in the program's Images folder when a
 * file of exactly that name exists. ShowChild brings forward an open sub-window of the same name,
 * or creates the window through CreateChildWindow.
 */
#include "app/MDI.h"

#include "app/ChildWindow.h"
#include "app/Pictures.h"
#include "app/frmAbout.h"
#include "data/Rights.h"
#include "platform/Environment.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <functional>

namespace MdiParts {

// A picture button: shows a face, reports clicks and pointer moves.
class ImageButton : public QLabel
{
public:
    explicit ImageButton(QWidget *parent)
        : QLabel(parent)
    {
        // The size is fixed to the face size, and scaled contents stretch a replacement bitmap of
        // another size to fit it.
        setFixedSize(Pictures::ButtonFaceSize);
        setScaledContents(true);
        // NoFocus keeps the buttons out of the tab order.
        setFocusPolicy(Qt::NoFocus);
        // Mouse tracking makes moves arrive with no button held, which the hover faces need.
        setMouseTracking(true);
    }
    std::function<void()> onClick;
    std::function<void()> onMove;
    // The cache key of the face now shown, or 0 before the first face. setFace compares against it
    // to skip setting the same pixmap again.
    qint64 faceKey = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Remembers whether the press was a left press; a release counts as a click only after
        // one.
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A click needs a left press and a left release inside the button, so dragging off before
        // releasing cancels it.
        const bool click = m_pressed && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint());
        m_pressed = false;
        event->accept();
        if (click && onClick)
            onClick();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        event->accept();
        if (onMove)
            onMove();
    }

private:
    bool m_pressed = false;
};

// The panel down the left side; a pointer move over its free area resets the buttons.
class Panel : public QWidget
{
public:
    explicit Panel(QWidget *parent)
        : QWidget(parent)
    {
        setMouseTracking(true);
    }
    std::function<void()> onMove;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // A brush made from a pixmap tiles it, so the panel picture repeats down a tall panel.
        p.fillRect(rect(), QBrush(Pictures::panelPicture()));
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        event->accept();
        if (onMove)
            onMove();
    }
};

// The workspace: the application-workspace colour with the picture centred on
// it; a pointer move over its free area resets the buttons.
class Workspace : public QMdiArea
{
public:
    explicit Workspace(QWidget *parent)
        : QMdiArea(parent)
    {
        viewport()->setMouseTracking(true);
    }
    std::function<void()> onMove;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // This replaces QMdiArea's painting, so the area's background brush is filled here first.
        QPainter p(viewport());
        p.fillRect(event->rect(), background());
        const QPixmap &picture = Pictures::workspacePicture();
        const QSize area = viewport()->size();
        // Integer halves centre the picture. For example, an area 1000 wide and a picture 800 wide
        // give x = 100; a picture larger than the area gets a negative offset and is cropped on
        // both sides.
        p.drawPixmap((area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2, picture);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The base handler runs first so the area keeps its own mouse handling.
        QMdiArea::mouseMoveEvent(event);
        if (onMove)
            onMove();
    }
};

} // namespace MdiParts

namespace {
using MdiParts::ImageButton;

// One panel button: control is its object name, key is the base of its bitmap file names, caption
// is drawn on its faces, group decides where the separating lines fall, and click is the main
// window's action.
struct ButtonDef
{
    const char *control;
    const char *key;
    const char *caption;
    bool replaceable;
    int group;
    void (MDI::*click)();
};

// Rows run top to bottom in panel order. Groups must stay contiguous, and each group number before
// a change must index LineNames, here 0 to 3.
const ButtonDef Buttons[] = {
    {"ImgPersonal", "Personal", "Personal details", false, 0, &MDI::ImgPersonal_Click},
    {"ImgSettings", "Settings", "Settings", false, 0, &MDI::ImgSettings_Click},
    {"ImgLogin", "Login", "Login details", false, 0, &MDI::ImgLogin_Click},
    {"ImgDocType", "DocType", "Document Type", true, 1, &MDI::ImgDocType_Click},
    {"ImgDocCat", "DocCat", "Document Category", true, 1, &MDI::ImgDocCat_Click},
    {"ImgDocSubCat", "DocSubCat", "Document Sub-Category", true, 1, &MDI::ImgDocSubCat_Click},
    {"ImgDocChildCat", "DocChildCat", "Document Child-Category", true, 1, &MDI::ImgDocChildCat_Click},
    {"ImgFile", "File", "File", false, 1, &MDI::ImgFile_Click},
    {"ImgIndexDoc", "IndexDoc", "Index Document", false, 2, &MDI::ImgIndexDoc_Click},
    {"ImgSearchDoc", "SearchDoc", "Search Document", false, 2, &MDI::ImgSearchDoc_Click},
    {"ImgImpContact", "ImpContacts", "Important Contacts", false, 3, &MDI::ImgImpContact_Click},
    {"ImgInternetRef", "InternetRef", "Internet References", false, 3, &MDI::ImgInternetRef_Click},
    {"ImgDataBackup", "Backup", "Data Backup", false, 4, &MDI::ImgDataBackup_Click},
    {"ImgHelp", "Help", "Help", false, 4, &MDI::ImgHelp_Click},
    {"ImgAbout", "About", "About", false, 4, &MDI::ImgAbout_Click},
};
constexpr int ButtonCount = int(sizeof(Buttons) / sizeof(Buttons[0]));

// The lines between the groups, in order from the top.
const char *const LineNames[] = {"Line6", "Line1", "Line2", "Line3"};

// The top margin is also added below the last button.
constexpr int PanelTop = 8;
constexpr int ButtonGap = 4;  // between two buttons of a group
constexpr int GroupGap = 19;  // across a line

// Whether folder holds a file under exactly this name, letter case included.
bool existsExactly(const QString &folder, const QString &name)
{
    // The exists test rejects a missing file quickly. On a file system that ignores letter case it
    // can also succeed for another spelling, so the case-sensitive listing confirms the exact
    // name.
    if (!QFileInfo::exists(folder + QLatin1Char('/') + name))
        return false;
    return QDir(folder).entryList({name}, QDir::Files | QDir::CaseSensitive).contains(name);
}
} // namespace

MDI::MDI(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDI"));
    setWindowTitle(QStringLiteral("Tavelin"));
    setWindowIcon(Pictures::windowIcon());

    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *panel = new MdiParts::Panel(central);
    panel->setObjectName(QStringLiteral("PB"));
    panel->setFixedWidth(Pictures::ButtonFaceSize.width());
    panel->onMove = [this] { ResetButtons(); };
    m_panel = panel;

    int y = PanelTop;
    for (int i = 0; i < ButtonCount; ++i) {
        const ButtonDef &def = Buttons[i];
        // A group change between neighbouring rows inserts a line before the new group's first
        // button.
        if (i > 0 && def.group != Buttons[i - 1].group) {
            // A white line across the panel, in the middle of the wider gap.
            auto *line = new QWidget(panel);
            // Each line takes its name from the group above it: group 0 gives "Line6", group 1
            // gives "Line1", and so on.
            line->setObjectName(QLatin1String(LineNames[Buttons[i - 1].group]));
            // At this point y lies ButtonGap below the last button, so the gap starts at y - 4 and
            // spans 19 rows. The line sits at y - 4 + 9, the middle row of that gap, and y then
            // grows by 15, so the next button starts 19 rows below the last one.
            line->setGeometry(0, y - ButtonGap + (GroupGap - 1) / 2, panel->width(), 1);
            line->setAutoFillBackground(true);
            QPalette pal = line->palette();
            pal.setColor(QPalette::Window, Qt::white);
            line->setPalette(pal);
            // The line lets mouse events through, so a move over it reaches the panel and resets
            // the buttons.
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
            y += GroupGap - ButtonGap;
        }
        auto *button = new ImageButton(panel);
        button->setObjectName(QLatin1String(def.control));
        button->move(0, y);
        // The index is captured, and the click calls that row's member function on this window.
        button->onClick = [this, i] { (this->*Buttons[i].click)(); };
        button->onMove = [this, i] { ButtonMouseMove(i); };
        m_buttons << button;
        // Both faces are drawn once here and kept in lists parallel to m_buttons by index.
        m_normalFaces << Pictures::buttonFace(QLatin1String(def.caption), false);
        m_hoverFaces << Pictures::buttonFace(QLatin1String(def.caption), true);
        y += Pictures::ButtonFaceSize.height() + ButtonGap;
    }
    // y ends one gap below the last button; adding PanelTop gives the bottom margin.
    panel->setMinimumHeight(y + PanelTop);

    auto *area = new MdiParts::Workspace(central);
    area->setObjectName(QStringLiteral("Workspace"));
    area->onMove = [this] { ResetButtons(); };
    m_area = area;

    layout->addWidget(panel);
    layout->addWidget(area, 1);
    setCentralWidget(central);

    // Help > Contents (F1) carries no action.
    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction *contents = help->addAction(QStringLiteral("Contents"));
    contents->setObjectName(QStringLiteral("mnuHelpContents"));
    contents->setShortcut(QKeySequence(Qt::Key_F1));

    // Starts at 1220 by 760, then shrinks to the primary screen's free area and centres on it.
    // Without a primary screen, the window keeps that size and is not moved.
    resize(1220, 760);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        resize(size().boundedTo(available.size()));
        move(available.center() - rect().center());
    }

    // Loading: the normal pictures, then the hand pointer.
    ResetButtons();
    SetHandCursor();
}

void MDI::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Closing the main window ends the event loop with code 0, even while other top-level windows
    // are open.
    QCoreApplication::exit(0);
}

// ---- pictures -------------------------------------------------------------

void MDI::setFace(int index, const QPixmap &face)
{
    ImageButton *button = m_buttons.at(index);
    // An equal cache key means the same pixmap. Skipping it matters because every pointer move
    // resets all buttons.
    if (button->faceKey == face.cacheKey())
        return;
    button->faceKey = face.cacheKey();
    button->setPixmap(face);
}

bool MDI::loadReplacement(const QString &key, QPixmap *face)
{
    const QString folder = Env::programPath(QStringLiteral("Images"));
    const QString name = key + QStringLiteral(".bmp");
    if (!existsExactly(folder, name))
        return false;
    QPixmap loaded;
    // A file that fails to load returns false and leaves *face untouched.
    if (!loaded.load(folder + QLatin1Char('/') + name))
        return false;
    *face = loaded;
    return true;
}

void MDI::ResetButtons()
{
    for (int i = 0; i < ButtonCount; ++i) {
        if (!Buttons[i].replaceable) {
            setFace(i, m_normalFaces.at(i));
            continue;
        }
        // The normal face comes from "<key>1.bmp", for example "DocType1.bmp".
        const QString key = QLatin1String(Buttons[i].key) + QLatin1Char('1');
        const QString folder = Env::programPath(QStringLiteral("Images"));
        // Without that file, the button gets its drawn face.
        if (!existsExactly(folder, key + QStringLiteral(".bmp"))) {
            setFace(i, m_normalFaces.at(i));
            continue;
        }
        // A file that cannot be read leaves the button as it is.
        QPixmap face;
        if (loadReplacement(key, &face))
            setFace(i, face);
    }
}

void MDI::ButtonMouseMove(int index)
{
    // Every button is restored first, so at most one shows its hover face.
    ResetButtons();
    if (!Buttons[index].replaceable) {
        setFace(index, m_hoverFaces.at(index));
        return;
    }
    // The hover face comes from "<key>2.bmp", for example "DocCat2.bmp". It is looked up apart
    // from the normal file, so either file may exist without the other.
    const QString key = QLatin1String(Buttons[index].key) + QLatin1Char('2');
    const QString folder = Env::programPath(QStringLiteral("Images"));
    if (!existsExactly(folder, key + QStringLiteral(".bmp"))) {
        setFace(index, m_hoverFaces.at(index));
        return;
    }
    QPixmap face;
    if (loadReplacement(key, &face))
        setFace(index, face);
}

void MDI::SetHandCursor()
{
    for (ImageButton *button : std::as_const(m_buttons))
        button->setCursor(Pictures::handCursor());
}

// ---- child windows --------------------------------------------------------

QWidget *MDI::ShowChild(const QString &name)
{
    // Open windows are found by the sub-window's object name, which is set to the window name when
    // the window is created below.
    const QList<QMdiSubWindow *> open = m_area->subWindowList();
    for (QMdiSubWindow *sub : open) {
        // A closed sub-window is hidden until it goes.
        if (sub->objectName() != name || sub->isHidden() || !sub->widget())
            continue;
        // An open window of that name is brought forward instead of opening a second one.
        m_area->setActiveSubWindow(sub);
        sub->raise();
        return sub->widget();
    }

    // An unknown name shows nothing and returns nullptr.
    QWidget *window = CreateChildWindow(name);
    if (!window)
        return nullptr;
    // The sub-window takes the window's own size; windows laid out by hand
    // keep it.
    const QSize inner = window->layout() ? window->size().expandedTo(window->sizeHint()) : window->size();
    QMdiSubWindow *sub = m_area->addSubWindow(window);
    sub->setObjectName(name);
    // Closing the sub-window destroys it together with the child window.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(windowIcon());
    sub->resize(inner);
    if (sub->layout())
        sub->layout()->activate();
    // The frame is sized to the wanted inner size and its layout activated, then grown by whatever
    // the child fell short. For example, wanting 400 by 300 and getting 392 by 270 adds 8 by 30 to
    // the sub-window.
    sub->resize(sub->size() + (inner - window->size()));
    // Windows laid out by hand get no maximise button and a fixed size, so their controls never
    // move.
    if (!window->layout()) {
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        sub->setFixedSize(sub->size());
    }
    sub->show();
    m_area->setActiveSubWindow(sub);
    sub->raise();
    return window;
}

void MDI::ImgPersonal_Click() { ShowChild(QStringLiteral("frmPersonal")); }

void MDI::ImgSettings_Click()
{
    // Only the exact level "User" is refused; any other level opens the settings.
    if (gUserRights == QLatin1String("User")) {
        Msg::exclamation(QStringLiteral("You donot have rights to change Settings."));
        return;
    }
    ShowChild(QStringLiteral("frmSettings"));
}

void MDI::ImgLogin_Click() { ShowChild(QStringLiteral("frmLoginDetails")); }
void MDI::ImgDocType_Click() { ShowChild(QStringLiteral("frmDocType")); }
void MDI::ImgDocCat_Click() { ShowChild(QStringLiteral("frmDocCat")); }
void MDI::ImgDocSubCat_Click() { ShowChild(QStringLiteral("frmDocSubCat")); }
void MDI::ImgDocChildCat_Click() { ShowChild(QStringLiteral("frmDocChildCat")); }
void MDI::ImgFile_Click() { ShowChild(QStringLiteral("frmFile")); }
void MDI::ImgIndexDoc_Click() { ShowChild(QStringLiteral("frmIndexDocument")); }
void MDI::ImgSearchDoc_Click() { ShowChild(QStringLiteral("frmSearchDocument")); }
void MDI::ImgImpContact_Click() { ShowChild(QStringLiteral("frmImpContacts")); }
void MDI::ImgInternetRef_Click() { ShowChild(QStringLiteral("frmReferences")); }

void MDI::ImgDataBackup_Click()
{
    if (gUserRights == QLatin1String("User")) {
        Msg::exclamation(QStringLiteral("You donot have rights to take Backup."));
        return;
    }
    ShowChild(QStringLiteral("frmDataBackup"));
}

void MDI::ImgHelp_Click()
{
    // The help viewer of the settings opens the help page beside the program.
    QString viewer = AppSettings::value(QStringLiteral("Settings/HelpViewer")).toString().trimmed();
    // An empty or blank setting falls back to xdg-open.
    if (viewer.isEmpty())
        viewer = QStringLiteral("xdg-open");
    QString error;
    // The help page is Tavelin.html in the program folder. When the launcher gives no error text,
    // a general message is shown.
    if (!Launcher::openFile(viewer, Env::programPath(QStringLiteral("Tavelin.html")), &error))
        Msg::exclamation(error.isEmpty() ? QStringLiteral("The help viewer could not be started.") : error);
}

// The About box runs modally over the main window.
void MDI::ImgAbout_Click() { frmAbout::ShowModal(this); }
