/*
 * One colour-register row: a clear button labelled with the row's number, a read-only line showing
 * the stored point, a hidden fragile-point button, a colour square and a checkable mark button.
 * set_color stores x, y and a 24-bit colour and writes the line, and has_color tests that line's
 * text, so clear() is what empties the row. apply_square draws the square in one of four states
 * set by set_color, clear and the label-colour calls. A single left click on the square copies the
 * hex colour once the double-click interval passes, and a second click within it copies the
 * coordinates instead. Every signal carries m_index so the owner can tell rows apart.
 */
#include "ui/modules/color_picker/color_register_row.h"

#include "ui/modules/color_picker/color_text.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

const QString CLEAR_NAME = QStringLiteral("RegisterClear");
const QString LINE_NAME = QStringLiteral("RegisterLine");
const QString MARK_NAME = QStringLiteral("RegisterMark");
const QString FRAGILE_NAME = QStringLiteral("RegisterFragile");

// One sheet on the row styles its clear button, line and mark button by name: a sheet of its
// own on each of them would be parsed and polished once per widget, thirty times a section.
// The row's sheet is still nearer to them than any other, so it wins just as theirs did.
QString row_style()
{
    // The shared button style plus zero padding has each QPushButton selector rewritten to name
    // the clear button, so these rules reach it and no other button.
    QString clear = get_button_style() +
                    QStringLiteral("QPushButton { padding: 0px; min-height: 0px; }");
    clear.replace(QStringLiteral("QPushButton"), QStringLiteral("QPushButton#") + CLEAR_NAME);
    const QString line =
        QStringLiteral("QLineEdit#%1 { background-color: %2; color: %3; border: 1px solid %4;"
                       " padding: 0 4px; }")
            .arg(LINE_NAME, get_color(QStringLiteral("bg_primary")),
                 get_color(QStringLiteral("fg_primary")), get_color(QStringLiteral("border")));
    const QString mark =
        QStringLiteral("QPushButton#%1 { background-color: %2; color: %3; border: none; }"
                       "QPushButton#%1:checked { background-color: %4; color: %5; }")
            .arg(MARK_NAME, get_color(QStringLiteral("mark_btn_bg")),
                 get_color(QStringLiteral("mark_btn_fg")),
                 get_color(QStringLiteral("mark_btn_checked_bg")),
                 get_color(QStringLiteral("mark_btn_checked_fg")));
    // The error colour serves as both the text and the border colour, since %3 appears twice.
    const QString fragile =
        QStringLiteral("QPushButton#%1 { background-color: %2; color: %3; border: 1px solid %3;"
                       " border-radius: 3px; padding: 0 3px; }")
            .arg(FRAGILE_NAME, get_color(QStringLiteral("bg_primary")),
                 get_color(QStringLiteral("status_error")));
    return clear + line + mark + fragile;
}

} // namespace

