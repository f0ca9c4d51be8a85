#include "ui/modules/widgets/split_editor_container.h"

#include "ui/modules/dialogs/unsaved_questions.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/modules/widgets/editor_group.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>

SplitEditorContainer::SplitEditorContainer(QWidget *parent) : ThemedWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Groups keep a width to write code in; when they do not all fit, the row scrolls sideways
    // rather than squeezing them (or widening the window past the screen).
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The handles take their colour from the window's style sheet, which styles every splitter.
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setHandleWidth(1);
    m_splitter->setChildrenCollapsible(false);
    m_scroll->setWidget(m_splitter);
    layout->addWidget(m_scroll);
    // The first group starts without a page: pages are made when something is opened.
    add_group();
}

EditorGroup *SplitEditorContainer::add_group()
{
    auto *group = new EditorGroup(m_splitter);
    connect(group, &EditorGroup::editor_modified, this, &SplitEditorContainer::editor_modified);
    connect(group, &EditorGroup::file_opened, this, &SplitEditorContainer::file_opened);
    connect(group, &EditorGroup::current_changed, this,
            &SplitEditorContainer::group_current_changed);
    connect(group, &EditorGroup::became_empty, this, &SplitEditorContainer::group_became_empty);
    // Typing goes where the text is: the group typed or clicked into is the one the window's
    // commands (save above all) act on.
    connect(group, &EditorGroup::focused, this, [this](EditorGroup *from) {
        if (from != m_active)
            set_active(from);
    });
    connect(group, &EditorGroup::split_requested, this, [this](EditorGroup *from) {
        set_active(from);
        split_right();
    });
    connect(group, &EditorGroup::close_group_requested, this, [this](EditorGroup *from) {
        set_active(from);
        close_active_group();
    });
    m_splitter->addWidget(group);
    m_groups.append(group);
    if (!m_active)
        m_active = group;
    update_group_flags();
    Q_EMIT group_count_changed(group_count());
    return group;
}

EditorGroup *SplitEditorContainer::split_right()
{
    if (!can_split())
        return nullptr;
    LuaEditorWidget *source = current_editor();
    EditorGroup *group = add_group();
    if (source)
        group->open_shared(source);
    else
        group->new_editor();
    set_active(group);
    const int width = qMax(m_splitter->width(), m_scroll->viewport()->width()) / group_count();
    m_splitter->setSizes(QList<int>(group_count(), width));
    reveal_active_later();
    return group;
}

void SplitEditorContainer::close_active_group()
{
    if (!can_close_group() || !m_active)
        return;
    EditorGroup *group = m_active;
    if (group->has_modified_pages() && !unsaved_questions::ask_close_group(window()))
        return;
    // The question ran an event loop; the group may be gone or no longer closable.
    if (m_groups.contains(group) && can_close_group())
        remove_group(group);
}

void SplitEditorContainer::remove_group(EditorGroup *group)
{
    const int index = int(m_groups.indexOf(group));
    if (index < 0 || m_groups.size() <= 1)
        return;
    m_groups.removeAt(index);
    for (int i = group->count() - 1; i >= 0; --i) {
        if (LuaEditorWidget *page = group->editor(i))
            page->discard();
    }
    group->disconnect(this);
    group->hide();
    group->setParent(nullptr);
    group->deleteLater();
    if (m_active == group || !m_active)
        m_active = m_groups.at(qMin(index, int(m_groups.size()) - 1));
    update_group_flags();
    Q_EMIT group_count_changed(group_count());
    Q_EMIT current_editor_changed();
    reveal_active_later();
}

void SplitEditorContainer::set_active(EditorGroup *group)
{
    if (!group || !m_groups.contains(group))
        return;
    m_active = group;
    Q_EMIT current_editor_changed();
}

// After the layouts have placed a new or changed group: scrolled now, a group just split off
// has no place yet and would stay out of view.
void SplitEditorContainer::reveal_active_later()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_active || !m_active->isVisible())
                return;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const int left = m_active->mapTo(m_splitter, QPoint(0, 0)).x();
            const int shown = m_scroll->horizontalScrollBar()->value();
            const int width = m_scroll->viewport()->width();
            if (left >= shown && left + m_active->width() <= shown + width)
                return;
            // A group wider than the view is shown from its left edge, where its tabs and line
            // numbers start.
            const int right_aligned = left + m_active->width() - width;
            m_scroll->horizontalScrollBar()->setValue(left < shown ? left : qMin(left, right_aligned));
        },
        Qt::QueuedConnection);
}

void SplitEditorContainer::group_current_changed(EditorGroup *group)
{
    set_active(group);
    reveal_active_later();
    Q_EMIT currentChanged(currentIndex());
}

void SplitEditorContainer::group_became_empty(EditorGroup *group)
{
    if (m_groups.size() > 1)
        remove_group(group);
    else
        // The last group stays, empty; what showed its page must know the page is gone.
        Q_EMIT current_editor_changed();
}

void SplitEditorContainer::update_group_flags()
{
    for (EditorGroup *group : std::as_const(m_groups)) {
        group->set_can_split(can_split());
        group->set_can_close(can_close_group());
    }
}

QList<LuaEditorWidget *> SplitEditorContainer::all_editors() const
{
    QList<LuaEditorWidget *> pages;
    for (const EditorGroup *group : m_groups) {
        for (int i = 0; i < group->count(); ++i)
            pages.append(group->editor(i));
    }
    return pages;
}

LuaEditorWidget *SplitEditorContainer::current_editor() const
{
    return m_active ? m_active->current_editor() : nullptr;
}

LuaEditorWidget *SplitEditorContainer::new_editor()
{
    return m_active ? m_active->new_editor() : nullptr;
}

bool SplitEditorContainer::open_file(const QString &path, QString *error)
{
    return m_active && m_active->open_file(path, error);
}

bool SplitEditorContainer::close_current_tab()
{
    return m_active && m_active->close_current_tab();
}

ClosableTabWidget *SplitEditorContainer::tabs() const
{
    return m_active ? m_active->tabs() : nullptr;
}

int SplitEditorContainer::count() const
{
    return m_active ? m_active->count() : 0;
}

QWidget *SplitEditorContainer::currentWidget() const
{
    return m_active ? m_active->tabs()->currentWidget() : nullptr;
}

int SplitEditorContainer::currentIndex() const
{
    return m_active ? m_active->tabs()->currentIndex() : -1;
}

void SplitEditorContainer::setCurrentIndex(int index)
{
    if (m_active)
        m_active->tabs()->setCurrentIndex(index);
}

QWidget *SplitEditorContainer::widget(int index) const
{
    return m_active ? m_active->tabs()->widget(index) : nullptr;
}

int SplitEditorContainer::indexOf(QWidget *widget) const
{
    return m_active ? m_active->tabs()->indexOf(widget) : -1;
}

QString SplitEditorContainer::tabText(int index) const
{
    return m_active ? m_active->tabs()->tabText(index) : QString();
}

void SplitEditorContainer::setTabText(int index, const QString &text)
{
    if (m_active)
        m_active->tabs()->setTabText(index, text);
}

int SplitEditorContainer::addTab(QWidget *widget, const QString &title)
{
    return m_active ? m_active->tabs()->addTab(widget, title) : -1;
}

void SplitEditorContainer::removeTab(int index)
{
    if (m_active)
        m_active->tabs()->removeTab(index);
}
