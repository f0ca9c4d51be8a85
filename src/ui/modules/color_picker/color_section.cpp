/*
 * Builds and runs one column of picker widgets: a cursor readout, a format chooser, ten fixed
 * register rows created once, a scrollable list of extra rows rebuilt whole on each
 * set_extra_registers, the action buttons, a results table with a hidden plain-text twin, and the
 * ASXC panel. Row and panel signals are passed on unchanged through the section's own signals, so
 * it keeps no data beyond what its widgets show. Index-based setters look rows up through
 * register_row and extra_row, which return nullptr out of range, so a bad index does nothing.
 * Generation fills both the table and the hidden text from the rows holding a colour, and copying
 * reads the hidden text.
 */
#include "ui/modules/color_picker/color_section.h"

#include "ui/modules/color_picker/asxc_panel.h"
#include "ui/modules/color_picker/color_register_row.h"
#include "ui/modules/color_picker/extra_register_row.h"
#include "ui/modules/color_picker/picker_status.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These names are both the chooser's starting items and the keys template_line compares against,
// so changing one changes which template a format picks.
const QString FORMAT_XY_COLOR = QStringLiteral("X, Y, Color");
const QString FORMAT_BIN_DICT = QStringLiteral("VYK-Bin-Dict");

} // namespace

// The shortcut list below reads m_clear_all, m_generate and m_copy, so it has to come after
// build_buttons; before that those pointers are still nullptr. apply_style runs last because it
// styles widgets from every part.
ColorSection::ColorSection(QWidget *parent) : ThemedWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    // The starting text is exactly what update_cursor_info(0, 0, 0) writes, so the label looks the
    // same before the first cursor move.
    m_cursor = new QLabel(QStringLiteral("(0, 0): 0x000000: (0, 0, 0)"), this);
    m_cursor->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_cursor);

    auto *format_row = new QHBoxLayout;
    format_row->setSpacing(4);
    format_row->addWidget(new QLabel(QStringLiteral("格式:"), this));
    m_format = new QComboBox(this);
    // The items are added before the currentTextChanged connection below, so filling the chooser
    // here sends no format_changed.
    m_format->addItems({FORMAT_XY_COLOR, FORMAT_BIN_DICT});
    m_format->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    format_row->addWidget(m_format, 1);
    m_config = new QPushButton(QStringLiteral("配置"), this);
    m_config->setFixedSize(::get_size(QStringLiteral("config_btn_width")),
                           ::get_size(QStringLiteral("config_btn_height")));
    format_row->addWidget(m_config);
    layout->addLayout(format_row);

    build_rows(layout);
    build_buttons(layout);

    // One column, whole-row single selection and no editing; rows only come in through
    // add_result_row.
    m_results = new QTableWidget(0, 1, this);
    m_results->horizontalHeader()->setVisible(false);
    m_results->verticalHeader()->setVisible(false);
    m_results->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->setMinimumHeight(120);
    layout->addWidget(m_results, 1);

    // Hidden holder of the joined generated lines; on_copy and result_text read it, not the table.
    m_result_text = new QPlainTextEdit(this);
    m_result_text->setVisible(false);
    layout->addWidget(m_result_text);

    m_asxc = new ASXCPanel(this);
    layout->addWidget(m_asxc);

    connect(m_format, &QComboBox::currentTextChanged, this, &ColorSection::format_changed);
    connect(m_config, &QPushButton::clicked, this, &ColorSection::config_clicked);
    // Double-clicking a result row copies that row's text; a row without an item copies an empty
    // string.
    connect(m_results, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QTableWidgetItem *item = m_results->item(row, 0);
        QApplication::clipboard()->setText(item ? item->text() : QString());
        Q_EMIT status_message(QStringLiteral("已复制到剪贴板"));
    });
    connect(m_asxc, &ASXCPanel::value_changed, this, &ColorSection::asxc_value_changed);
    connect(m_asxc, &ASXCPanel::button_clicked, this, &ColorSection::asxc_button_clicked);
    // Every status_message, including those forwarded from register and extra rows, is also passed
    // to show_picker_status with this section.
    connect(this, &ColorSection::status_message, this,
            [this](const QString &text) { show_picker_status(this, text); });

    // Z, F and C act like the three buttons anywhere in the window; a focused text field
    // still takes its letters first.
    const QList<QPair<Qt::Key, QPushButton *>> keys = {
        {Qt::Key_Z, m_clear_all}, {Qt::Key_F, m_generate}, {Qt::Key_C, m_copy}};
    // QPushButton::click emits clicked, so a key press runs the same slot as a mouse click on that
    // button.
    for (const auto &[key, button] : keys) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
    apply_style();
}

