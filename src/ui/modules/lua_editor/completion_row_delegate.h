#pragma once

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

// Paints the completion list's rows itself: the type mark centred in a column of fixed width,
// then the label, both on one baseline; hovered and current rows take their background without
// moving anything. (Marks of different widths in one text put every label somewhere else.)
class CompletionRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int ICON_ROLE = Qt::UserRole + 1;
    static constexpr int LABEL_ROLE = Qt::UserRole + 2;
    static constexpr int PADDING = 8;
    static constexpr int ICON_COLUMN = 20;

    struct Colors
    {
        QColor text;
        QColor hover;
        QColor selected;
        QColor selected_text;
    };

    explicit CompletionRowDelegate(QObject *parent = nullptr);

    void set_colors(const Colors &colors) { m_colors = colors; }
    void set_font(const QFont &font) { m_font = font; }
    // Where a row's label starts, from the row's left edge.
    static int label_x() { return PADDING + ICON_COLUMN; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Colors m_colors;
    QFont m_font;
};
