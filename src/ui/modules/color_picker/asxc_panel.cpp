/*
 * Lays out four corner fields, A and S on the first row and X and C on the second, each a letter
 * button followed by x and y spin boxes limited to 0..MAX_COORD. Each corner's widgets are stored
 * in m_corners under its letter, and every lookup goes through that map. When the user edits a
 * spin box, value_changed fires with both current coordinates of that corner, while set_value and
 * clear_all change values silently. apply_style rebuilds the sheet on every theme change, choosing
 * arrow icons to suit dark or light mode.
 */
#include "ui/modules/color_picker/asxc_panel.h"

#include "core/app_paths.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

ASXCPanel::ASXCPanel(QWidget *parent) : ThemedWidget(parent)
{
    setFixedHeight(56);
    // The sheet goes on before the children exist, so none of them is restyled afterwards.
    apply_style();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The order of the two lists fixes both the rows and the left-to-right order of the corners
    // within each row.
    const QStringList rows[] = {{QStringLiteral("A"), QStringLiteral("S")},
                                {QStringLiteral("X"), QStringLiteral("C")}};
    for (const QStringList &names : rows) {
        auto *holder = new QWidget(this);
        holder->setFixedHeight(28);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        for (const QString &name : names)
            add_corner(name, row);
        row->addStretch(1);
        layout->addWidget(holder);
    }
}

void ASXCPanel::add_corner(const QString &name, QHBoxLayout *row)
{
    Corner c;
    c.button = new QPushButton(name, this);
    c.button->setFixedSize(26, 26);
    c.button->setFocusPolicy(Qt::NoFocus);
    // Each call makes a new spin box, so every corner gets its own x and y boxes.
    auto make_spin = [this]() {
        auto *spin = new QSpinBox(this);
        spin->setRange(0, MAX_COORD);
        spin->setFixedSize(70, 26);
        spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        return spin;
    };
    c.x = make_spin();
    c.y = make_spin();
    row->addWidget(c.button);
    row->addWidget(c.x);
    row->addWidget(c.y);
    // The letter is the map key, and the lambdas below find their corner through it when the
    // signal fires.
    m_corners.insert(name, c);

    connect(c.button, &QPushButton::clicked, this, [this, name]() { Q_EMIT button_clicked(name); });
    // Both boxes are read at emit time, so a change to one still reports the other's current
    // value; with y at 12, setting x to 5 emits (name, 5, 12).
    auto emit_value = [this, name]() {
        const Corner &corner = m_corners[name];
        Q_EMIT value_changed(name, corner.x->value(), corner.y->value());
    };
    connect(c.x, &QSpinBox::valueChanged, this, emit_value);
    connect(c.y, &QSpinBox::valueChanged, this, emit_value);
}

void ASXCPanel::set_value(const QString &corner, int x, int y)
{
    const auto it = m_corners.constFind(corner);
    if (it == m_corners.constEnd())
        return;
    // The blockers last until the function returns, so neither setValue emits. QSpinBox clamps to
    // its range, so 120000 becomes 99999 and -3 becomes 0.
    const QSignalBlocker bx(it->x);
    const QSignalBlocker by(it->y);
    it->x->setValue(x);
    it->y->setValue(y);
}

QPoint ASXCPanel::get_value(const QString &corner) const
{
    const auto it = m_corners.constFind(corner);
    if (it == m_corners.constEnd())
        return {0, 0};
    return {it->x->value(), it->y->value()};
}

void ASXCPanel::clear_all()
{
    // Each reset goes through set_value, so clearing emits no value_changed.
    for (auto it = m_corners.cbegin(); it != m_corners.cend(); ++it)
        set_value(it.key(), 0, 0);
}

QPushButton *ASXCPanel::button(const QString &corner) const
{
    // An unknown letter gives a default Corner, so this accessor and the two below return null for
    // it.
    return m_corners.value(corner).button;
}

QSpinBox *ASXCPanel::x_spin(const QString &corner) const
{
    return m_corners.value(corner).x;
}

QSpinBox *ASXCPanel::y_spin(const QString &corner) const
{
    return m_corners.value(corner).y;
}

void ASXCPanel::on_theme_changed()
{
    apply_style();
}

void ASXCPanel::apply_style()
{
    const bool dark = is_dark_mode();
    const QString up = app_paths::icon_path(dark ? QStringLiteral("arrow_up.svg")
                                                 : QStringLiteral("arrow_up_light.svg"));
    const QString down = app_paths::icon_path(dark ? QStringLiteral("arrow_down.svg")
                                                   : QStringLiteral("arrow_down_light.svg"));
    QString arrows;
    // An icon path that comes back empty leaves its arrow rule out, and the spin box keeps the
    // style's default arrow.
    if (!up.isEmpty())
        arrows +=
            QStringLiteral("QSpinBox::up-arrow { image: url(\"%1\"); width: 8px; height: 8px; }")
                .arg(up);
    if (!down.isEmpty())
        arrows +=
            QStringLiteral("QSpinBox::down-arrow { image: url(\"%1\"); width: 8px; height: 8px; }")
                .arg(down);
    // The fixed 26-pixel letter buttons have no room for the usual padding.
    setStyleSheet(get_button_style() + get_input_style() + arrows +
                  QStringLiteral("QPushButton { padding: 0px; min-height: 0px; }"));
}
