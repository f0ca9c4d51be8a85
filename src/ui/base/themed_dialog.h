#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

// A QDialog that follows the user-interface theme. It applies its base style sheet when
// created and again before each on_theme_changed(); a subclass that sets its own style sheet
// should start it with base_style_sheet() to keep the dialog's background and text colours.
// A virtual called from this constructor cannot reach a subclass, so a subclass calls
// on_theme_changed() itself at the end of its own constructor to take its first style.
class ThemedDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ThemedDialog(QWidget *parent = nullptr);
    ~ThemedDialog() override;

    QString get_color(const QString &key) const;
    QFont get_font(const QString &name = QStringLiteral("ui")) const;
    int get_spacing(const QString &name = QStringLiteral("medium")) const;
    bool is_dark_mode() const;

    // The dialog's own rule, from the current theme.
    static QString base_style_sheet();

protected:
    // Rebuild style sheets from theme tokens here; called after every theme switch.
    virtual void on_theme_changed();

private:
    void apply_theme();
};
