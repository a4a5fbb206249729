/*
 * Shows laid-out reports in preview windows, at most one window per report name. PageView stacks
 * the pages vertically with kGap between them, sizes its scroll bars to all pages at the current
 * zoom, and paints only the pages that reach the area being repainted, fetching each from the
 * PageList when it is drawn. Window keeps the report in m_report and hands the view a pointer to
 * that member. Its toolbar drives printing, PDF export and zoom, and the view's pageChanged signal
 * keeps the page label current. present() either gives the report to a handler set with setHandler
 * or shows it in the window registered under the report's name, creating that window when there is
 * none.
 */
#include "platform/ReportPreview.h"

#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ReportPreview {

namespace {
// When this is set, present() passes every report to it and opens no window.
Handler g_handler;
// Open windows keyed by report name. The QPointer becomes null once its window closes and deletes
// itself, so a stale entry reads as no window. Entries are only replaced, never removed.
QHash<QString, QPointer<Window>> &windows()
{
    static QHash<QString, QPointer<Window>> w;
    return w;
}
// Clears only the minimized bit, so a maximized window comes back maximized.
void bringToFront(QWidget *w)
{
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->raise();
    w->activateWindow();
}
// Zoom bounds in pixels per point; setZoom clamps every zoom to this range.
constexpr qreal kMinZoom = 0.25;
constexpr qreal kMaxZoom = 8.0;
} // namespace

PageView::PageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    // The natural zoom is logical dpi over 72, e.g. 96 dpi gives 1.333 pixels per point: the page
    // at its real size.
    m_zoom = naturalZoom();
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

qreal PageView::naturalZoom() const { return logicalDpiX() / 72.0; }

QSizeF PageView::pageSize() const
{
    // With no report, an A4 portrait page in points.
    if (!m_report)
        return QSizeF(595, 842);
    return m_report->page.fullRect(QPageLayout::Point).size();
}

// The view does not own the report; the pointer must stay valid while it is set. Window passes its
// own member.
void PageView::setReport(const Report::LaidOut *report)
{
    m_report = report;
    updateScrollBars();
    viewport()->update();
}

void PageView::setZoom(qreal pixelsPerPoint)
{
    const qreal old = m_zoom;
    m_zoom = std::clamp(pixelsPerPoint, kMinZoom, kMaxZoom);
    // Keeps the same place of the report at the top of the view.
    const qreal ratio = m_zoom / old;
    // For example, a scroll value of 1000 going from zoom 1.0 to 1.25 becomes 1250. The new value
    // is set only after updateScrollBars, so the old, shorter range cannot clamp it.
    const int v = qRound(verticalScrollBar()->value() * ratio);
    updateScrollBars();
    verticalScrollBar()->setValue(v);
    viewport()->update();
}

void PageView::fitWidth()
{
    // Leaves a gap on each side. If the viewport is 50 pixels or narrower, the zoom stays as it
    // is.
    const qreal available = viewport()->width() - 2 * kGap;
    if (available > 50)
        setZoom(available / pageSize().width());
}

int PageView::currentPage() const
{
    const int count = m_report ? int(m_report->pages.size()) : 0;
    const QScrollBar *bar = verticalScrollBar();
    // Scrolled to the end, the last page is in view, however many pages
    // stand above it in the view.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum())
        return std::max(0, count - 1);
    // Page i's top sits at kGap + i * pageStep, so a page counts as current once its top edge
    // comes within two gaps of the view's top.
    const qreal pageStep = pageSize().height() * m_zoom + kGap;
    return std::clamp(int((bar->value() + kGap) / pageStep), 0, std::max(0, count - 1));
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Home)
        verticalScrollBar()->setValue(0);
    else if (event->key() == Qt::Key_End)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void PageView::updateScrollBars()
{
    const int count = m_report ? int(m_report->pages.size()) : 0;
    const QSizeF ps = pageSize() * m_zoom;
    // A leading gap, then each page followed by a gap. The range is this height less the
    // viewport's height, never below 0, so an empty report gets a range of 0.
    const qreal totalHeight = count * (ps.height() + kGap) + kGap;
    const qreal totalWidth = ps.width() + 2 * kGap;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(totalHeight)) - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(totalWidth)) - viewport()->width()));
    // A new range can bring the view to its end, or away from it, without
    // scrolling.
    emit pageChanged(currentPage());
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// The deltas are ignored: paintEvent works out every position from the scroll bar values, so the
// whole viewport is repainted.
void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
    emit pageChanged(currentPage());
}

void PageView::paintEvent(QPaintEvent *event)
{
    if (!m_report)
        return;
    QPainter painter(viewport());
    const QSizeF ps = pageSize() * m_zoom;
    const qreal step = ps.height() + kGap;
    // The page is centred when the viewport is wide enough; otherwise it starts one gap in,
    // shifted by the horizontal scroll.
    const qreal x = std::max<qreal>(kGap, (viewport()->width() - ps.width()) / 2) - horizontalScrollBar()->value();
    const qreal top = verticalScrollBar()->value();
    // The first page that can still show at the view's top. The loop stops at the first page whose
    // top lies below the repainted area, so only visible pages are fetched and drawn.
    const int first = std::max(0, int((top - kGap) / step));
    const int count = int(m_report->pages.size());
    for (int i = first; i < count; ++i) {
        const qreal y = kGap + i * step - top;
        if (y > event->rect().bottom())
            break;
        const QRectF pageRect(x, y, ps.width(), ps.height());
        // A translucent shadow three pixels down and right, behind the white sheet.
        painter.fillRect(pageRect.translated(3, 3), QColor(0, 0, 0, 60));
        painter.fillRect(pageRect, Qt::white);
        Report::paintPage(painter, m_report->pages[i], m_zoom, pageRect.topLeft());
    }
}

