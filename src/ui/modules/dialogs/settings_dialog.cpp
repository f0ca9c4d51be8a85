/*
 * Edits the application settings in one modal form of choice buttons, combo boxes, a spin box and
 * a check box. Appearance, code theme, editor font and font size take effect as soon as they
 * change: each handler stores and saves the config right away. Font changes restyle through a
 * single-shot timer, so a run of quick changes ends in one skin notification. Confirm writes every
 * field to the config, saves, emits settings_changed and accepts. Cancel only rejects, so the
 * changes already applied stay. A pending restyle is flushed in done() and in the destructor.
 */
#include "ui/modules/dialogs/settings_dialog.h"

#include "core/config.h"
#include "ui/skin/code_themes.h"
#include "ui/skin/fonts.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Button ids of the appearance group; APPEARANCE_VALUES holds the stored name for each id at the
// same index.
enum Appearance
{
    SYSTEM = 0,
    LIGHT = 1,
    DARK = 2
};

const QStringList APPEARANCE_VALUES = {QStringLiteral("system"), QStringLiteral("light"),
                                       QStringLiteral("dark")};
const QString INJECTION = QStringLiteral("injection");

// Creates exclusive checkable buttons with ids 0, 1, … in the order of texts and checks the first,
// so every group starts with a checked button. texts must hold at least one entry, since button(0)
// is used directly.
QButtonGroup *add_choices(QWidget *owner, QHBoxLayout *row, const QStringList &texts)
{
    auto *group = new QButtonGroup(owner);
    group->setExclusive(true);
    for (int id = 0; id < texts.size(); ++id) {
        auto *button = new QPushButton(texts[id], owner);
        button->setObjectName(QStringLiteral("SettingsChoice"));
        button->setCheckable(true);
        group->addButton(button, id);
        row->addWidget(button);
    }
    group->button(0)->setChecked(true);
    return group;
}

const QString ROW_LABEL = QStringLiteral("SettingsRowLabel");

// Adds a row, with a label named ROW_LABEL when a text is given; build() later gives all such
// labels one width.
QHBoxLayout *add_row(QVBoxLayout *layout, QWidget *owner, const QString &label)
{
    auto *row = new QHBoxLayout;
    if (!label.isEmpty()) {
        auto *text = new QLabel(label, owner);
        text->setObjectName(ROW_LABEL);
        row->addWidget(text);
    }
    layout->addLayout(row);
    return row;
}

} // namespace

const QStringList SettingsDialog::ZOOM_CHOICES = {
    QStringLiteral("10%"),  QStringLiteral("25%"),  QStringLiteral("50%"),
    QStringLiteral("75%"),  QStringLiteral("100%"), QStringLiteral("150%"),
    QStringLiteral("200%"), QStringLiteral("300%"), QStringLiteral("400%")};

const QStringList SettingsDialog::FALLBACK_FONTS = {
    QStringLiteral("Menlo"), QStringLiteral("Monaco"), QStringLiteral("Consolas"),
    QStringLiteral("Courier New")};

