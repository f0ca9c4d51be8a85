#pragma once

#include "ui/base/themed_widget.h"

#include <QList>

class QFrame;
class QToolButton;
class SplitEditorContainer;

// The row above the editors: file, search and script buttons. It only emits; the left panel and
// the window act. The buttons are enabled from the current page of the editors it is shown.
class ScriptToolBar : public ThemedWidget
{
    Q_OBJECT

public:
    enum class Button
    {
        New,
        Open,
        Save,
        Find,
        Replace,
        Goto,
        Run,
        Stop,
        SyntaxCheck,
        Encrypt
    };

    explicit ScriptToolBar(QWidget *parent = nullptr);

    void set_editors_tab(SplitEditorContainer *editors);
    // Enables the buttons from the active group's current page.
    void update_state();

    QToolButton *button(Button which) const;

Q_SIGNALS:
    void new_clicked();
    void open_clicked();
    void save_clicked();
    void find_clicked();
    void replace_clicked();
    void goto_clicked();
    void run_clicked();
    void stop_clicked();
    void syntax_check_clicked();
    void encrypt_clicked();

protected:
    void on_theme_changed() override;

private:
    QToolButton *add_button(const QString &icon_file, const QString &text, const QString &tooltip,
                            void (ScriptToolBar::*signal)(), const QString &glyph = QString());
    void add_separator();
    void apply_style();

    QList<QToolButton *> m_buttons;
    SplitEditorContainer *m_editors = nullptr;
};
