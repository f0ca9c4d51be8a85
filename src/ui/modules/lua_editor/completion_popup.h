#pragma once

#include "core/editor/completion_item.h"
#include "ui/base/themed_frame.h"

#include <QList>
#include <QString>

class CompletionRowDelegate;
class QLabel;
class QListWidget;
class QsciScintilla;

// The completion list shown as a tool-tip window over its editor: the items whose names start
// with the word before the caret, with the current entry's description below.
class CompletionPopup : public ThemedFrame
{
    Q_OBJECT

public:
    static constexpr int WIDTH = 350;
    static constexpr int MAX_HEIGHT = 250;
    static constexpr int ROW_HEIGHT = 24;
    static constexpr int MAX_VISIBLE_ROWS = 10;

    explicit CompletionPopup(QsciScintilla *editor);

    void set_items(QList<CompletionItem> items);
    const QList<CompletionItem> &items() const { return m_items; }
    // Filters for the prefix and shows the list under the prefix's first character; hides when
    // nothing matches.
    void show_popup(const QString &prefix);
    // Filters again in place; hides when nothing matches.
    void update_prefix(const QString &prefix);
    void move_selection(int delta);
    // Emits item_selected with the current entry and hides.
    void select_current();

    QString prefix() const { return m_prefix; }
    // The name of the current entry; empty without one.
    QString current_name() const;
    QList<CompletionItem> filtered_items() const;
    int current_row() const;
    QListWidget *list() const { return m_list; }
    QLabel *description_label() const { return m_description; }

Q_SIGNALS:
    void item_selected(const CompletionItem &item);
    void popup_hidden();

protected:
    void on_theme_changed() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool filter(const QString &prefix);
    void place_under_prefix();
    void show_description();
    void choose_row(int row);

    QsciScintilla *m_editor;
    QListWidget *m_list;
    CompletionRowDelegate *m_delegate = nullptr;
    QLabel *m_description;
    QList<CompletionItem> m_items;
    QList<int> m_filtered; // indices into m_items
    QString m_prefix;
};
