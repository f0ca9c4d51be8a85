/*
 * Builds a modal form that edits one custom format's settings. For each settings rule, build()
 * creates a label and an editor chosen by the rule's type, lays them in a two-column grid inside a
 * scroll area, and records the rule with its editor in m_rows. fill() shows each stored value in
 * its editor through show_value, and get_config() reads every editor back through read_value, so
 * the two must agree on which widget each rule type uses. Confirming writes the values into the
 * format, has the format manager save them, emits config_changed and accepts; cancelling stores
 * nothing. The style sheet is rebuilt from theme colors on every theme change.
 */
#include "ui/modules/dialogs/format_config_dialog.h"

#include "formats/format_manager.h"
#include "formats/setting_values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Fixed width of each setting label.
constexpr int LABEL_WIDTH = 180;
constexpr int EDITOR_HEIGHT = 24;
constexpr int BUTTON_HEIGHT = 36;
constexpr int SLIDER_SPIN_WIDTH = 60;
// Range given to a number rule's spin box on any side the rule leaves unbounded.
constexpr int NUMBER_LIMIT = 999999;

// Turns an optional rule limit into an int. A missing, NaN or infinite value gives fallback;
// anything else is clamped into int's range and truncated toward zero, e.g. 1e12 gives INT_MAX and
// 2.9 gives 2.
int bound(const std::optional<double> &value, int fallback)
{
    if (!value || !std::isfinite(*value))
        return fallback;
    const double clamped = std::clamp(*value, double(std::numeric_limits<int>::min()),
                                      double(std::numeric_limits<int>::max()));
    return int(clamped);
}

// A missing or zero bound of a slider means the usual 0..100 range.
int slider_bound(const std::optional<double> &value, int fallback)
{
    const int b = bound(value, fallback);
    // So a rule with max_value 0 gets 100, while a min_value of 0 gives 0 either way.
    return b == 0 ? fallback : b;
}

// Picks the number editor. Only a default stored as double or float gets a QDoubleSpinBox, so a
// default of 1.0 held as a double shows decimals, while 1 held as an int shows whole numbers.
bool is_real(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// A stored value as a whole number, truncated toward zero; a value that is no number gives the
// rule's default the same way, and failing that `fallback`.
int truncated(const QVariant &value, const QVariant &def, int fallback)
{
    for (const QVariant &candidate : {value, def}) {
        // Booleans are never taken as numbers, for the value or the default.
        if (candidate.typeId() == QMetaType::Bool)
            continue;
        bool ok = false;
        const double d = candidate.toString().trimmed().toDouble(&ok);
        // Text that does not parse, infinities and values at or past int's limit fall through to
        // the next candidate. For example, " -3.7 " trims, parses to -3.7 and gives -3.
        if (ok && std::isfinite(d) && std::abs(d) < double(std::numeric_limits<int>::max()))
            return int(std::trunc(d));
    }
    return fallback;
}

// Builds a row holding a slider and a spin box with the same range, kept in step. Each one's
// valueChanged sets the other while the other's signals are blocked, so the update does not bounce
// back. show_value and read_value find the two by type under this row, so the row holds only this
// one slider and one spin box.
QWidget *make_slider(const SettingRule &rule)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *slider = new QSlider(Qt::Horizontal, row);
    auto *spin = new QSpinBox(row);
    const int low = slider_bound(rule.min_value, 0);
    const int high = slider_bound(rule.max_value, 100);
    slider->setRange(low, high);
    spin->setRange(low, high);
    // A step of zero or less, e.g. a rule step of 0.5 truncated to 0, falls back to 1.
    const int step = bound(rule.step, 1);
    slider->setSingleStep(step > 0 ? step : 1);
    spin->setFixedWidth(SLIDER_SPIN_WIDTH);
    spin->setAlignment(Qt::AlignCenter);
    QObject::connect(slider, &QSlider::valueChanged, spin, [spin](int value) {
        const QSignalBlocker blocker(spin);
        spin->setValue(value);
    });
    QObject::connect(spin, &QSpinBox::valueChanged, slider, [slider](int value) {
        const QSignalBlocker blocker(slider);
        slider->setValue(value);
    });
    layout->addWidget(slider, 1);
    layout->addWidget(spin);
    return row;
}