// Row i gets index i and is appended in that order, so m_rows[i] is the row with index i, which
// register_row relies on.
void ColorSection::build_rows(QVBoxLayout *layout)
{
    for (int i = 0; i < REGISTER_COUNT; ++i) {
        auto *row = new ColorRegisterRow(i, this);
        connect(row, &ColorRegisterRow::clear_clicked, this, &ColorSection::register_clear_clicked);
        connect(row, &ColorRegisterRow::text_changed, this, &ColorSection::register_text_changed);
        connect(row, &ColorRegisterRow::mark_toggled, this, &ColorSection::register_mark_toggled);
        connect(row, &ColorRegisterRow::status_message, this, &ColorSection::status_message);
        m_rows.append(row);
        layout->addWidget(row);
    }

    // The extra list scrolls inside 120 to 200 pixels of height; widgetResizable lets the holder
    // follow the viewport width.
    m_extra_scroll = new QScrollArea(this);
    m_extra_scroll->setWidgetResizable(true);
    m_extra_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_extra_scroll->setMinimumHeight(120);
    m_extra_scroll->setMaximumHeight(200);
    // Created without a parent; setWidget below puts it inside the scroll area, which then owns
    // it.
    m_extra_holder = new QWidget;
    m_extra_layout = new QVBoxLayout(m_extra_holder);
    m_extra_layout->setContentsMargins(0, 0, 0, 0);
    m_extra_layout->setSpacing(0);
    // This trailing stretch keeps the rows packed at the top; set_extra_registers inserts each row
    // at count() - 1, so the stretch stays last.
    m_extra_layout->addStretch(1);
    m_extra_scroll->setWidget(m_extra_holder);
    layout->addWidget(m_extra_scroll);
}

void ColorSection::build_buttons(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    m_clear_all = new QPushButton(QStringLiteral("全清(Z)"), this);
    m_generate = new QPushButton(QStringLiteral("生成代码(F)"), this);
    m_generate->setObjectName(QStringLiteral("GenerateButton"));
    m_copy = new QPushButton(QStringLiteral("复制(C)"), this);
    m_mark = new QPushButton(QStringLiteral("标记"), this);
    m_mark->setCheckable(true);
    // With NoFocus a click on these buttons leaves focus where it was, for example in a register
    // row's text field.
    for (QPushButton *b : {m_clear_all, m_generate, m_copy, m_mark})
        b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_clear_all);
    row->addWidget(m_generate, 1);
    row->addWidget(m_copy);
    row->addWidget(m_mark);
    layout->addLayout(row);

    connect(m_clear_all, &QPushButton::clicked, this, &ColorSection::on_clear_all);
    connect(m_generate, &QPushButton::clicked, this, &ColorSection::on_generate);
    connect(m_copy, &QPushButton::clicked, this, &ColorSection::on_copy);
    connect(m_mark, &QPushButton::clicked, this, &ColorSection::mark_clicked);
}

// Masks to the low 24 bits, then splits out the channels. Example: rgb 0xFF12AB34 gives c 0x12AB34
// and the text "(x, y): 0x12ab34: (18, 171, 52)".
void ColorSection::update_cursor_info(int x, int y, int rgb)
{
    const int c = rgb & 0xFFFFFF;
    m_cursor->setText(QStringLiteral("(%1, %2): %3: (%4, %5, %6)")
                          .arg(x)
                          .arg(y)
                          .arg(color_text::hex(c))
                          .arg((c >> 16) & 0xFF)
                          .arg((c >> 8) & 0xFF)
                          .arg(c & 0xFF));
}

ColorRegisterRow *ColorSection::register_row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows[index] : nullptr;
}

ExtraRegisterRow *ColorSection::extra_row(int position) const
{
    return position >= 0 && position < m_extra_rows.size() ? m_extra_rows[position] : nullptr;
}

// A null pointer becomes nullopt; otherwise the pointed value is copied into the optional and the
// other overload decides.
void ColorSection::set_register_pos_color(int index, const PosColorPtr &point)
{
    set_register_pos_color(index, point ? std::optional<PosColor>(*point) : std::nullopt);
}

void ColorSection::set_register_pos_color(int index, const std::optional<PosColor> &point)
{
    ColorRegisterRow *row = register_row(index);
    if (!row)
        return;
    // Both a missing point and one for which isUndef() holds empty the row rather than leaving its
    // old colour.
    if (!point || point->isUndef())
        row->clear();
    else
        row->set_color(point->x, point->y, point->rgb());
}

void ColorSection::set_register_color(int index, int x, int y, int rgb)
{
    if (ColorRegisterRow *row = register_row(index))
        row->set_color(x, y, rgb);
}

void ColorSection::clear_register(int index)
{
    if (ColorRegisterRow *row = register_row(index))
        row->clear();
}