ColorRegisterRow::ColorRegisterRow(int index, QWidget *parent)
    : ThemedWidget(parent), m_index(index), m_click_timer(new QTimer(this))
{
    setFixedHeight(25);
    // The row's sheet goes on before its children exist, so none of them is restyled afterwards.
    setStyleSheet(row_style());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_clear = new QPushButton(QStringLiteral("清 %1").arg(number()), this);
    m_clear->setObjectName(CLEAR_NAME);
    m_clear->setFixedSize(::get_size(QStringLiteral("button_small_width")),
                          ::get_size(QStringLiteral("button_small_height")));
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setContextMenuPolicy(Qt::NoContextMenu);

    m_line = new QLineEdit(this);
    m_line->setObjectName(LINE_NAME);
    m_line->setReadOnly(true);
    m_line->setFixedHeight(25);
    m_line->setMinimumWidth(142);
    // The line is the only part that stretches; the buttons and the square keep their fixed sizes.
    m_line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The row's own menu replaces the line's editing menu.
    m_line->setContextMenuPolicy(Qt::NoContextMenu);

    m_square = new QLabel(this);
    m_square->setFixedSize(::get_size(QStringLiteral("color_label_width")),
                           ::get_size(QStringLiteral("color_label_height")));
    // The filter lets the row take left clicks on the square, which a QLabel does not turn into a
    // signal.
    m_square->installEventFilter(this);

    m_mark = new QPushButton(mark_text(index), this);
    m_mark->setObjectName(MARK_NAME);
    m_mark->setCheckable(true);
    m_mark->setFixedSize(::get_size(QStringLiteral("mark_btn_width")),
                         ::get_size(QStringLiteral("mark_btn_height")));
    m_mark->setFocusPolicy(Qt::NoFocus);
    m_mark->setContextMenuPolicy(Qt::NoContextMenu);

    m_fragile = new QPushButton(QStringLiteral("边缘点"), this);
    m_fragile->setObjectName(FRAGILE_NAME);
    m_fragile->setFixedHeight(25);
    m_fragile->setFocusPolicy(Qt::NoFocus);
    // The fragile button stays hidden until set_fragile shows it.
    m_fragile->setVisible(false);

    layout->addWidget(m_clear);
    layout->addWidget(m_line, 1);
    layout->addWidget(m_fragile);
    layout->addWidget(m_square);
    layout->addWidget(m_mark);

    // The timer's interval is the window in which a second click counts as a double click.
    m_click_timer->setSingleShot(true);
    m_click_timer->setInterval(DOUBLE_CLICK_MS);
    // A timeout means no second click came in time, so a single click copies the colour.
    connect(m_click_timer, &QTimer::timeout, this, [this]() {
        if (has_color())
            copy(color_text::hex(m_rgb), QStringLiteral("颜色已复制: ") + color_text::hex(m_rgb));
    });
    connect(m_clear, &QPushButton::clicked, this, &ColorRegisterRow::on_clear_clicked);
    connect(m_line, &QLineEdit::textChanged, this,
            [this](const QString &text) { Q_EMIT text_changed(m_index, text); });
    connect(m_mark, &QPushButton::toggled, this,
            [this](bool checked) { Q_EMIT mark_toggled(m_index, checked); });
    connect(m_fragile, &QPushButton::clicked, this, [this] { Q_EMIT fragile_clicked(m_index); });
    apply_square();
}

QString ColorRegisterRow::mark_text(int index)
{
    static const QString MARK_TEXT = QStringLiteral("一二三四五六七八九〇");
    // Indexes 0 to 9 each pick one character of the table by position; any other index gives an
    // empty mark text.
    return index >= 0 && index < MARK_TEXT.size() ? QString(MARK_TEXT.at(index)) : QString();
}

void ColorRegisterRow::set_color(int x, int y, int rgb)
{
    m_x = x;
    m_y = y;
    // Only the low 24 bits are kept, so 0xFF112233 is stored as 0x112233.
    m_rgb = rgb & 0xFFFFFF;
    m_square_state = Square::Filled;
    apply_square();
    // setText emits only for a different text, so the same point announces nothing.
    m_line->setText(color_text::point(m_x, m_y, m_rgb));
}

void ColorRegisterRow::clear()
{
    // Clearing the line emits textChanged only if it held text; the fragile button is hidden again
    // as well.
    m_x = 0;
    m_y = 0;
    m_rgb = 0;
    m_square_state = Square::Plain;
    apply_square();
    m_line->clear();
    set_fragile(false);
}

void ColorRegisterRow::set_fragile(bool fragile, const QString &tooltip)
{
    m_fragile->setToolTip(tooltip);
    m_fragile->setVisible(fragile);
}

bool ColorRegisterRow::is_fragile() const
{
    // isHidden reports the button's own flag, so the answer holds even while the row itself is not
    // on screen.
    return !m_fragile->isHidden();
}

bool ColorRegisterRow::has_color() const
{
    // Emptiness follows the line's text alone; a label colour on the square does not make a row
    // count as filled.
    return !m_line->text().isEmpty();
}

QString ColorRegisterRow::text() const
{
    return m_line->text();
}

void ColorRegisterRow::set_mark(bool checked)
{
    // QAbstractButton emits toggled only when the state changes, so setting the current state
    // sends no mark_toggled.
    m_mark->setChecked(checked);
}

bool ColorRegisterRow::is_marked() const
{
    return m_mark->isChecked();
}

void ColorRegisterRow::set_label_color(const QColor &color)
{
    // The label colour stays on the square until set_color or clear picks another state.
    m_label_color = color;
    m_square_state = Square::Label;
    apply_square();
}

void ColorRegisterRow::clear_label_color()
{
    // The stored label colour is kept, but the square shows the theme's secondary background.
    m_square_state = Square::LabelCleared;
    apply_square();
}

