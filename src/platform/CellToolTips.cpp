/*
 * Replaces a view's item delegate with one that changes only tool tip handling. On a tool tip
 * event it measures the cell's text against the room the style leaves for it, and when the text is
 * wider it shows the whole text itself. Every other case goes to the standard delegate. The view
 * is the delegate's parent.
 */
#include "platform/CellToolTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>

namespace {
class WholeTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            QStyleOptionViewItem opt = option;
            // Fills opt.text and opt.fontMetrics from the model for this index; the option passed
            // in does not carry them yet.
            initStyleOption(&opt, index);
            const QStyle *style = view->style();
            // The room the style leaves the text inside the cell.
            const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            // The margin is subtracted on both sides: with a margin of 3, a text 180 pixels wide
            // in a 184-pixel rect counts as cut, because 180 > 178.
            if (!opt.text.isEmpty() && opt.fontMetrics.horizontalAdvance(opt.text) > textRect.width() - 2 * margin) {
                // The cell's rect is passed so that the tip goes away once the pointer leaves that
                // cell.
                QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(opt.text), view->viewport(),
                                   option.rect);
                // Answering true keeps the base class from showing the model's own tool tip in its
                // place.
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};
} // namespace

void ShowWholeTextsInToolTips(QAbstractItemView *view)
{
    view->setItemDelegate(new WholeTextDelegate(view));
}
