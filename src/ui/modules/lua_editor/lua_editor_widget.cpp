/*
 * Builds one editor page: a splitter that holds the outline pane once it exists, then a row with
 * the LuaEditor, the minimap and the page's own scroll bar. File work goes to the editor, and the
 * page keeps the path that saving falls back on. The editor's vertical bar is switched off.
 * mirror_scroll_bar copies its range, steps and value to the page bar on each update notification
 * and range change, and moves of the page bar are written back. Each side writes only when the
 * values differ, so the two never loop. Pages that share a document hold copies of one token, and
 * the token's use count tells whether another view is still alive.
 */
#include "ui/modules/lua_editor/lua_editor_widget.h"

#include "ui/modules/lua_editor/code_tree_widget.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/minimap.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QHBoxLayout>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

LuaEditorWidget::LuaEditorWidget(QWidget *parent)
    : FilledWidget(QStringLiteral("bg_primary"), parent),
      m_document_views(std::make_shared<const int>(0))
{
    // Must come first, because every connect below reads m_editor, m_minimap or m_scroll_bar,
    // which stay null until build_layout makes them.
    build_layout();

    connect(m_editor, &LuaEditor::modification_changed, this,
            &LuaEditorWidget::modification_changed);
    connect(m_editor, &LuaEditor::focus_received, this, &LuaEditorWidget::editor_focused);
    // The editor saves through the window's save command when it has one; otherwise it asks here.
    connect(m_editor, &LuaEditor::save_requested, this, [this] { save_file(); });

    release_split_key();

    m_minimap->set_editor(m_editor);
    // The minimap only asks for a first visible line. The editor's scroll then comes back to the
    // page bar through SCN_UPDATEUI.
    connect(m_minimap, &MiniMap::scroll_requested, m_editor, &QsciScintilla::setFirstVisibleLine);

    // The component moves its own bar with the bar's signals blocked; its update notification is
    // what tells of every scroll and of every change of the range.
    connect(m_editor, &QsciScintillaBase::SCN_UPDATEUI, this, &LuaEditorWidget::mirror_scroll_bar);
    connect(m_editor->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &LuaEditorWidget::mirror_scroll_bar);
    connect(m_scroll_bar, &QScrollBar::valueChanged, this, [this](int value) {
        QScrollBar *own = m_editor->verticalScrollBar();
        // Writing only on a difference stops this handler and mirror_scroll_bar from setting each
        // other's value in turn.
        if (own->value() != value)
            own->setValue(value);
    });
    // Matches the bars at once, before the editor has reported any update.
    mirror_scroll_bar();
}

LuaEditorWidget::~LuaEditorWidget() = default;

void LuaEditorWidget::build_layout()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setHandleWidth(1);
    // Neither pane can be dragged shut. Hiding the outline goes through hide_code_tree instead.
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    auto *area = new QWidget(m_splitter);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_editor = new LuaEditor(area);
    // The page bar in the row stands in for this one; the hidden bar still has a range and value,
    // which are mirrored.
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->addWidget(m_editor, 1);
    m_minimap = new MiniMap(area);
    row->addWidget(m_minimap);
    m_scroll_bar = new QScrollBar(Qt::Vertical, area);
    row->addWidget(m_scroll_bar);
    m_splitter->addWidget(area);
}

CodeTreeWidget *LuaEditorWidget::code_tree()
{
    // Built lazily, so a page whose outline is never shown never creates a tree.
    if (!m_code_tree) {
        m_code_tree = new CodeTreeWidget;
        m_code_tree->hide();
        m_code_tree->setMinimumWidth(150);
        m_code_tree->setMaximumWidth(300);
        // Index 0 puts the tree left of the editor area, which moves to index 1. That area gets
        // the stretch, and sizes {0, 1} start the tree at no width.
        m_splitter->insertWidget(0, m_code_tree);
        m_splitter->setStretchFactor(1, 1);
        m_splitter->setSizes({0, 1});
        m_code_tree->set_editor(m_editor);
        connect(m_code_tree, &CodeTreeWidget::goto_line, this,
                &LuaEditorWidget::goto_outline_line);
    }
    return m_code_tree;
}

void LuaEditorWidget::release_split_key()
{
    // The component moves by word parts on Ctrl+\ and would keep the key, which splits the
    // editor in the window.
    const int split = QKeyCombination(Qt::CTRL | Qt::Key_Backslash).toCombined();
    // The key may be the command's primary or alternate binding. Only the matching one is cleared,
    // so the command keeps its other key.
    if (QsciCommand *command = m_editor->standardCommands()->boundTo(split)) {
        if (command->key() == split)
            command->setKey(0);
        else
            command->setAlternateKey(0);
    }
}

