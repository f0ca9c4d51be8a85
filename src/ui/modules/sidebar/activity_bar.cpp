#include "ui/modules/sidebar/activity_bar.h"

#include "core/shortcut_registry.h"
#include "ui/skin/icons.h"
#include "ui/skin/skin_manager.h"

#include <QKeySequence>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

ActivityBar::ActivityBar(QWidget *parent) : ThemedFrame(parent)
{
    setObjectName(QStringLiteral("ActivityBar"));
    setFixedWidth(get_size(QStringLiteral("activity_bar_width")));
    // The sheet goes on before the children exist, so none of them is restyled afterwards.
    on_theme_changed();
}

QPushButton *ActivityBar::explorer_button()
{
    build_buttons();
    return m_explorer;
}

QPushButton *ActivityBar::search_button()
{
    build_buttons();
    return m_search;
}

QPushButton *ActivityBar::settings_button()
{
    build_buttons();
    return m_settings;
}

void ActivityBar::build_buttons()
{
    if (m_explorer)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);

    // The faces are emoji; where the icon files are laid beside the program they are drawn
    // instead, since a system without an emoji font shows the emoji as empty boxes.
    m_explorer = make_button(with_key(QStringLiteral("资源管理器"), QStringLiteral("view.show_explorer")),
                             QStringLiteral("📁"), QStringLiteral("icon_explorer_512px.png"));
    m_search = make_button(with_key(QStringLiteral("搜索"), QStringLiteral("view.toggle_search")),
                           QStringLiteral("🔍"), QStringLiteral("icon_search_512px.png"));
    m_explorer->setCheckable(true);
    m_search->setCheckable(true);
    layout->addWidget(m_explorer);
    layout->addWidget(m_search);
    layout->addStretch(1);
    m_settings = make_button(with_key(QStringLiteral("设置"), QStringLiteral("app.settings")),
                             QStringLiteral("⚙"), QStringLiteral("icon_settings_512px.png"));
    layout->addWidget(m_settings);

    // Pressing one releases the other quietly, so switching panels takes one click and tells
    // only about the panel that shows.
    connect(m_explorer, &QPushButton::toggled, this, [this](bool pressed) {
        if (pressed && m_search->isChecked()) {
            const QSignalBlocker quiet(m_search);
            m_search->setChecked(false);
        }
        Q_EMIT explorer_toggled(pressed);
    });
    connect(m_search, &QPushButton::toggled, this, [this](bool pressed) {
        if (pressed && m_explorer->isChecked()) {
            const QSignalBlocker quiet(m_explorer);
            m_explorer->setChecked(false);
        }
        Q_EMIT search_toggled(pressed);
    });
    connect(m_settings, &QPushButton::clicked, this, &ActivityBar::settings_clicked);
}

QString ActivityBar::with_key(const QString &name, const QString &shortcut_id)
{
    // The key the window binds, written as the platform writes keys ("⌘⇧E" on macOS).
    const QKeySequence key(get_key(shortcut_id));
    QString text = key.toString(QKeySequence::NativeText);
#if defined(Q_OS_MACOS)
    // Command first, the order the menus of this program's users know.
    text.remove(QChar(0x2318)).prepend(QChar(0x2318));
#endif
    return text.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, text);
}

QPushButton *ActivityBar::make_button(const QString &tooltip, const QString &face,
                                      const QString &icon_file)
{
    auto *button = new QPushButton(this);
    button->setObjectName(QStringLiteral("ActivityButton"));
    button->setToolTip(tooltip);
    button->setFixedSize(get_size(QStringLiteral("activity_bar_btn_width")),
                         get_size(QStringLiteral("activity_bar_btn_height")));
    button->setFocusPolicy(Qt::NoFocus);
    const QIcon icon = load_icon(icon_file);
    if (icon.isNull()) {
        button->setText(face);
    } else {
        button->setIcon(icon);
        button->setIconSize(QSize(20, 20));
    }
    // Made after the bar was shown, so it must be shown itself.
    button->show();
    return button;
}

void ActivityBar::paintEvent(QPaintEvent *event)
{
    ThemedFrame::paintEvent(event);
    if (!m_explorer)
        QMetaObject::invokeMethod(this, &ActivityBar::build_buttons, Qt::QueuedConnection);
}

void ActivityBar::on_theme_changed()
{
    setStyleSheet(
        QStringLiteral("#ActivityBar { background-color: %1; border-right: 1px solid %2; }"
                       "#ActivityButton { background: transparent; border: none;"
                       " border-left: 3px solid transparent; font-size: 20px; color: %3;"
                       " padding: 0 0 0 5px; border-radius: 0; min-height: %8px; }"
                       "#ActivityButton:hover { background-color: %4; color: %5; }"
                       "#ActivityButton:checked { background-color: %6; border-left: 3px solid %7;"
                       " color: %5; }")
            .arg(get_color(QStringLiteral("bg_tertiary")), get_color(QStringLiteral("border")),
                 get_color(QStringLiteral("fg_secondary")), get_color(QStringLiteral("bg_hover")),
                 get_color(QStringLiteral("fg_primary")), get_color(QStringLiteral("bg_active")),
                 get_color(QStringLiteral("border_focus")))
            // The window's button rule sets a smaller minimum height, which would undo the fixed
            // size.
            .arg(get_size(QStringLiteral("activity_bar_btn_height"))));
}