void ColorRegisterRow::on_clear_clicked()
{
    // The clear button and the menu's clear entry both come here, so both empty the row before the
    // owner is told.
    clear();
    Q_EMIT clear_clicked(m_index);
}

void ColorRegisterRow::on_square_clicked()
{
    // First press at t = 0 starts the timer; a second press before it runs out stops it, which
    // cancels the colour copy and copies the coordinates instead.
    if (m_click_timer->isActive()) {
        m_click_timer->stop();
        if (has_color())
            copy(color_text::xy(m_x, m_y),
                 QStringLiteral("坐标已复制: ") + color_text::xy(m_x, m_y));
        return;
    }
    m_click_timer->start();
}

void ColorRegisterRow::copy(const QString &clip, const QString &message)
{
    QApplication::clipboard()->setText(clip);
    Q_EMIT status_message(message);
}

bool ColorRegisterRow::eventFilter(QObject *watched, QEvent *event)
{
    // A quick second press arrives as MouseButtonDblClick, so both event types count as clicks.
    // Left clicks are consumed and never reach the label.
    if (watched == m_square && (event->type() == QEvent::MouseButtonPress ||
                                event->type() == QEvent::MouseButtonDblClick)) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            on_square_clicked();
            return true;
        }
    }
    return ThemedWidget::eventFilter(watched, event);
}

QMenu *ColorRegisterRow::create_context_menu(QWidget *parent)
{
    // An empty row offers no menu, and the caller then shows nothing.
    if (!has_color())
        return nullptr;
    // The texts are captured by value when the menu is built, so each action copies what the row
    // held at that moment.
    const QString xy = color_text::xy(m_x, m_y);
    const QString hex = color_text::hex(m_rgb);
    const QString all = color_text::point(m_x, m_y, m_rgb);
    auto *menu = new QMenu(parent);
    menu->setStyleSheet(
        QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; }"
                       "QMenu::item:selected { background-color: %4; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("fg_primary")),
                 get_color(QStringLiteral("border")), get_color(QStringLiteral("bg_hover"))));
    connect(menu->addAction(QStringLiteral("复制坐标: (%1, %2)").arg(m_x).arg(m_y)),
            &QAction::triggered, this, [xy]() { QApplication::clipboard()->setText(xy); });
    connect(menu->addAction(QStringLiteral("复制颜色: ") + hex), &QAction::triggered, this,
            [hex]() { QApplication::clipboard()->setText(hex); });
    connect(menu->addAction(QStringLiteral("复制全部: ") + all), &QAction::triggered, this,
            [all]() { QApplication::clipboard()->setText(all); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("清除")), &QAction::triggered, this,
            &ColorRegisterRow::on_clear_clicked);
    return menu;
}

void ColorRegisterRow::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu is a child of the row; the QPointer turns null if it is destroyed during exec, so
    // deleteLater is called only on a live menu.
    QPointer<QMenu> menu = create_context_menu(this);
    if (menu) {
        menu->exec(event->globalPos());
        if (menu)
            menu->deleteLater();
    }
    // The event is accepted even when there is no menu, so it does not go on to the parent widget.
    event->accept();
}

void ColorRegisterRow::on_theme_changed()
{
    apply_style();
}

void ColorRegisterRow::apply_style()
{
    setStyleSheet(row_style());
    // The square's border and its cleared fill come from the theme, so it is redrawn along with
    // the row's sheet.
    apply_square();
}

void ColorRegisterRow::apply_square()
{
    QString fill;
    QString border;
    switch (m_square_state) {
    case Square::Filled:
        // QColor ignores the alpha of a QRgb, so the stored 24-bit value is drawn opaque and named
        // as #rrggbb.
        fill = QColor::fromRgb(static_cast<QRgb>(m_rgb)).name();
        border = get_color(QStringLiteral("border"));
        break;
    case Square::Label:
        fill = m_label_color.name();
        // Both label states use a fixed border rather than a theme colour.
        border = QStringLiteral("#555");
        break;
    case Square::LabelCleared:
        fill = get_color(QStringLiteral("bg_secondary"));
        border = QStringLiteral("#555");
        break;
    case Square::Plain:
        fill = QStringLiteral("transparent");
        border = get_color(QStringLiteral("border"));
        break;
    }
    m_square->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; border: 1px solid %2; }").arg(fill, border));
}
