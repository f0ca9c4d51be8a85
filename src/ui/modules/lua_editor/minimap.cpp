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

// Fills [x, x + width) of `rows` rows from y with one colour, clipped to the image.
void fill_rows(QImage &image, int x, int y, int width, int rows, QRgb color)
{
    const int x0 = qMax(0, x);
    const int x1 = qMin(image.width(), x + width);
    const int y1 = qMin(image.height(), y + rows);
    for (int row = qMax(0, y); row < y1; ++row) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        std::fill(line + x0, line + qMax(x0, x1), color);
    }
}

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
    connect(&m_continue_timer, &QTimer::timeout, this, [this] {
        m_picture_dirty = true;
        update();
    });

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
    if (editor) {
        m_connections << connect(editor, &QsciScintilla::textChanged, this,
                                 &MiniMap::schedule_update);
        m_connections << connect(editor, &QsciScintilla::linesChanged, this,
                                 &MiniMap::schedule_update);
        m_connections << connect(
            editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int, int lines_added, int, int, int, int,
                   int) {
                if (!(type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT)) || !m_editor)
                    return;
                const long line = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                                          static_cast<unsigned long>(position));
                m_cache.text_modified(int(line), lines_added);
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

double MiniMap::scale() const
{
    const double needed = double(m_total_lines) * LINE_HEIGHT;
    return needed > height() ? height() / needed : 1.0;
}

void MiniMap::view_scrolled()
{
    recompute_visible_range();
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
    m_picture_dirty = true;
    update();
}

void MiniMap::recompute_visible_range()
{
    if (!m_editor) {
        m_total_lines = m_first_visible = m_visible_end = 0;
        return;
    }
    m_total_lines = m_editor->lines();
    m_first_visible = m_editor->firstVisibleLine();
    int on_screen = int(m_editor->SendScintilla(Sci::SCI_LINESONSCREEN));
    if (on_screen <= 0)
        on_screen = 30;
    m_visible_end = qMin(m_first_visible + on_screen, m_total_lines);
}

QList<MiniMap::Block> MiniMap::line_blocks(int line)
{
    QList<Block> blocks;
    m_cache.set_usable_width(width() - 4);
    m_cache.sync();
    if (line < 0 || line >= m_cache.line_count())
        return blocks;
    m_cache.build(line);
    QRgb colors[256];
    fill_colors(colors);
    for (const MiniMapBlock &b : m_cache.blocks(line)) {
        const QRgb rgb =
            b.style == MiniMapBlock::NO_STYLE ? FALLBACK_COLOR.rgb() : colors[b.style & 0xFF];
        blocks.append(Block{b.x, b.width, QColor::fromRgb(rgb)});
    }
    return blocks;
}

void MiniMap::fill_colors(QRgb *colors) const
{
    const QsciLexer *lexer = m_editor ? m_editor->lexer() : nullptr;
    for (int style = 0; style < 256; ++style) {
        const QColor c = lexer ? lexer->color(style) : QColor();
        colors[style] = (c.isValid() ? c : FALLBACK_COLOR).rgb();
    }
}

void MiniMap::render_picture()
{
    m_picture_dirty = false;
    m_more_to_build = false;
    if (m_picture.size() != size())
        m_picture = QImage(size(), QImage::Format_RGB32);
    m_picture.fill(QColor(code_theme_manager().background()));
    if (!m_editor || m_picture.isNull())
        return;

    m_cache.set_usable_width(width() - 4);
    m_cache.sync();
    const int total = m_cache.line_count();
    const double s = scale();
    const double row = LINE_HEIGHT * s;
    const int rows = qMax(1, int(std::floor(row)));
    QRgb colors[256];
    fill_colors(colors);

    // What is on screen is built first, whatever the budget.
    for (int line = m_first_visible; line < qMin(m_visible_end, total); ++line)
        m_cache.build(line);

    int budget = BUILD_BUDGET;
    for (int line = 0; line < total; ++line) {
        const int y = int(std::floor(line * row));
        if (y >= height())
            break;
        if (m_cache.state(line) != MiniMapLineCache::State::FRESH) {
            if (budget > 0) {
                m_cache.build(line);
                --budget;
            } else {
                m_more_to_build = true;
            }
        }
        if (m_cache.state(line) == MiniMapLineCache::State::MISSING)
            continue;
        for (const MiniMapBlock &b : m_cache.blocks(line)) {
            int x = b.x;
            int w = b.width;
            if (s < 1.0) {
                x = int(std::floor(x * s));
                w = qMax(1, int(std::floor(w * s)));
            }
            const QRgb rgb =
                b.style == MiniMapBlock::NO_STYLE ? FALLBACK_COLOR.rgb() : colors[b.style & 0xFF];
            fill_rows(m_picture, x, y, w, rows, rgb);
        }
    }
    if (m_more_to_build)
        m_continue_timer.start();
}

void MiniMap::paintEvent(QPaintEvent *)
{
    recompute_visible_range();
    if (m_picture_dirty || m_picture.size() != size() || !m_cache.fits_editor())
        render_picture();
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);

    if (m_first_visible < m_visible_end) {
        const double row = row_height();
        const int y1 = int(std::floor(m_first_visible * row));
        const int y2 = int(std::floor(m_visible_end * row));
        const int band = qMax(20, y2 - y1);
        painter.fillRect(0, y1, width(), band, QColor(128, 128, 128, 60));
        QColor edge = get_qcolor(QStringLiteral("border_focus"));
        edge.setAlpha(200);
        painter.setPen(edge);
        painter.drawLine(0, y1, 0, y1 + band);
    }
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
    const int line = qBound(0, int(std::floor(y / row_height())), m_total_lines - 1);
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