SettingsDialog::SettingsDialog(QWidget *parent) : ThemedDialog(parent)
{
    setWindowTitle(QStringLiteral("设置"));
    setMinimumWidth(400);
    setModal(true);
    // Styled before build(); a sheet set on the dialog also reaches children created afterwards.
    on_theme_changed();
    build();
    // Connected only after loading, so loading stores nothing.
    load_settings();
    connect(m_save, &QButtonGroup::idClicked, this, &SettingsDialog::update_save_controls);
    connect(m_browse, &QPushButton::clicked, this, &SettingsDialog::choose_save_folder);
    connect(m_appearance, &QButtonGroup::idClicked, this, &SettingsDialog::on_appearance_clicked);
    connect(m_code_theme, &QComboBox::currentIndexChanged, this,
            &SettingsDialog::on_code_theme_chosen);
    connect(m_font, &QComboBox::currentTextChanged, this, &SettingsDialog::on_font_chosen);
    connect(m_size, &QSpinBox::valueChanged, this, &SettingsDialog::on_size_changed);
    connect(m_confirm, &QPushButton::clicked, this, &SettingsDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

SettingsDialog::~SettingsDialog()
{
    // Flushes a pending restyle, so a font change made just before destruction still reaches the
    // skin listeners.
    restyle_now();
}

void SettingsDialog::done(int result)
{
    // What was chosen shows by the time the dialog has gone.
    restyle_now();
    ThemedDialog::done(result);
}

bool SettingsDialog::restyle_pending() const
{
    return m_restyle->isActive();
}

void SettingsDialog::restyle_soon()
{
    m_restyle->start();
}

void SettingsDialog::restyle_now()
{
    // Notifies only when a restyle is pending. Stopping the timer first keeps the same change from
    // being notified twice.
    if (!m_restyle->isActive())
        return;
    m_restyle->stop();
    skin_manager().notify_listeners();
}

void SettingsDialog::build()
{
    // Created first in build(), since done() and the destructor rely on m_restyle.
    m_restyle = new QTimer(this);
    m_restyle->setSingleShot(true);
    m_restyle->setInterval(RESTYLE_DELAY_MS);
    connect(m_restyle, &QTimer::timeout, this, [] { skin_manager().notify_listeners(); });

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    // Id 0 means do not save and id 1 means save; update_save_controls and confirm both test for
    // id 1.
    m_save = add_choices(this, add_row(layout, this, QString()),
                         {QStringLiteral("截图不保存"), QStringLiteral("截图保存")});

    QHBoxLayout *path_row = add_row(layout, this, QString());
    // The path field and browse button start disabled; update_save_controls enables them while
    // saving is chosen.
    m_path = new QLineEdit(QStringLiteral("./"), this);
    m_path->setEnabled(false);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("SettingsBrowse"));
    m_browse->setFixedWidth(40);
    m_browse->setEnabled(false);
    path_row->addWidget(m_path, 1);
    path_row->addWidget(m_browse);

    m_zoom = new QComboBox(this);
    m_zoom->addItems(ZOOM_CHOICES);
    // Stays selected when the stored zoom matches none of the choices.
    m_zoom->setCurrentText(QStringLiteral("25%"));
    add_row(layout, this, QStringLiteral("打开图片默认缩放比例"))->addWidget(m_zoom, 1);

    m_orientation = add_choices(
        this, add_row(layout, this, QStringLiteral("截屏方向")),
        {QStringLiteral("Home在下"), QStringLiteral("Home在右"), QStringLiteral("Home在左")});
    m_appearance = add_choices(
        this, add_row(layout, this, QStringLiteral("选择外观")),
        {QStringLiteral("系统外观"), QStringLiteral("亮色外观"), QStringLiteral("暗色外观")});

    m_code_theme = new QComboBox(this);
    add_row(layout, this, QStringLiteral("代码主题"))->addWidget(m_code_theme, 1);

    m_font = new QComboBox(this);
    const QStringList fonts = get_available_fonts();
    // If no fonts are available, FALLBACK_FONTS fills the list.
    m_font->addItems(fonts.isEmpty() ? FALLBACK_FONTS : fonts);
    add_row(layout, this, QStringLiteral("编辑器字体"))->addWidget(m_font, 1);

    m_size = new QSpinBox(this);
    m_size->setRange(8, 48);
    m_size->setSuffix(QStringLiteral(" pt"));
    m_size->setValue(12);
    add_row(layout, this, QStringLiteral("编辑器字号"))->addWidget(m_size, 1);

    m_log_mode = add_choices(this, add_row(layout, this, QStringLiteral("日志接收方式 (重启生效)")),
                             {QStringLiteral("WebSocket (新)"), QStringLiteral("脚本注入 (旧)")});
    m_log_mode->button(0)->setToolTip(
        QStringLiteral("通过 WebSocket 46957 接收统一日志\n支持 print/sys.log/nLog 分类显示"));
    m_log_mode->button(1)->setToolTip(
        QStringLiteral("通过脚本注入 nLog/print hook\n兼容老版本 Quorvia"));

    m_timestamp = new QCheckBox(QStringLiteral("显示日志时间戳"), this);
    m_timestamp->setChecked(true);
    layout->addWidget(m_timestamp);

    auto *buttons = add_row(layout, this, QString());
    buttons->addStretch(1);
    m_confirm = new QPushButton(QStringLiteral("确认"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_confirm->setObjectName(QStringLiteral("SettingsChoice"));
    m_cancel->setObjectName(QStringLiteral("SettingsChoice"));
    m_confirm->setDefault(true);
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);

    // One column for the labels, so the controls beside them start in one line.
    const QList<QLabel *> labels = findChildren<QLabel *>(ROW_LABEL);
    int label_width = 0;
    for (const QLabel *label : labels)
        label_width = std::max(label_width, label->sizeHint().width());
    for (QLabel *label : labels)
        label->setFixedWidth(label_width);
}

void SettingsDialog::load_settings()
{
    const QString theme = config().theme();
    // Any stored theme other than light or dark checks the system button.
    m_appearance
        ->button(theme == QLatin1String("light")  ? LIGHT
                 : theme == QLatin1String("dark") ? DARK
                                                  : SYSTEM)
        ->setChecked(true);
    // Runs after the appearance button is checked, because the listed themes depend on
    // checked_appearance_is_dark().
    fill_code_themes();

    // The family the editor really draws with (a stored family missing here is replaced).
    const QString font = get_font_family(QStringLiteral("code"));
    if (m_font->findText(font) < 0)
        m_font->insertItem(0, font);
    // The insert above guarantees the family is found.
    m_font->setCurrentIndex(m_font->findText(font));
    m_size->setValue(config().editor_font_size());

    // The stored factor becomes percent text, e.g. 0.5 gives "50%". A factor not among
    // ZOOM_CHOICES, e.g. 0.3 giving "30%", leaves 25% selected.
    const QString zoom = QStringLiteral("%1%").arg(qRound(config().default_zoom() * 100));
    if (m_zoom->findText(zoom) >= 0)
        m_zoom->setCurrentText(zoom);

    // A stored orientation with no matching button leaves the first one checked.
    if (QAbstractButton *orientation = m_orientation->button(config().screen_orientation()))
        orientation->setChecked(true);

    m_save->button(config().screenshot_need_save() ? 1 : 0)->setChecked(true);
    m_path->setText(config().screenshot_save_path());
    // setChecked does not emit idClicked, so the path controls are synced here by hand.
    update_save_controls();

    // Any log mode other than INJECTION checks the WebSocket button.
    m_log_mode->button(config().log_mode() == INJECTION ? 1 : 0)->setChecked(true);
    m_timestamp->setChecked(config().log_show_timestamp());
}

bool SettingsDialog::checked_appearance_is_dark() const
{
    switch (m_appearance->checkedId()) {
    case LIGHT:
        return false;
    case DARK:
        return true;
    default:
        // What the skin itself takes for "system": the platform's answer, dark without one
        // (Qt's palette says nothing about the desktop's choice). The stored choice is "system"
        // whenever this button is checked.
        return SkinManager::detect_theme() == QLatin1String("dark");
    }
}

// Refills the combo box with the themes for the checked appearance, storing each theme's name as
// item data. Signals are blocked, so refilling applies no theme. The current theme is selected
// when it is listed; otherwise the first item is shown without being applied.
void SettingsDialog::fill_code_themes()
{
    const QSignalBlocker quiet(m_code_theme);
    m_code_theme->clear();
    const QString current = code_theme_manager().current_theme().name;
    for (const CodeTheme &theme :
         code_theme_manager().get_themes_for_ui(checked_appearance_is_dark()))
        m_code_theme->addItem(theme.display_name, theme.name);
    const int index = m_code_theme->findData(current);
    m_code_theme->setCurrentIndex(index >= 0 ? index : 0);
}

void SettingsDialog::update_save_controls()
{
    const bool saving = m_save->checkedId() == 1;
    m_path->setEnabled(saving);
    m_browse->setEnabled(saving);
}

void SettingsDialog::choose_save_folder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("选择保存目录"), m_path->text());
    if (!folder.isEmpty())
        m_path->setText(folder);
}

