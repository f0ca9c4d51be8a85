/*
 * Asks the device client for a screenshot and handles the answer. on_screenshot_received gets the
 * module through the picker callback and opens the bytes as a picker tab. It then signals for the
 * picker page. Finally save_if_wanted writes the same bytes to the configured folder and gives the
 * current tab the saved file's path.
 */
#include "ui/window/screenshot_coordinator.h"

#include "core/app_log.h"
#include "core/config.h"
#include "core/screenshot_file.h"
#include "network/device_client.h"
#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/color_picker/image_panel.h"

#include <QFileInfo>

ScreenshotCoordinator::ScreenshotCoordinator(QObject *parent,
                                             std::function<ColorPickerModule *()> picker)
    : QObject(parent), m_picker(std::move(picker))
{
}

void ScreenshotCoordinator::take_screenshot()
{
    DeviceClient &client = get_device_client();
    if (!client.is_connected()) {
        app_log(LogLevel::Warn, QStringLiteral("请先连接设备"));
        return;
    }
    // Connected once however often the button is pressed, so each answer opens one tab.
    connect(&client, &DeviceClient::screenshot_received, this,
            &ScreenshotCoordinator::on_screenshot_received, Qt::UniqueConnection);
    client.get_screenshot_async();
}

void ScreenshotCoordinator::on_screenshot_received(const QByteArray &data)
{
    // Empty data skips the callback, so a failed answer never builds the picker just to report the
    // failure.
    ColorPickerModule *picker = data.isEmpty() ? nullptr : m_picker();
    // Bytes that do not decode open no tab and are not saved as a picture.
    if (!picker || !picker->load_image_data(data)) {
        app_log(LogLevel::Error, QStringLiteral("截图失败"));
        return;
    }
    Q_EMIT picker_page_requested();
    save_if_wanted(data, picker);
}

void ScreenshotCoordinator::save_if_wanted(const QByteArray &data, ColorPickerModule *picker)
{
    const QString folder = config().screenshot_save_path();
    if (!config().screenshot_need_save() || folder.isEmpty())
        return;
    // A non-empty error means the save failed; the tab stays open, but without a file path.
    const screenshot_file::Saved saved = screenshot_file::save(data, folder);
    if (!saved.error.isEmpty()) {
        app_log(LogLevel::Error, QStringLiteral("自动保存截图失败: ") + saved.error);
        return;
    }
    // The path goes to the panel that is current after load_image_data, so that tab then names its
    // saved file.
    if (ImagePanel *panel = picker->get_current_image_panel())
        panel->set_file_path(saved.path);
    app_log(LogLevel::Success, QStringLiteral("截图已保存: ") + QFileInfo(saved.path).fileName());
}