void ColorSection::set_register_mark(int index, bool checked)
{
    if (ColorRegisterRow *row = register_row(index))
        row->set_mark(checked);
}

void ColorSection::set_register_label_color(int index, const QColor &color)
{
    if (ColorRegisterRow *row = register_row(index))
        row->set_label_color(color);
}

void ColorSection::clear_register_label_color(int index)
{
    if (ColorRegisterRow *row = register_row(index))
        row->clear_label_color();
}

// A null entry becomes a default PosColor instead of being skipped, so row k still matches
// points[k].
void ColorSection::set_extra_registers(const QList<PosColorPtr> &points)
{
    QList<PosColor> values;
    values.reserve(points.size());
    for (const PosColorPtr &p : points)
        values.append(p ? *p : PosColor());
    set_extra_registers(values);
}

// Rebuilds the list from scratch each call; row k shows 11 + k and sends delete_clicked(10 + k),
// so the third point shows 13 and reports 12.
void ColorSection::set_extra_registers(const QList<PosColor> &points)
{
    clear_extra_registers();
    for (int k = 0; k < points.size(); ++k) {
        const PosColor &p = points[k];
        auto *row = new ExtraRegisterRow(k, p.x, p.y, p.rgb(), m_extra_holder);
        connect(row, &ExtraRegisterRow::delete_clicked, this, &ColorSection::extra_delete_clicked);
        connect(row, &ExtraRegisterRow::status_message, this, &ColorSection::status_message);
        m_extra_layout->insertWidget(m_extra_layout->count() - 1, row);
        m_extra_rows.append(row);
    }
}

// removeWidget and hide take each row out of view at once, because deleteLater only deletes after
// control returns to the event loop.
void ColorSection::clear_extra_registers()
{
    for (ExtraRegisterRow *row : std::as_const(m_extra_rows)) {
        m_extra_layout->removeWidget(row);
        row->hide();
        // A row may be the sender of the click that led here; it goes once that has returned.
        row->deleteLater();
    }
    m_extra_rows.clear();
}

void ColorSection::set_extra_register_text(int position, const QString &text)
{
    if (ExtraRegisterRow *row = extra_row(position))
        row->set_text(text);
}

QString ColorSection::get_extra_register_text(int position) const
{
    const ExtraRegisterRow *row = extra_row(position);
    return row ? row->text() : QString();
}

// Unlike on_clear_all, this also empties the extra list but leaves the results alone and emits
// nothing.
void ColorSection::clear_all_registers()
{
    for (ColorRegisterRow *row : std::as_const(m_rows))
        row->clear();
    clear_extra_registers();
}

// Appends at the end; a null font leaves the table's own font on the item.
void ColorSection::add_result_row(const QString &text, int height, const QFont *font)
{
    const int r = m_results->rowCount();
    m_results->insertRow(r);
    auto *item = new QTableWidgetItem(text);
    if (font)
        item->setFont(*font);
    m_results->setItem(r, 0, item);
    m_results->setRowHeight(r, height);
}

// Plain replacement: 26-pixel rows in the table font; the hidden text used for copying is not
// touched.
void ColorSection::set_results_table(const QStringList &texts)
{
    clear_results_table();
    for (const QString &t : texts)
        add_result_row(t, 26, nullptr);
}

void ColorSection::clear_results_table()
{
    m_results->setRowCount(0);
}

// A row without an item gives an empty string, so the list length always equals rowCount.
QStringList ColorSection::results() const
{
    QStringList out;
    for (int r = 0; r < m_results->rowCount(); ++r) {
        const QTableWidgetItem *item = m_results->item(r, 0);
        out << (item ? item->text() : QString());
    }
    return out;
}

// Signals are blocked while the chooser is emptied and refilled, then the old name is reselected
// if still present. Example: before "X, Y, Color" and names {"A", "X, Y, Color"} keeps index 1 and
// emits nothing; names {"A", "B"} leave "A" current, which differs, so format_changed("A") is
// emitted once. An empty list emits format_changed with an empty name.
void ColorSection::set_formats(const QStringList &names)
{
    const QString before = m_format->currentText();
    {
        const QSignalBlocker blocker(m_format);
        m_format->clear();
        m_format->addItems(names);
        const int keep = m_format->findText(before, Qt::MatchExactly);
        if (keep >= 0)
            m_format->setCurrentIndex(keep);
    }
    // One announcement for the net change, none for the intermediate empty chooser.
    if (m_format->currentText() != before)
        Q_EMIT format_changed(m_format->currentText());
}