// Creates the editor for a rule's type. show_value and read_value cast back to these same widget
// types, so any change here must be matched there. An unhandled type gives nullptr, and build()
// then leaves that rule out.
QWidget *make_editor(const SettingRule &rule)
{
    switch (rule.type) {
    case SettingType::STRING: {
        auto *edit = new QLineEdit;
        // The default appears only as a placeholder; the text itself comes from show_value.
        edit->setPlaceholderText(rule.default_value.toString());
        return edit;
    }
    case SettingType::NUMBER: {
        // The double spin box also takes these int bounds, so its limits are whole numbers.
        const int low = bound(rule.min_value, -NUMBER_LIMIT);
        const int high = bound(rule.max_value, NUMBER_LIMIT);
        if (is_real(rule.default_value)) {
            auto *spin = new QDoubleSpinBox;
            spin->setDecimals(2);
            spin->setRange(low, high);
            return spin;
        }
        auto *spin = new QSpinBox;
        spin->setRange(low, high);
        return spin;
    }
    case SettingType::BOOLEAN:
        return new QCheckBox;
    case SettingType::SELECT: {
        auto *combo = new QComboBox;
        // A rule without options gets an empty combo box.
        combo->addItems(rule.options.value_or(QStringList()));
        return combo;
    }
    case SettingType::SLIDER:
        return make_slider(rule);
    }
    return nullptr;
}

// Puts one value into an editor that make_editor made for the same rule, casting by the rule's
// type.
void show_value(const SettingRule &rule, QWidget *editor, const QVariant &value)
{
    switch (rule.type) {
    case SettingType::STRING: {
        auto *edit = static_cast<QLineEdit *>(editor);
        edit->setText(value.toString());
        // Long code templates read from their start, not from where typing would continue.
        edit->setCursorPosition(0);
        break;
    }
    case SettingType::NUMBER:
        // Text that does not parse as a number shows the rule's default instead.
        if (auto *real = qobject_cast<QDoubleSpinBox *>(editor)) {
            bool ok = false;
            const double d = value.toString().trimmed().toDouble(&ok);
            real->setValue(ok ? d : rule.default_value.toDouble());
        } else {
            // Whole-number editor: "12.9" shows 12; a value that is no number falls back to the
            // default, then to 0.
            static_cast<QSpinBox *>(editor)->setValue(truncated(value, rule.default_value, 0));
        }
        break;
    case SettingType::BOOLEAN:
        // The single value is wrapped in a one-entry config under the rule's key so that
        // setting_values::read_bool can interpret it, with false as its fallback argument.
        static_cast<QCheckBox *>(editor)->setChecked(
            setting_values::read_bool(FormatConfig{{rule.key, value}}, rule.key, false));
        break;
    case SettingType::SELECT: {
        auto *combo = static_cast<QComboBox *>(editor);
        const int at = combo->findText(value.toString(), Qt::MatchExactly);
        // Text that is not one of the options selects the first item.
        combo->setCurrentIndex(at >= 0 ? at : 0);
        break;
    }
    case SettingType::SLIDER: {
        auto *slider = editor->findChild<QSlider *>();
        auto *spin = editor->findChild<QSpinBox *>();
        // A value that is no number falls back to the default, then to the slider's minimum. Both
        // widgets are set directly rather than through the link between them.
        const int shown = truncated(value, rule.default_value, slider->minimum());
        slider->setValue(shown);
        spin->setValue(shown);
        break;
    }
    }
}

// Reads an editor back: text, a double or an int, a bool, the selected option's text, or the
// slider row's spin-box value. An unhandled type gives an invalid QVariant.
QVariant read_value(const SettingRule &rule, const QWidget *editor)
{
    switch (rule.type) {
    case SettingType::STRING:
        return static_cast<const QLineEdit *>(editor)->text();
    case SettingType::NUMBER:
        if (auto *real = qobject_cast<const QDoubleSpinBox *>(editor))
            return real->value();
        return static_cast<const QSpinBox *>(editor)->value();
    case SettingType::BOOLEAN:
        return static_cast<const QCheckBox *>(editor)->isChecked();
    case SettingType::SELECT:
        return static_cast<const QComboBox *>(editor)->currentText();
    case SettingType::SLIDER:
        return editor->findChild<QSpinBox *>()->value();
    }
    return {};
}

} // namespace

// fill() needs the rows made by build(), so the order is build, fill, then style. A null format
// gives a title with an empty name.
FormatConfigDialog::FormatConfigDialog(std::shared_ptr<CustomFormat> format, QWidget *parent)
    : ThemedDialog(parent), m_format(std::move(format))
{
    setWindowTitle(QStringLiteral("自定义格式 [") + (m_format ? m_format->name() : QString()) +
                   QStringLiteral("] 的参数设置"));
    setFixedSize(500, 400);
    setModal(true);
    build();
    fill();
    on_theme_changed();
}

