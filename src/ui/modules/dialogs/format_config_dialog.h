#pragma once

#include "formats/custom_format.h"
#include "ui/base/themed_dialog.h"

#include <QList>

#include <memory>

class QWidget;

// Edits one format's settings: one row per settings rule, filled from the format's configuration.
// "确认" writes the values into the format and has the format manager store them.
//
// Each editor (for a slider: the row's container of slider and spin box) carries the rule's key
// as its object name.
class FormatConfigDialog : public ThemedDialog
{
    Q_OBJECT

public:
    explicit FormatConfigDialog(std::shared_ptr<CustomFormat> format, QWidget *parent = nullptr);

    // The editors' current values by key, without applying them.
    FormatConfig get_config() const;

Q_SIGNALS:
    void config_changed(const FormatConfig &values);

protected:
    void on_theme_changed() override;

private:
    struct Row
    {
        SettingRule rule;
        QWidget *editor = nullptr;
    };

    void build();
    void fill();
    void confirm();

    std::shared_ptr<CustomFormat> m_format;
    QList<Row> m_rows;
};
