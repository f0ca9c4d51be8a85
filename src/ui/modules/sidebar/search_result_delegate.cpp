/*
 * Paints the search panel's result rows in two kinds, chosen per row by whether the item carries a
 * shown path. File rows draw the path elided in its middle with the count suffix kept whole; hit
 * rows draw a highlight rectangle under the match span, then the text elided on the right. Both
 * kinds draw on top of the row background the style paints first.
 */
#include "ui/modules/sidebar/search_result_delegate.h"

#include <QApplication>
#include <QPainter>

SearchResultDelegate::SearchResultDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QString SearchResultDelegate::file_row_text(const QFontMetrics &metrics, const QString &path,
                                            const QString &count_suffix, int width)
{
    // Example: a row 200 pixels wide with a suffix 40 pixels wide leaves 160 for the path; a
    // suffix wider than the row clamps this to 0, so the path elides away and only the suffix is
    // drawn.
    const int path_width = std::max(0, width - metrics.horizontalAdvance(count_suffix));
    return metrics.elidedText(path, Qt::ElideMiddle, path_width) + count_suffix;
}

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QString text = opt.text;
    // The row's background, selection and focus as the style draws them, without the text.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // The text is put back before the text area is measured and before the hit-row branch reads
    // it.
    opt.text = text;

    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor pen = opt.palette.color(
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
        selected ? QPalette::HighlightedText : QPalette::Text);
    const QFontMetrics metrics(opt.font);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(pen);
    painter->setClipRect(area);
    const int baseline_flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

    const QVariant shown_path = index.data(ROLE_SHOWN_PATH);
    // A file row returns here, so the match roles are never read for it.
    if (shown_path.isValid()) {
        painter->drawText(area, baseline_flags,
                          file_row_text(metrics, shown_path.toString(),
                                        index.data(ROLE_COUNT_SUFFIX).toString(), area.width()));
        painter->restore();
        return;
    }

    const int start = index.data(ROLE_MATCH_START).toInt();
    const int length = index.data(ROLE_MATCH_LENGTH).toInt();
    // The mark is skipped on selected rows, where the highlighted-text pen on the selection colour
    // is used instead, when no highlight colour has been set, and when start falls outside the
    // text.
    if (length > 0 && start >= 0 && start < text.size() && m_highlight.isValid() && !selected) {
        // Offsets count from the start of the drawn text and are measured with the same font.
        // Example: start 4 and length 3 shift the mark by the width of the first four characters
        // and size it to the next three.
        const int left = metrics.horizontalAdvance(text.left(start));
        const int width = metrics.horizontalAdvance(text.mid(start, length));
        const QRect mark(area.left() + left, area.top() + (area.height() - metrics.height()) / 2,
                         width, metrics.height());
        painter->fillRect(mark, m_highlight);
    }
    painter->drawText(area, baseline_flags, metrics.elidedText(text, Qt::ElideRight, area.width()));
    painter->restore();
}
