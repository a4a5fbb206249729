#pragma once
#include <QMainWindow>
#include <QPixmap>

class QMdiArea;
class QLabel;

namespace MdiParts {
class ImageButton;
}

// The main window: the panel of picture buttons down the left side and the
// workspace in which the child windows lie. Closing it ends the program.
class MDI : public QMainWindow
{
    Q_OBJECT
public:
    explicit MDI(QWidget *parent = nullptr);

    QMdiArea *workspace() const { return m_area; }

    // Shows the named child window, creating it on first use, and brings it
    // to the front. Answers the window, or nullptr when nothing opened.
    QWidget *ShowChild(const QString &name);

public slots:
    void ImgPersonal_Click();
    void ImgSettings_Click();
    void ImgLogin_Click();
    void ImgDocType_Click();
    void ImgDocCat_Click();
    void ImgDocSubCat_Click();
    void ImgDocChildCat_Click();
    void ImgFile_Click();
    void ImgIndexDoc_Click();
    void ImgSearchDoc_Click();
    void ImgImpContact_Click();
    void ImgInternetRef_Click();
    void ImgDataBackup_Click();
    void ImgHelp_Click();
    void ImgAbout_Click();

    // Every button back to its normal picture.
    void ResetButtons();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The pointer moves over button index: its hover picture.
    void ButtonMouseMove(int index);
    void SetHandCursor();
    // Sets the button's picture unless it already shows it.
    void setFace(int index, const QPixmap &face);
    // The picture of a replaceable face from the Images folder, when the file
    // exists under exactly that name and can be read.
    static bool loadReplacement(const QString &key, QPixmap *face);

    QMdiArea *m_area;
    QWidget *m_panel;
    QList<MdiParts::ImageButton *> m_buttons;
    QList<QPixmap> m_normalFaces;
    QList<QPixmap> m_hoverFaces;
};
