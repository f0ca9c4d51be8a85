/*
 * Shows the Lua outline of an editor page as a tree under a title and keeps it in step with a
 * bound editor. Edits mark the pane stale and restart a single-shot timer. When the timer fires,
 * the editor's bytes go to a BackgroundOutline, whose parsed signal feeds show_symbols(). That
 * call rebuilds the tree only if the symbol list differs from the last one. update_symbols() takes
 * the same path, parsing synchronously.
 */
#include "ui/modules/lua_editor/code_tree_widget.h"

#include "core/outline/lua_parser.h"
#include "ui/modules/lua_editor/background_outline.h"
#include "ui/modules/lua_editor/outline_tree.h"
#include "ui/skin/skin_manager.h"

#include <Qsci/qsciscintilla.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The editor's whole text as it holds it (UTF-8), without decoding it on the GUI thread.
QByteArray editor_bytes(const QsciScintilla *editor)
{
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // SCI_GETTEXT writes a terminating NUL, so the buffer has one byte more than the length and
    // the resize drops it: a 10-byte document uses 11 bytes, then ends up 10.
    QByteArray bytes(int(length) + 1, Qt::Uninitialized);
    editor->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1),
                          bytes.data());
    bytes.resize(int(length));
    return bytes;
}

} // namespace

CodeTreeWidget::CodeTreeWidget(QWidget *parent) : ThemedWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(8, 4, 8, 4);
    m_title = new QLabel(QStringLiteral("代码结构"), header);
    m_title->setObjectName(QStringLiteral("codeTreeTitle"));
    m_title->setFont(get_font());
    header_layout->addWidget(m_title);
    header_layout->addStretch();
    layout->addWidget(header);

    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(16);
    m_tree->setAnimated(true);
    QFont code = get_font(QStringLiteral("code"));
    code.setPointSize(13);
    m_tree->setFont(code);
    layout->addWidget(m_tree, 1);

    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Entries without a line stored in Qt::UserRole give an invalid QVariant and are ignored.
        const QVariant line = item->data(0, Qt::UserRole);
        if (line.isValid())
            Q_EMIT goto_line(line.toInt());
    });

    m_background = new BackgroundOutline(this);
    connect(m_background, &BackgroundOutline::parsed, this, &CodeTreeWidget::show_symbols);
    // The timer is restarted on every edit, so a burst of typing yields one refresh
    // UPDATE_DELAY_MS after the last keystroke.
    m_refresh_timer.setSingleShot(true);
    m_refresh_timer.setInterval(UPDATE_DELAY_MS);
    connect(&m_refresh_timer, &QTimer::timeout, this, &CodeTreeWidget::refresh_from_editor);

    on_theme_changed();
}

CodeTreeWidget::~CodeTreeWidget() = default;

void CodeTreeWidget::update_symbols(const QString &text)
{
    show_symbols(LuaParser::parse(text));
}

void CodeTreeWidget::clear()
{
    m_symbols.clear();
    m_tree->clear();
}

void CodeTreeWidget::set_editor(QsciScintilla *editor)
{
    // Drops the old editor's connections and any pending refresh first, so only the new editor's
    // edits drive this pane.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_refresh_timer.stop();
    m_editor = editor;
    if (!editor)
        return;
    m_connections << connect(editor, &QsciScintilla::textChanged, this,
                             &CodeTreeWidget::text_changed);
    m_connections << connect(editor, &QObject::destroyed, this, [this] { set_editor(nullptr); });
    // Binding counts as an edit: the new text is parsed after the usual delay, or once the pane is
    // shown.
    text_changed();
}

bool CodeTreeWidget::is_refreshing() const
{
    return m_refresh_timer.isActive() || m_background->is_busy();
}

void CodeTreeWidget::text_changed()
{
    // A hidden pane only remembers that it is stale; showEvent starts the refresh later.
    m_stale = true;
    if (isVisible())
        m_refresh_timer.start();
}

void CodeTreeWidget::refresh_from_editor()
{
    // The pane may have been hidden since the timer started; m_stale then stays true so showEvent
    // retries.
    if (!m_editor || !isVisible())
        return;
    m_stale = false;
    m_background->parse(editor_bytes(m_editor));
}

void CodeTreeWidget::showEvent(QShowEvent *event)
{
    ThemedWidget::showEvent(event);
    if (m_stale && m_editor)
        m_refresh_timer.start();
}

void CodeTreeWidget::show_symbols(const QList<CodeSymbol> &symbols)
{
    // An unchanged outline costs no rebuild.
    if (symbols == m_symbols)
        return;
    m_symbols = symbols;
    rebuild_tree();
}

void CodeTreeWidget::rebuild_tree()
{
    // Painting is paused so the tree repaints once after the rebuild rather than while it is being
    // filled.
    m_tree->setUpdatesEnabled(false);
    outline_tree::apply(m_tree, m_symbols);
    m_tree->setUpdatesEnabled(true);
}

void CodeTreeWidget::on_theme_changed()
{
    const QString bg = get_color(QStringLiteral("bg_secondary"));
    const QString fg = get_color(QStringLiteral("fg_primary"));
    // %1 serves both the pane's ground and the branch area; the title band's grey depends only on
    // dark mode.
    setStyleSheet(
        QStringLiteral(
            "CodeTreeWidget, CodeTreeWidget QWidget { background-color: %1; color: %2; }"
            "QLabel#codeTreeTitle { font-size: 13px; font-weight: bold; padding: 4px;"
            " background-color: %3; }"
            "QTreeWidget { border: none; outline: none; font-size: 13px; }"
            "QTreeWidget::item { padding: 6px 8px; border-radius: 4px; min-height: 20px; }"
            "QTreeWidget::item:hover { background-color: %4; }"
            "QTreeWidget::item:selected { background-color: %5; }"
            "QTreeWidget::branch { background-color: %1; }"
            "QTreeWidget::branch:open, QTreeWidget::branch:closed { image: none; }")
            .arg(bg, fg, is_dark_mode() ? QStringLiteral("#2d2d2d") : QStringLiteral("#e8e8e8"),
                 get_color(QStringLiteral("bg_hover")), get_color(QStringLiteral("bg_selected"))));
}