// An unknown name leaves the selection as it is; a real change is not blocked here, so it reaches
// format_changed through currentTextChanged.
void ColorSection::set_current_format(const QString &name)
{
    const int i = m_format->findText(name, Qt::MatchExactly);
    if (i >= 0)
        m_format->setCurrentIndex(i);
}

QString ColorSection::get_current_format() const
{
    return m_format->currentText();
}

// The colour becomes six lower-case hex digits of its low 24 bits; the templates add the "0x".
// Example: x 5, y 120, rgb 0x00FF00 gives tab, "{   5,  120, 0x00ff00 }," with both coordinates
// padded to width 4, while the bin-dict template drops the coordinates: "{0x00ff00, 0x101010},".
QString ColorSection::template_line(const QString &format, int x, int y, int rgb)
{
    const QString hex =
        QStringLiteral("%1").arg(static_cast<uint>(rgb) & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
    if (format == FORMAT_BIN_DICT)
        return QStringLiteral("\t{0x%1, 0x101010},").arg(hex);
    return QStringLiteral("\t{%1, %2, 0x%3 },").arg(x, 4).arg(y, 4).arg(hex);
}

// Reads the chooser once, refills the table with one 36-pixel monospace row per register holding a
// colour, in index order, and puts the same lines, joined by newlines, into the hidden text it
// returns. With no colours the table and hidden text end up empty and an empty string is returned.
QString ColorSection::generate_own_code()
{
    const QString format = m_format->currentText();
    clear_results_table();
    QFont font(QStringLiteral("Menlo"));
    // Families are tried in this order; the Monospace hint covers a system with none of them.
    font.setFamilies(
        {QStringLiteral("Menlo"), QStringLiteral("Monaco"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(11);
    QStringList lines;
    for (const ColorRegisterRow *row : std::as_const(m_rows)) {
        if (!row->has_color())
            continue;
        const QString line = template_line(format, row->x(), row->y(), row->rgb());
        add_result_row(line, 36, &font);
        lines << line;
    }
    const QString text = lines.join(QLatin1Char('\n'));
    m_result_text->setPlainText(text);
    return text;
}

QString ColorSection::result_text() const
{
    return m_result_text->toPlainText();
}

// Only the ten register rows are cleared here, not the extra list; the outward signal comes after
// the widgets are already empty.
void ColorSection::on_clear_all()
{
    for (ColorRegisterRow *row : std::as_const(m_rows))
        row->clear();
    clear_results_table();
    m_result_text->clear();
    Q_EMIT clear_all_clicked();
}

void ColorSection::on_generate()
{
    // code_generated fires before generate_code_clicked, so a handler of the second finds the
    // table and hidden text already filled.
    Q_EMIT code_generated(generate_own_code());
    Q_EMIT generate_code_clicked();
}

void ColorSection::on_copy()
{
    // Copies the last generate_own_code output, not rows set through set_results_table, and
    // nothing after on_clear_all.
    QApplication::clipboard()->setText(m_result_text->toPlainText());
}

void ColorSection::on_theme_changed()
{
    apply_style();
}

// Each call rereads the current theme colours and replaces every style sheet, which is how
// on_theme_changed takes effect.
void ColorSection::apply_style()
{
    m_cursor->setStyleSheet(
        QStringLiteral("QLabel { font-family: Menlo, Monaco, monospace; font-size: 11px;"
                       " color: %1; border: 1px solid %2; padding: 2px; }")
            .arg(get_color(QStringLiteral("fg_primary")), get_color(QStringLiteral("border"))));
    const QString secondary = get_button_style();
    for (QPushButton *b : {m_clear_all, m_copy, m_mark})
        b->setStyleSheet(secondary);
    // "配置" has a fixed small size, too small for the usual padding.
    m_config->setStyleSheet(secondary +
                            QStringLiteral("QPushButton { padding: 0px; min-height: 0px; }"));
    m_generate->setStyleSheet(get_button_style(QStringLiteral("primary")));
    m_format->setStyleSheet(get_input_style());
    m_extra_scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background-color: %1; border: 1px solid %2; }")
            .arg(get_color(QStringLiteral("bg_primary")), get_color(QStringLiteral("border"))) +
        get_scrollbar_style());
    m_extra_holder->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(get_color(QStringLiteral("bg_primary"))));
    m_results->setStyleSheet(
        QStringLiteral("QTableWidget { background-color: %1; color: %2; border: 1px solid %3;"
                       " gridline-color: %3; }"
                       "QTableWidget::item:selected { background-color: %4; color: %5; }")
            .arg(get_color(QStringLiteral("bg_primary")), get_color(QStringLiteral("fg_primary")),
                 get_color(QStringLiteral("border")), get_color(QStringLiteral("bg_selected")),
                 get_color(QStringLiteral("fg_selected"))) +
        get_scrollbar_style());
}
