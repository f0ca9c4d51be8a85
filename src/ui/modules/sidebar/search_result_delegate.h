#pragma once

#include <QStyledItemDelegate>

// Draws the rows of the search results: a file row keeps its hit count in sight and elides its
// path in the middle, so the file name stays readable in a narrow panel; a hit row shows its
// match on a highlight.
class SearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Item data the panel sets: a file row's path as shown and its count suffix; a hit row's
    // match as offset and length within its text.
    enum Role
    {
        ROLE_SHOWN_PATH = Qt::UserRole + 10,
        ROLE_COUNT_SUFFIX,
        ROLE_MATCH_START,
        ROLE_MATCH_LENGTH,
    };

    explicit SearchResultDelegate(QObject *parent = nullptr);

    // The highlight behind a match, from the current theme.
    void set_highlight(const QColor &colour) { m_highlight = colour; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // A file row's text within `width` pixels: the path elided in its middle, the count whole.
    static QString file_row_text(const QFontMetrics &metrics, const QString &path,
                                 const QString &count_suffix, int width);

private:
    QColor m_highlight;
};
