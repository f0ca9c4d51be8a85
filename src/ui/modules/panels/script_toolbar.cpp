/*
 * Builds the fixed-height row of tool buttons above the editors, each wired straight to one of the
 * class's own signals. add_button() appends every button to m_buttons in construction order, and
 * button() looks them up by the Button enum's value, so the add_button calls must stay in the
 * enum's order. Separators are not stored and shift no index. update_state() enables buttons from
 * the editor container given to set_editors_tab() and has to be called again whenever the current
 * page or its modified flag changes. apply_style() rebuilds the style sheet from theme colours at
 * construction and on every theme change.
 */
#include "ui/modules/panels/script_toolbar.h"

#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/widgets/split_editor_container.h"
#include "ui/skin/icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

ScriptToolBar::ScriptToolBar(QWidget *parent) : ThemedWidget(parent)
{
    setObjectName(QStringLiteral("ScriptToolBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(28);
    // The sheet goes on before the children exist, so none of them is restyled afterwards.
    apply_style();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);

    // Calls run in Button order, New first; a call added or moved here must move its enum entry
    // too, or button() returns the wrong button.
    add_button(QStringLiteral("icon_new_512px.png"), QStringLiteral("新建"),
               QStringLiteral("新建脚本 (⌘N)"), &ScriptToolBar::new_clicked);
    add_button(QStringLiteral("icon_open_512px.png"), QStringLiteral("打开"),
               QStringLiteral("打开文件 (⌘O)"), &ScriptToolBar::open_clicked);
    add_button(QStringLiteral("icon_save_512px.png"), QStringLiteral("保存"),
               QStringLiteral("保存 (⌘S)"), &ScriptToolBar::save_clicked);
    add_separator();
    add_button(QStringLiteral("icon_search_512px.png"), QStringLiteral("查找"),
               QStringLiteral("查找 (⌘F)"), &ScriptToolBar::find_clicked);
    add_button(QStringLiteral("icon_replace_512px.png"), QStringLiteral("替换"),
               QStringLiteral("替换 (⌘R)"), &ScriptToolBar::replace_clicked);
    add_button(QStringLiteral("icon_jump_512px.png"), QStringLiteral("Go"),
               QStringLiteral("跳转到行 (⌘G)"), &ScriptToolBar::goto_clicked);
    add_separator();
    // The three icon-only buttons show a glyph when their icon file is missing.
    add_button(QStringLiteral("icon_play_512px.png"), QString(), QStringLiteral("运行脚本 (⌥R)"),
               &ScriptToolBar::run_clicked, QStringLiteral("▶"))
        ->setObjectName(QStringLiteral("ScriptRunButton"));
    // The object names match the #ScriptRunButton and #ScriptStopButton selectors in
    // apply_style(), which give these glyphs their run and stop colours.
    add_button(QStringLiteral("icon_stop_512px.png"), QString(), QStringLiteral("停止脚本 (⌥S)"),
               &ScriptToolBar::stop_clicked, QStringLiteral("■"))
        ->setObjectName(QStringLiteral("ScriptStopButton"));
    add_button(QStringLiteral("icon_syncheck_512px.png"), QString(),
               QStringLiteral("语法检查 (⌥C)"), &ScriptToolBar::syntax_check_clicked,
               QStringLiteral("✓"));
    add_button(QStringLiteral("icon_encript_512px.png"), QStringLiteral("加密"),
               QStringLiteral("加密脚本"), &ScriptToolBar::encrypt_clicked);
    layout->addStretch(1);
    // With m_editors still null this disables Save, the search buttons and the Lua buttons until
    // set_editors_tab() is called.
    update_state();
}

QToolButton *ScriptToolBar::add_button(const QString &icon_file, const QString &text,
                                       const QString &tooltip, void (ScriptToolBar::*signal)(),
                                       const QString &glyph)
{
    auto *b = new QToolButton(this);
    b->setToolTip(tooltip);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(16, 16));
    const QIcon icon = load_icon(icon_file);
    // With no icon the button shows its text, or the glyph when the text is empty: a missing play
    // icon gives "▶". With an icon, an empty text makes it icon-only.
    if (icon.isNull()) {
        b->setText(text.isEmpty() ? glyph : text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        b->setIcon(icon);
        b->setText(text);
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly
                                             : Qt::ToolButtonTextBesideIcon);
    }
    connect(b, &QToolButton::clicked, this, signal);
    layout()->addWidget(b);
    m_buttons.append(b);
    return b;
}

void ScriptToolBar::add_separator()
{
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("ScriptToolBarSeparator"));
    line->setFixedWidth(1);
    layout()->addWidget(line);
}

QToolButton *ScriptToolBar::button(Button which) const
{
    // QList::value() returns a null pointer for an index past the list's end instead of failing.
    return m_buttons.value(int(which));
}

void ScriptToolBar::set_editors_tab(SplitEditorContainer *editors)
{
    m_editors = editors;
    update_state();
}

void ScriptToolBar::update_state()
{
    const LuaEditorWidget *page = m_editors ? m_editors->current_editor() : nullptr;
    const bool has_editor = m_editors && m_editors->count() > 0;
    // A page with no file path counts as Lua, so a new unsaved script can be run; a path such as
    // "a.txt" disables Run, SyntaxCheck and Encrypt.
    const bool lua_page = has_editor && page &&
                          (page->file_path().isEmpty() ||
                           page->file_path().endsWith(QLatin1String(".lua")));
    // New, Open and Stop are never disabled here.
    for (const Button b : {Button::Find, Button::Replace, Button::Goto})
        button(b)->setEnabled(has_editor);
    for (const Button b : {Button::Run, Button::SyntaxCheck, Button::Encrypt})
        button(b)->setEnabled(lua_page);
    // Save follows the current page alone, so it is off when the page is unmodified or there is
    // none.
    button(Button::Save)->setEnabled(page && page->is_modified());
}

void ScriptToolBar::on_theme_changed()
{
    apply_style();
}

void ScriptToolBar::apply_style()
{
    // Selectors go by object name under #ScriptToolBar, so the sheet also reaches buttons and
    // separators added after it is set.
    setStyleSheet(
        QStringLiteral(
            "#ScriptToolBar { background-color: %1; }"
            "#ScriptToolBar QToolButton { background: transparent; color: %2; border: none;"
            " border-radius: 3px; padding: 2px 8px; font-size: 11px; }"
            "#ScriptToolBar QToolButton:hover { background-color: %3; }"
            "#ScriptToolBar QToolButton:pressed { background-color: %4; }"
            "#ScriptToolBar QToolButton:disabled { color: %5; }"
            "#ScriptToolBar #ScriptRunButton { color: %6; font-size: 14px; }"
            "#ScriptToolBar #ScriptStopButton { color: %7; font-size: 14px; }"
            "#ScriptToolBarSeparator { background-color: %8; border: none; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("fg_primary")),
                 get_color(QStringLiteral("bg_hover")), get_color(QStringLiteral("bg_tertiary")),
                 get_color(QStringLiteral("fg_disabled")), get_color(QStringLiteral("btn_run")),
                 get_color(QStringLiteral("btn_stop")), get_color(QStringLiteral("separator"))));
}
