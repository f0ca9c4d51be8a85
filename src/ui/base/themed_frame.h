#pragma once

#include <QFont>
#include <QFrame>
#include <QString>

// A QFrame that follows the user-interface theme. It registers with the skin manager when
// created and unregisters when destroyed, so no theme change ever reaches a dead widget.
// A virtual called from this constructor cannot reach a subclass, so a subclass calls
// on_theme_changed() itself at the end of its own constructor to take its first style.
class ThemedFrame : public QFrame
{
    Q_OBJECT

public:
    explicit ThemedFrame(QWidget *parent = nullptr);
    ~ThemedFrame() override;

    QString get_color(const QString &key) const;
    QFont get_font(const QString &name = QStringLiteral("ui")) const;
    int get_spacing(const QString &name = QStringLiteral("medium")) const;
    bool is_dark_mode() const;

protected:
    // Rebuild style sheets from theme tokens here; called after every theme switch.
    virtual void on_theme_changed();
};