void FormatConfigDialog::build()
{
    auto *outer = new QVBoxLayout(this);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *form = new QWidget(scroll);
    form->setObjectName(QStringLiteral("formatConfigForm"));
    auto *form_layout = new QVBoxLayout(form);
    form_layout->setContentsMargins(20, 15, 20, 15);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    form_layout->addLayout(grid);
    form_layout->addStretch();
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);

    // A null format yields no rows, so the dialog shows only the buttons.
    const QList<SettingRule> rules = m_format ? m_format->settings_rules() : QList<SettingRule>();
    for (const SettingRule &rule : rules) {
        QWidget *editor = make_editor(rule);
        if (!editor)
            continue;
        editor->setObjectName(rule.key);
        editor->setFixedHeight(EDITOR_HEIGHT);
        // convertFromPlainText escapes the description, so the tooltip shows it literally.
        if (!rule.description.isEmpty())
            editor->setToolTip(Qt::convertFromPlainText(rule.description));
        // Label and description come from the format's script: shown as written, never markup.
        auto *label = new QLabel(rule.label, form);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("settingLabel"));
        label->setFixedWidth(LABEL_WIDTH);
        // The grid row is the number of rows kept so far, so skipped rules leave no gaps.
        const int row = int(m_rows.size());
        grid->addWidget(label, row, 0);
        grid->addWidget(editor, row, 1);
        m_rows.append({rule, editor});
    }

    auto *buttons = new QHBoxLayout;
    auto *confirm_button = new QPushButton(QStringLiteral("确认"), this);
    confirm_button->setObjectName(QStringLiteral("confirmButton"));
    confirm_button->setDefault(true);
    auto *cancel_button = new QPushButton(QStringLiteral("取消"), this);
    cancel_button->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *button : {confirm_button, cancel_button}) {
        button->setFixedHeight(BUTTON_HEIGHT);
        buttons->addWidget(button, 1);
    }
    outer->addLayout(buttons);

    connect(confirm_button, &QPushButton::clicked, this, &FormatConfigDialog::confirm);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

void FormatConfigDialog::fill()
{
    // Each editor shows the format's stored value, with the rule's default passed as get_config's
    // second argument.
    for (const Row &row : std::as_const(m_rows))
        show_value(row.rule, row.editor,
                   m_format->get_config(row.rule.key, row.rule.default_value));
}

FormatConfig FormatConfigDialog::get_config() const
{
    FormatConfig values;
    // One entry per row, keyed by rule key; if two rules share a key, the later row's value wins.
    for (const Row &row : m_rows)
        values[row.rule.key] = read_value(row.rule, row.editor);
    return values;
}

void FormatConfigDialog::confirm()
{
    const FormatConfig values = get_config();
    // Without a format nothing is stored, but config_changed is still emitted and the dialog
    // accepts.
    if (m_format) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_format->set_config(it.key(), it.value());
        get_format_manager().save_format_config(*m_format);
    }
    Q_EMIT config_changed(values);
    accept();
}

void FormatConfigDialog::on_theme_changed()
{
    // Placeholders: %1 backgrounds, %2 label color, %3 field background, %4 field text, %5 border,
    // %6 primary color for the confirm button, checked boxes and the slider handle, %7 its hover,
    // %8 cancel hover. arg fills every occurrence, so %3, %4, %5 and %6 can repeat.
    const QString sheet = QStringLiteral(
        "FormatConfigDialog, QScrollArea, QWidget#formatConfigForm { background-color: %1; }"
        "QLabel#settingLabel { color: %2; font-size: 13px; }"
        "QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
        " background-color: %3; color: %4; border: 1px solid %5; border-radius: 3px; }"
        "QCheckBox::indicator { border: 1px solid %5; border-radius: 3px; background-color: %3; }"
        "QCheckBox::indicator:checked { background-color: %6; }"
        "QSlider::handle:horizontal { background-color: %6; border-radius: 3px; width: 12px;"
        " margin: -4px 0; }"
        "QSlider::groove:horizontal { background-color: %3; border: 1px solid %5; height: 4px;"
        " border-radius: 2px; }"
        "QPushButton#confirmButton { background-color: %6; color: white; border: none;"
        " border-radius: 3px; }"
        "QPushButton#confirmButton:hover { background-color: %7; }"
        "QPushButton#cancelButton { background-color: %3; color: %4; border: 1px solid %5;"
        " border-radius: 3px; }"
        "QPushButton#cancelButton:hover { background-color: %8; }");
    // The base sheet comes first, so these rules follow it.
    setStyleSheet(
        base_style_sheet() +
        sheet.arg(
            get_color(QStringLiteral("bg_primary")), get_color(QStringLiteral("fg_secondary")),
            get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("fg_primary")),
            get_color(QStringLiteral("border")), get_color(QStringLiteral("btn_primary_bg")),
            get_color(QStringLiteral("btn_primary_hover")), get_color(QStringLiteral("bg_hover"))));
}
