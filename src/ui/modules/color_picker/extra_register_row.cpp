/*
 * Builds one row of the extra register list: a delete button, a monospace line holding the point
 * text, a colour square and a number. The colour is fixed when the row is built and masked to 24
 * bits; set_text can later replace the line, but the square keeps the built colour. Deleting and
 * copying are only reported through signals; the row never removes itself.
 */
#include "ui/modules/color_picker/extra_register_row.h"

#include "ui/modules/color_picker/clickable_line_edit.h"
#include "ui/modules/color_picker/color_text.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ExtraRegisterRow::ExtraRegisterRow(int position, int x, int y, int rgb, QWidget *parent)
    : ThemedWidget(parent), m_position(position), m_rgb(rgb & 0xFFFFFF)
{
    setFixedHeight(26);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(8);

    m_delete = new QPushButton(QStringLiteral("删"), this);
    m_delete->setFixedSize(::get_size(QStringLiteral("delete_btn_width")),
                           ::get_size(QStringLiteral("delete_btn_height")));
    m_delete->setFocusPolicy(Qt::NoFocus);

    m_line = new ClickableLineEdit(this);
    QFont mono(QStringLiteral("Menlo"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    m_line->setFont(mono);
    m_line->setText(color_text::point(x, y, m_rgb));

    m_square = new QLabel(this);
    m_square->setFixedSize(::get_size(QStringLiteral("color_extra_label_width")),
                           ::get_size(QStringLiteral("color_extra_label_height")));

    // Numbering continues after the ten register rows: position 0 shows 11.
    m_number = new QLabel(QString::number(11 + position), this);
    m_number->setFixedWidth(25);
    m_number->setAlignment(Qt::AlignCenter);

    layout->addWidget(m_delete);
    layout->addWidget(m_line, 1);
    layout->addWidget(m_square);
    layout->addWidget(m_number);

    // The index sent is 10 + position, one less than the shown number: position 2 shows 13 and
    // sends 12.
    connect(m_delete, &QPushButton::clicked, this,
            [this]() { Q_EMIT delete_clicked(10 + m_position); });
    connect(m_line, &ClickableLineEdit::double_clicked, this, &ExtraRegisterRow::copy_line);
    apply_style();
}

QString ExtraRegisterRow::text() const
{
    return m_line->text();
}

void ExtraRegisterRow::set_text(const QString &text)
{
    m_line->setText(text);
}

void ExtraRegisterRow::copy_line()
{
    // A selection is copied if there is one, otherwise the whole line; the status message ends
    // with the copied text.
    const QString text = m_line->hasSelectedText() ? m_line->selectedText() : m_line->text();
    QApplication::clipboard()->setText(text);
    Q_EMIT status_message(QStringLiteral("数值已复制: ") + text);
}

void ExtraRegisterRow::on_theme_changed()
{
    apply_style();
}

void ExtraRegisterRow::apply_style()
{
    m_delete->setStyleSheet(get_button_style() +
                            QStringLiteral("QPushButton { padding: 0px; min-height: 0px; }"));
    m_line->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; color: %1; }")
            .arg(get_color(QStringLiteral("fg_primary"))));
    // m_rgb was masked at construction, so name() gives the #rrggbb form of exactly the colour
    // shown in the text.
    m_square->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: 1px solid %2; }")
                                .arg(QColor::fromRgb(static_cast<QRgb>(m_rgb)).name(),
                                     get_color(QStringLiteral("color_border"))));
    m_number->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                                .arg(get_color(QStringLiteral("fg_secondary"))));
}