void LuaEditorWidget::mirror_scroll_bar()
{
    const QScrollBar *own = m_editor->verticalScrollBar();
    if (m_scroll_bar->minimum() != own->minimum() || m_scroll_bar->maximum() != own->maximum())
        m_scroll_bar->setRange(own->minimum(), own->maximum());
    m_scroll_bar->setPageStep(own->pageStep());
    m_scroll_bar->setSingleStep(own->singleStep());
    // The value is set after the range, so a value past the old maximum is not clamped to it.
    if (m_scroll_bar->value() != own->value())
        m_scroll_bar->setValue(own->value());
}

void LuaEditorWidget::set_file_path(const QString &path)
{
    m_file_path = path;
    m_editor->set_file_path(path);
    Q_EMIT file_path_changed(path);
}

bool LuaEditorWidget::is_modified() const
{
    return m_editor->is_modified();
}

bool LuaEditorWidget::load_file(const QString &path)
{
    if (!m_editor->load_file(path))
        return false;
    // Path and signal change only after a successful read, so a failed load leaves the page as it
    // was.
    m_file_path = path;
    Q_EMIT file_path_changed(path);
    return true;
}

bool LuaEditorWidget::save_file(const QString &path)
{
    return save_to(path, std::nullopt);
}

bool LuaEditorWidget::save_file_as(const QString &path, const text_file::TextFormat &format)
{
    return save_to(path, format);
}

bool LuaEditorWidget::save_to(const QString &path,
                              const std::optional<text_file::TextFormat> &format)
{
    // An empty argument means the page's own path, so save_file() saves in place.
    const QString target = path.isEmpty() ? m_file_path : path;
    if (target.isEmpty()) {
        m_save_error = QStringLiteral("没有文件名");
        return false;
    }
    const bool saved =
        format ? m_editor->save_file_as(target, *format) : m_editor->save_file(target);
    if (!saved) {
        m_save_error = m_editor->last_error();
        return false;
    }
    // On success the target becomes the page's path, so after a save under a new name, later plain
    // saves go there too.
    m_save_error.clear();
    m_file_path = target;
    Q_EMIT file_path_changed(target);
    return true;
}

QString LuaEditorWidget::get_text() const
{
    return m_editor->text();
}

void LuaEditorWidget::set_text(const QString &text)
{
    m_editor->setText(text);
}

void LuaEditorWidget::share_document_from(LuaEditorWidget *other)
{
    if (!other || other == this)
        return;
    // Copying other's token below raises its use count. That is how document_shown_elsewhere on
    // either page sees the other; this page's old token is released.
    m_editor->setDocument(other->get_document());
    m_editor->share_format_with(other->editor());
    m_document_views = other->m_document_views;
    m_shared_document = true;
    m_file_path = other->file_path();
    Q_EMIT file_path_changed(m_file_path);
}

QsciDocument LuaEditorWidget::get_document() const
{
    return m_editor->document();
}

void LuaEditorWidget::discard()
{
    // The token is dropped now rather than at deletion, so the remaining views see a lower count
    // at once.
    m_document_views.reset();
    deleteLater();
}

void LuaEditorWidget::show_minimap()
{
    m_minimap->show();
}

void LuaEditorWidget::toggle_minimap()
{
    // isHidden is true only after an explicit hide, so the toggle works even while the page itself
    // is not on screen.
    m_minimap->setVisible(m_minimap->isHidden());
}

bool LuaEditorWidget::minimap_visible() const
{
    return !m_minimap->isHidden();
}

void LuaEditorWidget::show_code_tree()
{
    m_code_tree_visible = true;
    CodeTreeWidget *tree = code_tree();
    tree->show();
    // A fixed 200:600 share; the tree's minimum and maximum widths bound what it actually gets.
    m_splitter->setSizes({200, 600});
    // The outline is rebuilt from the current text each time it is shown.
    tree->update_symbols(m_editor->text());
}

void LuaEditorWidget::hide_code_tree()
{
    m_code_tree_visible = false;
    if (m_code_tree) {
        m_code_tree->hide();
        m_splitter->setSizes({0, 1});
    }
}

void LuaEditorWidget::toggle_code_tree()
{
    if (m_code_tree_visible)
        hide_code_tree();
    else
        show_code_tree();
}

void LuaEditorWidget::goto_outline_line(int line)
{
    m_editor->setCursorPosition(qMax(0, line - 1), 0);
    m_editor->ensureCursorVisible();
    m_editor->setFocus();
}
