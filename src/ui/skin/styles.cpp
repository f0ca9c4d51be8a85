/*
 * Builds the program's Qt style sheets from templates: fill() swaps each placeholder for the
 * current skin's colour, size or radius, so every string reflects the theme at the moment it is
 * built and a sheet set before a switch keeps the old colours. get_global_style() joins the base
 * rules with the secondary button, input, scroll bar, menu and splitter rules. Input arrows are
 * PNG files drawn by arrow_image(), and message boxes get their own sheet plus the badge icons
 * from message_icon().
 */
#include "ui/skin/styles.h"

#include "ui/skin/message_icons.h"
#include "ui/skin/skin_manager.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPolygonF>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QStringList>

namespace {

// A small arrow in the given colour, drawn once per colour into a folder that lives as long as
// the process: style sheets take images only from files.
QString arrow_image(const QString &colour, bool up)
{
    // Created once; being static it is removed with its files when the process exits normally.
    static QTemporaryDir folder;
    // One file per direction and colour without its leading '#': "#8a8a8a" drawn upward becomes
    // arrow-up-8a8a8a.png.
    const QString path = folder.path() + QStringLiteral("/arrow-%1-%2.png")
                                             .arg(up ? QStringLiteral("up") : QStringLiteral("down"),
                                                  colour.mid(1));
    // A colour already drawn is reused, so each theme switch draws at most the arrows of new
    // colours.
    if (QFileInfo::exists(path))
        return path;
    // Drawn at twice the size it is shown, for high-density screens.
    QImage image(18, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(colour));
    // Triangles within the 18 by 10 image, a pixel in from the edges, with the point at x = 9.
    const QPolygonF down{{1, 1}, {17, 1}, {9, 9}};
    const QPolygonF upward{{1, 9}, {17, 9}, {9, 1}};
    painter.drawPolygon(up ? upward : down);
    painter.end();
    image.save(path, "PNG");
    return path;
}

// Replaces every {token} with the token's colour, {size:name} with a size in pixels and
// {radius:name} with a radius in pixels, so the rules below read like the style sheets they make.
QString fill(const QString &tmpl)
{
    // Group one is the optional size or radius prefix, group two the name: "{radius:small}" gives
    // radius and small, "{fg_primary}" gives an empty kind and fg_primary.
    static const QRegularExpression placeholder(QStringLiteral(R"(\{(?:(size|radius):)?(\w+)\})"));
    QString out;
    out.reserve(tmpl.size() + 64);
    qsizetype last = 0;
    auto it = placeholder.globalMatch(tmpl);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this one unchanged.
        out += QStringView(tmpl).mid(last, m.capturedStart() - last);
        const QString kind = m.captured(1);
        const QString name = m.captured(2);
        // Example: {size:button_height} becomes the number get_size() returns plus px; a name
        // without prefix is always treated as a colour token, an unknown one giving MISSING_COLOR
        // with a warning.
        if (kind == QLatin1String("size"))
            out += QString::number(get_size(name)) + QLatin1String("px");
        else if (kind == QLatin1String("radius"))
            out += QString::number(get_radius(name)) + QLatin1String("px");
        else
            out += get_color(name);
        last = m.capturedEnd();
    }
    // The text after the last match, or the whole template when nothing matched.
    out += QStringView(tmpl).mid(last);
    return out;
}

QString global_base_style()
{
    // Transparent label backgrounds let labels show whatever is behind them.
    return fill(QStringLiteral(R"(QWidget { color: {fg_primary}; }
QLabel { color: {fg_primary}; background: transparent; }
QFrame { border: none; }
QToolTip { background-color: {bg_secondary}; color: {fg_primary}; border: 1px solid {border}; padding: 4px; })"));
}

} // namespace

QString get_global_style()
{
    // Joined with newlines into one sheet; the button rules are the secondary variant, so plain
    // push buttons look secondary unless a widget sets its own sheet.
    return QStringList{global_base_style(), get_button_style(QStringLiteral("secondary")),
                       get_input_style(),   get_scrollbar_style(),
                       get_menu_style(),    get_splitter_style()}
        .join(QLatin1Char('\n'));
}

