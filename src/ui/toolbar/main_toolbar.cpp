/*
 * Builds the top toolbar as a row of flat push buttons: settings, devices and screenshot, three
 * checkable module switches in an exclusive group, then after a separator and a stretch the theme
 * toggle and the reference, help and about buttons. Each button only forwards its click as a
 * signal. The state kept here is which switch is checked, whether screenshot is enabled, and the
 * theme icon. One sheet on the bar styles every button and separator and is rebuilt by
 * on_theme_changed.
 */
#include "ui/toolbar/main_toolbar.h"

#include "ui/skin/icons.h"
#include "ui/skin/skin_manager.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

MainToolBar::MainToolBar(QWidget *parent) : ThemedWidget(parent), m_modules(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("MainToolBar"));
    // This attribute makes the widget paint the #MainToolBar background from its own sheet.
    setAttribute(Qt::WA_StyledBackground);
    // The sheet goes on before the children exist, so none of them is restyled afterwards.
    apply_style();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);

    QPushButton *settings =
        make_button(QStringLiteral("设置"), QStringLiteral("icon_settings_512px.png"));
    QPushButton *devices =
        make_button(QStringLiteral("设备"), QStringLiteral("icon_device_512px.png"));
    m_screenshot = make_button(QStringLiteral("截图"), QStringLiteral("icon_screenshot_512px.png"));
    connect(settings, &QPushButton::clicked, this, &MainToolBar::settings_clicked);
    connect(devices, &QPushButton::clicked, this, &MainToolBar::devices_clicked);
    connect(m_screenshot, &QPushButton::clicked, this, &MainToolBar::screenshot_clicked);
    layout->addWidget(settings);
    layout->addWidget(devices);
    layout->addWidget(m_screenshot);

    const QList<QPair<QString, QString>> modules = {
        {QStringLiteral("找图找色"), QStringLiteral("icon_colorpicker_512px.png")},
        {QStringLiteral("节点树"), QStringLiteral("icon_nodetree_512px.png")},
        {QStringLiteral("JS调试"), QStringLiteral("icon_jsdebug_512px.png")},
    };
    // Exclusive, so checking one switch unchecks the others and clicking the checked switch leaves
    // it checked.
    m_modules->setExclusive(true);
    // Ids follow list order, 0 for 找图找色 through 2 for JS调试, and switch 0 starts checked;
    // set_current_module and module_button use the same ids.
    for (int id = 0; id < modules.size(); ++id) {
        QPushButton *b = make_button(modules[id].first, modules[id].second);
        b->setCheckable(true);
        b->setChecked(id == 0);
        m_modules->addButton(b, id);
        layout->addWidget(b);
    }
    // idClicked fires only on user clicks, so the setChecked in set_current_module emits no
    // module_switched.
    connect(m_modules, &QButtonGroup::idClicked, this, &MainToolBar::module_switched);

    layout->addWidget(make_separator());
    layout->addStretch(1);

    m_theme = make_button(QStringLiteral("切换主题"), QStringLiteral("icon_theme_dark_512px.png"));
    // The icon is updated after the signal, so if receivers switch the theme directly it shows the
    // other mode: in dark mode the button gets the light icon.
    connect(m_theme, &QPushButton::clicked, this, [this]() {
        Q_EMIT theme_toggled();
        update_theme_icon();
    });
    layout->addWidget(m_theme);
    layout->addWidget(make_separator());

    QPushButton *reference =
        make_button(QStringLiteral("函数参考"), QStringLiteral("icon_docs_512px.png"));
    QPushButton *help = make_button(QStringLiteral("帮助"), QStringLiteral("icon_help_512px.png"));
    QPushButton *about =
        make_button(QStringLiteral("关于"), QStringLiteral("icon_about_512px.png"));
    connect(reference, &QPushButton::clicked, this, &MainToolBar::func_reference_clicked);
    connect(help, &QPushButton::clicked, this, &MainToolBar::help_clicked);
    connect(about, &QPushButton::clicked, this, &MainToolBar::about_clicked);
    layout->addWidget(reference);
    layout->addWidget(help);
    layout->addWidget(about);
}

QPushButton *MainToolBar::make_button(const QString &text, const QString &icon_file)
{
    auto *b = new QPushButton(text, this);
    b->setToolTip(text);
    // NoFocus keeps a click from taking keyboard focus away from the widget being worked in.
    b->setFocusPolicy(Qt::NoFocus);
    const QIcon icon = load_icon(icon_file);
    // A file that fails to load leaves a text-only button.
    if (!icon.isNull()) {
        b->setIcon(icon);
        b->setIconSize(QSize(16, 16));
    }
    return b;
}

QFrame *MainToolBar::make_separator()
{
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("ToolBarSeparator"));
    line->setFixedWidth(1);
    m_separators.append(line);
    return line;
}

QPushButton *MainToolBar::module_button(int id) const
{
    // Null for an id that names no switch.
    return qobject_cast<QPushButton *>(m_modules->button(id));
}

void MainToolBar::set_screenshot_enabled(bool enabled)
{
    m_screenshot->setEnabled(enabled);
}

void MainToolBar::set_current_module(int id)
{
    if (QAbstractButton *button = m_modules->button(id))
        button->setChecked(true);
}

void MainToolBar::set_connection_status(bool, const QString &) {}

void MainToolBar::update_theme_icon()
{
    const QIcon icon = load_icon(is_dark_mode() ? QStringLiteral("icon_theme_light_512px.png")
                                                : QStringLiteral("icon_theme_dark_512px.png"));
    if (!icon.isNull())
        m_theme->setIcon(icon);
}

void MainToolBar::on_theme_changed()
{
    apply_style();
}

void MainToolBar::apply_style()
{
    // Checked module switches use bg_selected behind fg_selected; hover and press only change the
    // background, and the other text uses fg_primary.
    setStyleSheet(
        QStringLiteral(
            "#MainToolBar { background-color: %1; }"
            "#MainToolBar QPushButton { background: transparent; color: %2; border: none;"
            " border-radius: 3px; padding: 4px 12px; font-size: 12px; }"
            "#MainToolBar QPushButton:hover { background-color: %3; }"
            "#MainToolBar QPushButton:pressed { background-color: %4; }"
            "#MainToolBar QPushButton:checked { background-color: %5; color: %6; }"
            "#ToolBarSeparator { background-color: %7; border: none; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("fg_primary")),
                 get_color(QStringLiteral("bg_hover")), get_color(QStringLiteral("bg_tertiary")),
                 get_color(QStringLiteral("bg_selected")), get_color(QStringLiteral("fg_selected")),
                 get_color(QStringLiteral("separator"))));
}
