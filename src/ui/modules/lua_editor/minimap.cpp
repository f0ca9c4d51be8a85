#include "ui/modules/lua_editor/minimap.h"

#include "ui/skin/code_themes.h"
#include "ui/skin/skin_manager.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

using Sci = QsciScintillaBase;

} // namespace

MiniMap::MiniMap(QWidget *parent) : ThemedWidget(parent)
{
    setFixedWidth(DEFAULT_WIDTH);
    setMinimumHeight(MIN_HEIGHT);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_update_timer.setSingleShot(true);
    m_update_timer.setInterval(UPDATE_DELAY_MS);
    connect(&m_update_timer, &QTimer::timeout, this, &MiniMap::run_update);
    m_continue_timer.setSingleShot(true);
    m_continue_timer.setInterval(0);
    connect(&m_continue_timer, &QTimer::timeout, this, &MiniMap::continue_work);

    code_theme_manager().add_listener(this, [this] { on_theme_changed(); });
}

MiniMap::~MiniMap()
{
    code_theme_manager().remove_listener(this);
}

void MiniMap::set_editor(QsciScintilla *editor)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_editor = editor;
    m_cache.attach(editor);
    m_catch_up.attach(editor);
    if (editor) {
        m_connections << connect(editor, &QsciScintilla::textChanged, this,
                                 &MiniMap::schedule_update);
        m_connections << connect(editor, &QsciScintilla::linesChanged, this,
                                 &MiniMap::schedule_update);
        m_connections << connect(
            editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int length, int lines_added, int, int, int,
                   int, int) {
                if (!(type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT)) || !m_editor)
                    return;
                if (type & Sci::SC_MOD_INSERTTEXT)
                    m_catch_up.text_inserted(position, length, lines_added);
                else
                    m_catch_up.text_deleted(position, length);
                const long line = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                                          static_cast<unsigned long>(position));
                m_cache.text_modified(int(line), lines_added);
                m_picture.cancel();
            });
        m_connections << connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this,
                                 &MiniMap::view_scrolled);
        // Scrolling by any means (the editor reports it once it has painted); and a document
        // swapped in (a shared view) or a new lexer, which change no text of this view.
        m_connections << connect(editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int what) {
            if (what & Sci::SC_UPDATE_V_SCROLL)
                view_scrolled();
            else if (!m_cache.fits_editor())
                schedule_update();
        });
        m_connections << connect(editor, &QObject::destroyed, this,
                                 [this] { set_editor(nullptr); });
    }
    recompute_visible_range();
    m_picture_dirty = true;
    schedule_update();
}

double MiniMap::row_height() const
{
    return MiniMapPicture::row_height_for(m_total_lines, height());
}

double MiniMap::scale() const
{
    return row_height() / LINE_HEIGHT;
}

void MiniMap::view_scrolled()
{
    recompute_visible_range();
    // A strip that scrolls with the view repaints its picture from the new top line.
    update();
    // The editor styles what it scrolls into view as it paints: those lines are read again then.
    schedule_update();
}

void MiniMap::schedule_update()
{
    m_update_timer.start();
}

void MiniMap::run_update()
{
    recompute_visible_range();
    // After a scroll with nothing restyled only the band moves: the picture stays.
    m_cache.set_usable_width(width() - 4);
    m_cache.sync();
    if (m_cache.take_changes())
        m_picture_dirty = true;
    update();
    // Styling left to do, or a picture in progress that this update does not replace. A hidden
    // strip does neither; showing it updates it.
    if (isVisible() && (!m_catch_up.done() || m_picture.in_progress()))
        m_continue_timer.start();
}

void MiniMap::recompute_visible_range()
{
    if (!m_editor) {
        m_total_lines = m_first_visible = m_visible_end = m_top = 0;
        return;
    }
    m_total_lines = m_editor->lines();
    m_first_visible = m_editor->firstVisibleLine();
    int on_screen = int(m_editor->SendScintilla(Sci::SCI_LINESONSCREEN));
    if (on_screen <= 0)
        on_screen = 30;
    m_visible_end = qMin(m_first_visible + on_screen, m_total_lines);

    const int fits = MiniMapPicture::capacity(height(), row_height());
    if (m_total_lines <= fits) {
        m_top = 0;
        return;
    }
    // The top of the document at the top of the strip, its end at the end, and in between the
    // strip moves in step with the view.
    const int scrollable = m_total_lines - fits;
    const int last_first = qMax(1, m_total_lines - on_screen);
    m_top = qBound(0, int(std::llround(double(m_first_visible) * scrollable / last_first)),
                   scrollable);
}