void SettingsDialog::on_appearance_clicked(int id)
{
    // Ignores ids outside APPEARANCE_VALUES.
    if (id < 0 || id >= APPEARANCE_VALUES.size())
        return;
    config().set_theme(APPEARANCE_VALUES[id]);
    config().save();
    // For "system", the platform's detected theme is applied, while "system" itself is what gets
    // stored.
    set_theme(id == SYSTEM ? SkinManager::detect_theme() : APPEARANCE_VALUES[id]);

    fill_code_themes();
    const bool dark = skin_manager().is_dark();
    // If the current code theme's darkness no longer matches the skin, switches to the default
    // theme of the matching kind. It then selects that theme with signals blocked, so
    // on_code_theme_chosen does not apply it a second time.
    if (code_theme_manager().current_theme().is_dark != dark) {
        const QString fallback =
            dark ? QStringLiteral("default_dark") : QStringLiteral("default_light");
        code_theme_manager().set_theme(fallback);
        const QSignalBlocker quiet(m_code_theme);
        const int index = m_code_theme->findData(fallback);
        if (index >= 0)
            m_code_theme->setCurrentIndex(index);
    }
}

void SettingsDialog::on_code_theme_chosen(int index)
{
    // Index -1, or an item without data, gives an empty name, and nothing changes.
    const QString name = m_code_theme->itemData(index).toString();
    if (name.isEmpty())
        return;
    // Stores and flushes the choice and tells the editors.
    code_theme_manager().set_theme(name);
    // Runs pending events before returning, so work queued by the theme change is handled now.
    QApplication::processEvents();
}