Window::Window(const Report::LaidOut &report)
    : QWidget(nullptr, Qt::Window)
    , m_report(report)
{
    // Deleted on close; the registry's QPointer then reads null, and the next present() builds a
    // new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(report.name);
    setWindowTitle(report.caption);
    if (!report.icon.isNull())
        setWindowIcon(report.icon);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbrPreview"));
    layout->addWidget(bar);
    m_view = new PageView(this);
    m_view->setObjectName(QStringLiteral("pageView"));
    layout->addWidget(m_view, 1);

    QAction *print = bar->addAction(tr("Print..."), this, &Window::printReport);
    print->setShortcut(QKeySequence::Print);
    bar->addAction(tr("Save as PDF..."), this, [this] { savePdf(); });
    bar->addSeparator();
    QAction *zoomOut = bar->addAction(tr("Zoom Out"), this, [this] { m_view->setZoom(m_view->zoom() / 1.25); });
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    QAction *zoomIn = bar->addAction(tr("Zoom In"), this, [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    bar->addAction(tr("Actual Size"), this, [this] { m_view->setZoom(m_view->naturalZoom()); });
    bar->addAction(tr("Fit Width"), this, [this] { m_view->fitWidth(); });
    bar->addSeparator();
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setTextFormat(Qt::PlainText);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    QAction *close = bar->addAction(tr("Close"), this, &QWidget::close);
    close->setShortcut(QKeySequence(Qt::Key_Escape));

    connect(m_view, &PageView::pageChanged, this, &Window::updatePageLabel);
    m_view->setReport(&m_report);
    updatePageLabel(m_view->currentPage());
    setFocusProxy(m_view); // the keys that turn pages reach the view

    // At its designed size: the page's width at its real size.
    const QSizeF ps = report.page.fullRect(QPageLayout::Point).size() * m_view->naturalZoom();
    // Wide enough for the page at natural zoom plus 60 pixels, about 60% of the page tall plus the
    // toolbar, and no larger than the primary screen.
    QSize size(int(ps.width()) + 60, int(ps.height() * 0.6) + bar->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    resize(size);
}

void Window::setReport(const Report::LaidOut &report)
{
    // Only the caption is refreshed. The window's name, icon and size stay as they were created.
    m_report = report;
    setWindowTitle(report.caption);
    m_view->setReport(&m_report);
    updatePageLabel(m_view->currentPage());
}

void Window::updatePageLabel(int page)
{
    const int count = int(m_report.pages.size());
    // The minimum keeps the label within the count, so an empty report shows "Page 0 of 0".
    m_pageLabel->setText(tr("Page %1 of %2").arg(std::min(page + 1, count)).arg(count));
}

void Window::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_report.caption);
    // Full page with no margins, because the report's positions are measured from the paper's top
    // left corner.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(m_report.page.pageSize(), m_report.page.orientation(), QMarginsF()));
    const int count = int(m_report.pages.size());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, count));
    if (dialog.exec() != QDialog::Accepted)
        return;
    int from = printer.fromPage(), to = printer.toPage();
    // A page range of 0 means no range was chosen, so everything is printed; the bounds are then
    // clamped to the report's 1..count.
    if (from <= 0 || to <= 0) {
        from = 1;
        to = count;
    }
    from = std::max(1, from);
    to = std::min(count, to);
    QPainter painter;
    if (!painter.begin(&printer)) {
        Msg::critical(tr("The report could not be printed."));
        return;
    }
    // Device pixels per point, e.g. 1200 dpi gives 16.67. No origin is needed, since the painter
    // starts at the paper's corner.
    const qreal scale = printer.resolution() / 72.0;
    for (int i = from; i <= to; ++i) {
        // A new sheet goes before each page except the first.
        if (i > from)
            printer.newPage();
        Report::paintPage(painter, m_report.pages[i - 1], scale);
    }
    painter.end();
}

bool Window::savePdf()
{
    QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (start.isEmpty())
        start = QDir::homePath();
    // The suggested name is the caption plus ".pdf", in the documents folder, or in the home
    // folder when there is none.
    start = QDir(start).filePath(m_report.caption + QStringLiteral(".pdf"));
    QString file = FileDialogs::getSaveFileName(this, tr("Save as PDF"), start, tr("PDF files (*.pdf)"));
    if (file.isEmpty())
        return false;
    // ".pdf" is added only when the name has no suffix at all, so "report.txt" is kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    QString error;
    if (!Report::writePdf(m_report, file, &error)) {
        Msg::critical(error);
        return false;
    }
    return true;
}

void present(const Report::LaidOut &report)
{
    if (g_handler) {
        g_handler(report);
        return;
    }
    // An open window is reused, and its report replaced. The maximized flag matters only when a
    // window is created.
    Window *w = openWindow(report.name);
    if (w) {
        w->setReport(report);
    } else {
        w = new Window(report);
        windows().insert(report.name, w);
        if (report.maximized)
            w->showMaximized();
        else
            w->show();
    }
    bringToFront(w);
}

bool raise(const QString &reportName)
{
    Window *w = openWindow(reportName);
    if (!w)
        return false;
    bringToFront(w);
    return true;
}

Window *openWindow(const QString &reportName)
{
    // An unknown name yields a null QPointer, so this returns null.
    return windows().value(reportName).data();
}

void setHandler(Handler handler) { g_handler = std::move(handler); }

} // namespace ReportPreview
