#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class CheckLabWindow;
class ColorPickerModule;
class ImagePanel;
class LogCoordinator;
class PickerCoordinator;
class ScriptCoordinator;
struct CheckMarks;
struct LabImage;
struct LabRow;

// The window's side of the check lab: opens it from the image toolbar (with the current generated
// rule) and from the editor's "在截图上测试" (with the selected code), hands it the open tabs and
// the generated code, shows a row's image in a picker tab with the check's marks, feeds the
// device log to its device runs, and flags fragile points on the colour section's rows. The lab
// window itself is made on first use.
class CheckLabCoordinator : public QObject
{
    Q_OBJECT

public:
    CheckLabCoordinator(QWidget *window, ColorPickerModule *module, PickerCoordinator *picker,
                        ScriptCoordinator *scripts, LogCoordinator *logs);

    void open_from_picker();
    void open_with_code(const QString &code);
    // Null until first opened.
    CheckLabWindow *lab() const;

    // The generated code the lab offers (image-search placeholders filled from the current
    // image's A-S crop and X-C region), and the one the picker's current rule holds.
    QStringList generated_code() const;
    QString current_rule_code() const;
    QList<LabImage> tabs(bool current_only) const;
    void show_image(const LabRow &row, const CheckMarks &marks);

    // Recomputes the "边缘点" flags of the ten register rows on the current image.
    void refresh_fragile_rows();

private:
    CheckLabWindow &ensure_lab();
    void feed_device_log(CheckLabWindow &lab);
    void offer_steadier_point(int index);
    double current_similarity() const;
    QString fill_placeholders(const QString &code) const;

    QWidget *m_window;
    ColorPickerModule *m_module;
    PickerCoordinator *m_picker;
    ScriptCoordinator *m_scripts;
    LogCoordinator *m_logs;
    QPointer<CheckLabWindow> m_lab;
    // Tabs the lab opened for images that have no file, so a second click finds them.
    QHash<qint64, QPointer<ImagePanel>> m_opened;
};