void SettingsDialog::on_font_chosen(const QString &family)
{
    config().set_editor_font(family);
    config().save();
    // Each change restarts the timer, so several steps within RESTYLE_DELAY_MS lead to one
    // notification.
    restyle_soon();
}

void SettingsDialog::on_size_changed(int size)
{
    config().set_editor_font_size(size);
    config().save();
    restyle_soon();
}

void SettingsDialog::confirm()
{
    config().set_editor_font(m_font->currentText());
    config().set_editor_font_size(m_size->value());
    QString zoom = m_zoom->currentText();
    // Drops the trailing "%" and divides by 100: "150%" gives 1.5.
    zoom.chop(1);
    config().set_default_zoom(zoom.toDouble() / 100.0);
    config().set_screen_orientation(m_orientation->checkedId());
    config().set_screenshot_need_save(m_save->checkedId() == 1);
    config().set_screenshot_save_path(m_path->text());
    // Button id 1 stores INJECTION and id 0 stores "websocket".
    config().set_log_mode(m_log_mode->checkedId() == 1 ? INJECTION : QStringLiteral("websocket"));
    config().set_log_show_timestamp(m_timestamp->isChecked());
    config().save();
    Q_EMIT settings_changed();
    accept();
}

void SettingsDialog::on_theme_changed()
{
    // Placeholders: %1 button background, %2 text color for buttons, labels and check boxes, %3
    // border, %4 hover, %5 and %6 the checked background and text, %7 disabled text.
    setStyleSheet(
        base_style_sheet() + get_input_style() +
        QStringLiteral("#SettingsChoice, #SettingsBrowse { background-color: %1; color: %2;"
                       " border: 1px solid %3; border-radius: 3px; padding: 6px 16px; }"
                       "#SettingsBrowse { padding: 6px 0; }"
                       "#SettingsChoice:hover, #SettingsBrowse:hover { background-color: %4; }"
                       "#SettingsChoice:checked { background-color: %5; color: %6;"
                       " border-color: %5; }"
                       "#SettingsChoice:disabled, #SettingsBrowse:disabled { color: %7; }"
                       "QLabel, QCheckBox { color: %2; }")
            .arg(get_color(QStringLiteral("bg_tertiary")), get_color(QStringLiteral("fg_primary")),
                 get_color(QStringLiteral("border")), get_color(QStringLiteral("bg_hover")),
                 get_color(QStringLiteral("bg_selected")), get_color(QStringLiteral("fg_selected")),
                 get_color(QStringLiteral("fg_disabled"))));
}