QString get_button_style(const QString &variant)
{
    if (variant == QLatin1String("primary"))
        return fill(QStringLiteral(
            R"(QPushButton { background-color: {btn_primary_bg}; color: {btn_primary_fg}; border: none; border-radius: {radius:medium}; padding: 4px 12px; min-height: {size:button_height}; }
QPushButton:hover { background-color: {btn_primary_hover}; }
QPushButton:pressed { background-color: {btn_primary_bg}; }
QPushButton:disabled { background-color: {bg_tertiary}; color: {fg_disabled}; })"));
    if (variant == QLatin1String("text"))
        return fill(QStringLiteral(
            R"(QPushButton { background-color: transparent; color: {fg_primary}; border: none; padding: 4px 8px; }
QPushButton:hover { background-color: {bg_hover}; }
QPushButton:pressed { background-color: {bg_tertiary}; })"));
    // Any other variant, the empty string included, falls through to these secondary rules.
    return fill(QStringLiteral(
        R"(QPushButton { background-color: {btn_secondary_bg}; color: {btn_secondary_fg}; border: 1px solid {border}; border-radius: {radius:medium}; padding: 4px 12px; min-height: {size:button_height}; }
QPushButton:hover { background-color: {btn_secondary_hover}; }
QPushButton:pressed { background-color: {bg_tertiary}; }
QPushButton:checked { background-color: {bg_selected}; color: {fg_selected}; border-color: {bg_selected}; }
QPushButton:disabled { background-color: {bg_secondary}; color: {fg_disabled}; })"));
}

QString get_input_style()
{
    // A rule for the drop-down takes the style's own arrow away, and the spin boxes' arrows are
    // drawn in a colour that vanishes on a dark field: arrows in the theme's colour take their
    // place.
    const QString colour = get_color(QStringLiteral("fg_secondary"));
    // The arrow placeholders are replaced before fill() runs; left in place, fill() would read
    // {arrow_down} as a colour token.
    return fill(QStringLiteral(
        R"(QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox { background-color: {bg_primary}; color: {fg_primary}; border: 1px solid {border}; border-radius: {radius:small}; padding: 2px 6px; min-height: {size:input_height}; }
QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus { border-color: {border_focus}; }
QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QComboBox:disabled { background-color: {bg_secondary}; color: {fg_disabled}; }
QComboBox::drop-down { border: none; width: 20px; }
QComboBox::down-arrow, QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { image: url({arrow_down}); width: 9px; height: 5px; }
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: url({arrow_up}); width: 9px; height: 5px; }
QComboBox QAbstractItemView { background-color: {bg_secondary}; color: {fg_primary}; selection-background-color: {bg_selected}; selection-color: {fg_selected}; border: 1px solid {border}; })")
                    .replace(QStringLiteral("{arrow_down}"), arrow_image(colour, false))
                    .replace(QStringLiteral("{arrow_up}"), arrow_image(colour, true)));
}

QString get_scrollbar_style()
{
    // Zero-sized add-line and sub-line rules remove the arrow buttons, and unstyled page areas
    // leave the bar's scrollbar_bg showing.
    return fill(QStringLiteral(
        R"(QScrollBar:vertical { background: {scrollbar_bg}; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: {scrollbar_handle}; min-height: 20px; border-radius: 6px; margin: 2px; }
QScrollBar::handle:vertical:hover { background: {scrollbar_handle_hover}; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
QScrollBar:horizontal { background: {scrollbar_bg}; height: 12px; margin: 0; }
QScrollBar::handle:horizontal { background: {scrollbar_handle}; min-width: 20px; border-radius: 6px; margin: 2px; }
QScrollBar::handle:horizontal:hover { background: {scrollbar_handle_hover}; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; })"));
}

QString get_menu_style()
{
    return fill(QStringLiteral(
        R"(QMenu { background-color: {bg_secondary}; color: {fg_primary}; border: 1px solid {border}; padding: 4px 0; }
QMenu::item { padding: 6px 24px; }
QMenu::item:selected { background-color: {bg_selected}; color: {fg_selected}; }
QMenu::item:disabled { color: {fg_disabled}; }
QMenu::separator { background: {separator}; height: 1px; margin: 4px 8px; })"));
}

QString get_splitter_style()
{
    // One-pixel handles in the separator colour draw the split as a thin line.
    return fill(QStringLiteral(R"(QSplitter { background-color: {bg_primary}; }
QSplitter::handle { background-color: {separator}; }
QSplitter::handle:horizontal { width: 1px; }
QSplitter::handle:vertical { height: 1px; })"));
}

QString get_messagebox_style()
{
    // Scoped to QMessageBox so it can be set on one box alone without touching other widgets.
    return fill(
        QStringLiteral(R"(QMessageBox { background-color: {bg_primary}; color: {fg_primary}; }
QMessageBox QLabel { color: {fg_primary}; }
QMessageBox QPushButton { background-color: {bg_tertiary}; color: {fg_primary}; border: 1px solid {border}; padding: 6px 16px; border-radius: 4px; min-width: 60px; }
QMessageBox QPushButton:hover { background-color: {bg_hover}; }
QMessageBox QPushButton:pressed { background-color: {bg_selected}; color: {fg_selected}; })"));
}

void apply_messagebox_style(QMessageBox *box)
{
    if (!box)
        return;
    box->setStyleSheet(get_messagebox_style());
    // The texts come with names of files and of what scripts pass: never markup.
    box->setTextFormat(Qt::PlainText);
    // qt_msgbox_label is the object name Qt gives the box's text label; when it is absent the text
    // keeps its default wrapping.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setWordWrap(true);
    // The style's bitmap icon is swapped for the theme-coloured badge at its default 32-pixel
    // size; a box with no icon keeps none.
    if (box->icon() != QMessageBox::NoIcon)
        box->setIconPixmap(message_icon(box->icon()));
}