QList<MiniMap::Block> MiniMap::line_blocks(int line)
{
    QList<Block> blocks;
    m_cache.set_usable_width(width() - 4);
    m_cache.sync();
    if (line < 0 || line >= m_cache.line_count())
        return blocks;
    m_cache.build(line);
    const std::array<QRgb, 256> colors = style_colors();
    for (const MiniMapBlock &b : m_cache.blocks(line)) {
        const QRgb rgb =
            b.style == MiniMapBlock::NO_STYLE ? FALLBACK_COLOR.rgb() : colors[b.style & 0xFF];
        blocks.append(Block{b.x, b.width, QColor::fromRgb(rgb)});
    }
    return blocks;
}

std::array<QRgb, 256> MiniMap::style_colors() const
{
    std::array<QRgb, 256> colors;
    const QsciLexer *lexer = m_editor ? m_editor->lexer() : nullptr;
    for (int style = 0; style < 256; ++style) {
        const QColor c = lexer ? lexer->color(style) : QColor();
        colors[size_t(style)] = (c.isValid() ? c : FALLBACK_COLOR).rgb();
    }
    return colors;
}

void MiniMap::start_picture()
{
    m_picture_dirty = false;
    m_cache.set_usable_width(width() - 4);
    m_cache.sync();
    m_cache.take_changes();
    // What is on screen is built first, so the lines in view are right in every slice.
    for (int line = m_first_visible; line < qMin(m_visible_end, m_cache.line_count()); ++line)
        m_cache.build(line);
    m_picture.start(size(), m_cache.line_count(), m_top,
                    QColor(code_theme_manager().background()).rgb(), style_colors(),
                    FALLBACK_COLOR.rgb());
    // The slices run after this paint, so the editor beside the strip is never held up by them.
    m_continue_timer.start();
}

void MiniMap::continue_work()
{
    if (!isVisible())
        return;
    if (!m_catch_up.done()) {
        // Styling comes first: the picture that follows it shows the true colours.
        if (m_catch_up.advance(MiniMapPicture::SLICE_MS))
            run_update();
        else
            m_continue_timer.start();
        return;
    }
    if (m_picture.advance(m_cache))
        update();
    else
        m_continue_timer.start();
}

void MiniMap::paintEvent(QPaintEvent *)
{
    recompute_visible_range();
    if (m_picture_dirty || !m_cache.fits_editor() || m_picture.top() != m_top)
        start_picture();
    QPainter painter(this);
    const QImage &image = m_picture.image();
    const double row = row_height();
    // Until the picture from the new top line is complete, the last one is shown where its
    // lines now stand.
    const int shift = int(std::floor((m_picture.image_top() - m_top) * row));
    if (image.size() != size() || shift != 0)
        painter.fillRect(rect(), QColor(code_theme_manager().background()));
    painter.drawImage(0, shift, image);

    if (m_first_visible < m_visible_end) {
        const int y1 = int(std::floor((m_first_visible - m_top) * row));
        const int y2 = int(std::floor((m_visible_end - m_top) * row));
        const int band = qMax(20, y2 - y1);
        painter.fillRect(0, y1, width(), band, QColor(128, 128, 128, 60));
        QColor edge = get_qcolor(QStringLiteral("border_focus"));
        edge.setAlpha(200);
        painter.setPen(edge);
        painter.drawLine(0, y1, 0, y1 + band);
    }
}

void MiniMap::showEvent(QShowEvent *event)
{
    ThemedWidget::showEvent(event);
    schedule_update();
}

void MiniMap::resizeEvent(QResizeEvent *event)
{
    ThemedWidget::resizeEvent(event);
    m_picture_dirty = true;
}

void MiniMap::go_to(int y)
{
    recompute_visible_range();
    if (m_total_lines <= 0)
        return;
    const int line = qBound(0, m_top + int(std::floor(y / row_height())), m_total_lines - 1);
    const int target = qMax(0, line - (m_visible_end - m_first_visible) / 2);
    Q_EMIT scroll_requested(target);
    Q_EMIT line_clicked(line);
}

void MiniMap::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        ThemedWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    go_to(int(event->position().y()));
}

void MiniMap::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        go_to(int(event->position().y()));
}

void MiniMap::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void MiniMap::wheelEvent(QWheelEvent *event)
{
    if (!m_editor)
        return;
    QWidget *target = m_editor->viewport();
    const QPointF local = target->mapFromGlobal(event->globalPosition());
    QWheelEvent forwarded(local, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                          event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                          event->source());
    QCoreApplication::sendEvent(target, &forwarded);
    event->accept();
}

void MiniMap::on_theme_changed()
{
    // Colours are read when painting, after every listener (the editor's lexer among them) has
    // taken the new theme.
    m_picture_dirty = true;
    update();
}
