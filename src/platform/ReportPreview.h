#pragma once
// The preview of a laid-out report: a window of its own (no owner, not
// modal), one per report, from which the user can print the report and save
// it as a PDF file.
#include "platform/ReportEngine.h"

#include <QAbstractScrollArea>
#include <QWidget>
#include <functional>

class QLabel;

namespace ReportPreview {

class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);
    void setReport(const Report::LaidOut *report);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal pixelsPerPoint);
    void fitWidth();
    qreal naturalZoom() const; // the page at its real size on this screen
    // 0-based: the page at the top of the view, or the last page once the
    // view is scrolled to its end.
    int currentPage() const;

signals:
    void pageChanged(int page);

protected:
    // Home and End go to the first and the last page.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    QSizeF pageSize() const; // points
    const Report::LaidOut *m_report = nullptr;
    qreal m_zoom = 1.0;
    static constexpr int kGap = 16;
};

class Window : public QWidget
{
    Q_OBJECT
public:
    explicit Window(const Report::LaidOut &report);
    // Lays the window out anew with the report's new pages.
    void setReport(const Report::LaidOut &report);
    const Report::LaidOut &report() const { return m_report; }

public slots:
    void printReport();
    // Asks for a file name and writes the report there as PDF; false when
    // cancelled or the file could not be written (after a message).
    bool savePdf();

private:
    void updatePageLabel(int page);
    Report::LaidOut m_report;
    PageView *m_view;
    QLabel *m_pageLabel;
};

// Shows the report: a preview of the same report that is open already is
// laid out anew with these pages and brought to the front; otherwise a new
// preview window opens, maximized or at the page's size as the report asks.
void present(const Report::LaidOut &report);

// Brings the open preview of the named report to the front; false when none is open.
bool raise(const QString &reportName);

// The open preview of the named report, or null.
Window *openWindow(const QString &reportName);

// Tests receive the laid-out report here and no window opens; an empty
// handler restores the real preview.
using Handler = std::function<void(const Report::LaidOut &report)>;
void setHandler(Handler handler);

} // namespace ReportPreview
