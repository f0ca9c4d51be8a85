#pragma once

#include <QObject>

#include <functional>

class ColorPickerModule;

// The window's screenshot button: asks the connected device for a screenshot in the background,
// opens what comes back in a new picker tab, and saves it as a file when the settings ask for
// that.
class ScreenshotCoordinator : public QObject
{
    Q_OBJECT

public:
    // `picker` gives the picker module, completing the window's start when it is not built yet.
    ScreenshotCoordinator(QObject *parent, std::function<ColorPickerModule *()> picker);

    void take_screenshot();
    void on_screenshot_received(const QByteArray &data);

Q_SIGNALS:
    // A screenshot opened in a tab; the picker page should be shown.
    void picker_page_requested();

private:
    void save_if_wanted(const QByteArray &data, ColorPickerModule *picker);

    std::function<ColorPickerModule *()> m_picker;
};
