/*
 * Draws each completion row by hand from its icon and label roles, using the font and colours the
 * popup sets, and reports a fixed row height.
 */
#include "ui/modules/lua_editor/completion_row_delegate.h"

#include "ui/modules/lua_editor/completion_popup.h"

#include <QPainter>

CompletionRowDelegate::CompletionRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void CompletionRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Selection wins over hover; a row that is neither keeps the list's own ground.
    if (selected)
        painter->fillRect(option.rect, m_colors.selected);
    else if (hovered)
        painter->fillRect(option.rect, m_colors.hover);
    painter->setPen(selected ? m_colors.selected_text : m_colors.text);
    painter->setFont(m_font);

    const QRect row = option.rect;
    const QRect icon(row.left() + PADDING, row.top(), ICON_COLUMN, row.height());
    painter->drawText(icon, Qt::AlignCenter,
                      index.data(ICON_ROLE).toString());
    // The label starts label_x(), 28 pixels, from the row's left edge and ends PADDING before its
    // right edge; qMax keeps the width from going negative on very narrow rows.
    const QRect label(row.left() + label_x(), row.top(),
                      qMax(0, row.width() - label_x() - PADDING), row.height());
    // A label too long for that width ends in an ellipsis instead of running past the row.
    const QString text = painter->fontMetrics().elidedText(index.data(LABEL_ROLE).toString(),
                                                           Qt::ElideRight, label.width());
    painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

QSize CompletionRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {0, CompletionPopup::ROW_HEIGHT};
}
