/*
 * Connects the color picker module and its color section to the color register store and the
 * region corners. Picks, edits and clears change m_colors or m_regions; a refresh then writes the
 * stores back into the section's rows and the current image panel's markers and rectangles.
 * m_refreshing is raised while a refresh writes rows, and the section's change handlers return
 * early while it is up, so rows echoing their new values do not feed back into the stores.
 * Generated scripts come from the format manager's current format.
 */
#include "ui/window/picker_coordinator.h"

#include "core/config.h"
#include "data/pos_list.h"
#include "data/region_register_manager.h"
#include "formats/custom_format.h"
#include "formats/format_manager.h"
#include "ui/modules/color_picker/asxc_panel.h"
#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/color_picker/color_register_row.h"
#include "ui/modules/color_picker/color_section.h"
#include "ui/modules/color_picker/color_text.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/color_picker/image_toolbar.h"
#include "ui/modules/dialogs/format_config_dialog.h"
#include "ui/modules/dialogs/message_dialogs.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/statusbar/main_status_bar.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QSignalBlocker>

#include <exception>

namespace {
constexpr int STATUS_TIMEOUT_MS = 3000;

// A corner with a negative coordinate counts as unset and yields no point; a set corner becomes a
// point with color 0, since only its position is used.
std::optional<PosColor> corner_point(QPoint p)
{
    if (p.x() < 0 || p.y() < 0)
        return std::nullopt;
    return PosColor::from_xy_rgb(p.x(), p.y(), 0);
}
} // namespace

// m_regions is parented to this coordinator, so it is deleted along with it.
PickerCoordinator::PickerCoordinator(QWidget *window, ColorPickerModule *module,
                                     MainStatusBar *status_bar)
    : QObject(window), m_window(window), m_module(module), m_section(module->color_section()),
      m_status_bar(status_bar), m_regions(new RegionRegisterManager(this))
{
    connect_module();
    connect_section();
}

PickerCoordinator::~PickerCoordinator() = default;

ImagePanel *PickerCoordinator::get_current_image_panel() const
{
    return m_module->get_current_image_panel();
}

void PickerCoordinator::connect_module()
{
    connect(m_module, &ColorPickerModule::mouse_clicked, this,
            &PickerCoordinator::on_mouse_clicked);
    connect(m_module, &ColorPickerModule::mouse_double_clicked, this,
            &PickerCoordinator::on_mouse_double_clicked);
    const auto show_marks = [this] {
        refresh_markers();
        refresh_region_rects();
    };
    // Markers and region rectangles are drawn on one image panel, so they are drawn again on
    // whichever tab becomes current.
    connect(m_module->images_tab(), &ClosableTabWidget::currentChanged, this, show_marks);
    // A new tab is made current by call, which announces no tab switch.
    connect(m_module, &ColorPickerModule::image_loaded, this, show_marks);
    connect(m_module, &ColorPickerModule::rect_as_changed, this,
            [this](int sx, int sy, int ex, int ey) {
                // Drag corners are ordered, so A is the top-left and S the bottom-right whatever
                // the drag direction: a drag from (50,80) to (10,20) sets A to (10,20) and S to
                // (50,80).
                setRegA(std::min(sx, ex), std::min(sy, ey));
                setRegS(std::max(sx, ex), std::max(sy, ey));
            });
    connect(m_module, &ColorPickerModule::rect_xc_changed, this,
            [this](int sx, int sy, int ex, int ey) {
                setRegX(std::min(sx, ex), std::min(sy, ey));
                setRegC(std::max(sx, ex), std::max(sy, ey));
            });
    // Clearing a rectangle sets both of its corners to (0,0).
    connect(m_module, &ColorPickerModule::rect_as_cleared, this, [this] {
        setRegA(0, 0);
        setRegS(0, 0);
    });
    connect(m_module, &ColorPickerModule::rect_xc_cleared, this, [this] {
        setRegX(0, 0);
        setRegC(0, 0);
    });

    ImageToolBar *toolbar = m_module->toolbar();
    connect(toolbar, &ImageToolBar::open_clicked, this, &PickerCoordinator::open_image_dialog);
    connect(toolbar, &ImageToolBar::save_clicked, this, &PickerCoordinator::save_image_dialog);
    // Runs after the module's own reset of the current tab.
    connect(toolbar, &ImageToolBar::zoom_reset_clicked, this, [this] {
        m_module->zoom_100();
        log(LogLevel::Info, QStringLiteral("已重置缩放"));
    });
}

void PickerCoordinator::connect_section()
{
    connect(m_section, &ColorSection::register_text_changed, this,
            &PickerCoordinator::on_register_text_changed);
    connect(m_section, &ColorSection::register_mark_toggled, this, [this](int index, bool on) {
        if (m_refreshing)
            return;
        m_colors.set_mark_visible(index, on);
        refresh_markers();
    });
    connect(m_section, &ColorSection::format_changed, this, [this](const QString &name) {
        get_format_manager().set_current(name);
        Q_EMIT format_changed(name);
    });
    connect(m_section, &ColorSection::config_clicked, this, &PickerCoordinator::on_config_clicked);
    connect(m_section, &ColorSection::clear_all_clicked, this,
            &PickerCoordinator::on_clear_all_clicked);
    connect(m_section, &ColorSection::generate_code_clicked, this, &PickerCoordinator::makeScripts);
    connect(m_section, &ColorSection::mark_clicked, this, &PickerCoordinator::on_mark_clicked);
    const auto clear_one = [this](int index) {
        m_colors.clear_register(index);
        refresh_registers();
    };
    connect(m_section, &ColorSection::register_clear_clicked, this, clear_one);
    connect(m_section, &ColorSection::extra_delete_clicked, this, clear_one);
    connect(m_section, &ColorSection::asxc_button_clicked, this,
            &PickerCoordinator::on_asxc_button_clicked);
    connect(m_section, &ColorSection::asxc_value_changed, this,
            &PickerCoordinator::on_asxc_value_changed);
    connect(m_section, &ColorSection::status_message, this,
            [this](const QString &text) { show_status_message(text, STATUS_TIMEOUT_MS); });
}

void PickerCoordinator::load_formats()
{
    // The chooser lists what the manager really has, so every registered format can be chosen.
    FormatManager &manager = get_format_manager();
    // Signals are blocked while the list is filled, so selecting the current entry does not reach
    // format_changed, which would set the manager's format again and re-emit.
    const QSignalBlocker block(m_section);
    m_section->set_formats(manager.get_names());
    if (const auto current = manager.current())
        m_section->set_current_format(current->name());
}

void PickerCoordinator::on_mouse_clicked(int, int, int, Qt::MouseButton button)
{
    // A left click picks into the next register; a right click undoes the last pick; any other
    // button does nothing.
    if (button == Qt::LeftButton) {
        pickToNextColorRegister();
    } else if (button == Qt::RightButton) {
        m_colors.clear_last_pick();
        refresh_registers();
    }
}

void PickerCoordinator::on_mouse_double_clicked()
{
    // A double click picks and then generates scripts from all registers, including the point just
    // picked.
    pickToNextColorRegister();
    makeScripts();
}

void PickerCoordinator::on_register_text_changed(int store_index, const QString &text)
{
    // Rows written by a refresh echo their text back; only the user's edits count.
    if (m_refreshing)
        return;
    // Text that does not parse as a point leaves the register store unchanged.
    const auto parsed = color_text::parse_point(text);
    if (!parsed)
        return;
    m_colors.pick_to_register(store_index, parsed->x, parsed->y, parsed->rgb);
    refresh_registers();
}

void PickerCoordinator::on_config_clicked()
{
    // With no current format there is nothing to configure, so a warning is shown instead of the
    // dialog.
    const auto format = get_format_manager().current();
    if (!format) {
        show_warning(m_window, QStringLiteral("提示"), QStringLiteral("请先选择一个格式"));
        return;
    }
    FormatConfigDialog dialog(format, m_window);
    dialog.exec();
}

void PickerCoordinator::on_clear_all_clicked()
{
    m_colors.clear_all();
    refresh_registers();
    // The generated results table is emptied along with the registers.
    m_section->clear_results_table();
    log(LogLevel::Info, QStringLiteral("已清空所有颜色寄存器"));
}

void PickerCoordinator::on_mark_clicked()
{
    // The store decides the new master state; the button is set to match with its signals blocked,
    // so this handler is not entered again.
    const bool on = m_colors.toggle_mark_master();
    QPushButton *button = m_section->mark_button();
    {
        const QSignalBlocker block(button);
        button->setChecked(on);
    }
    refresh_markers();
}

void PickerCoordinator::on_asxc_button_clicked(const QString &name)
{
    // A name other than A, S, X or C copies (0,0).
    QPoint p(0, 0);
    if (name == QLatin1String("A"))
        p = getRegA();
    else if (name == QLatin1String("S"))
        p = getRegS();
    else if (name == QLatin1String("X"))
        p = getRegX();
    else if (name == QLatin1String("C"))
        p = getRegC();
    const QString text = color_text::xy(p.x(), p.y());
    writePasteboard(text);
    show_status_message(QStringLiteral("%1 坐标已复制: %2").arg(name, text), STATUS_TIMEOUT_MS);
}

void PickerCoordinator::on_asxc_value_changed(const QString &name, int x, int y)
{
    if (m_refreshing)
        return;
    // An unknown name changes nothing and skips the redraw.
    if (name == QLatin1String("A"))
        m_regions->set_point_a(x, y);
    else if (name == QLatin1String("S"))
        m_regions->set_point_s(x, y);
    else if (name == QLatin1String("X"))
        m_regions->set_point_x(x, y);
    else if (name == QLatin1String("C"))
        m_regions->set_point_c(x, y);
    else
        return;
    refresh_region_rects();
}

void PickerCoordinator::refresh_registers()
{
    m_refreshing = true;
    // Only rows present on both sides are written: the loop stops at the smaller of the section's
    // REGISTER_COUNT and the store's count.
    for (int i = 0; i < ColorSection::REGISTER_COUNT && i < m_colors.get_count(); ++i) {
        const PosColorPtr point = m_colors.get_register(i);
        // An undefined register empties its row instead of showing a point.
        if (point->isUndef())
            m_section->clear_register(i);
        else
            m_section->set_register_pos_color(i, point);
        m_section->set_register_mark(i, m_colors.is_mark_visible(i));
    }
    m_section->set_extra_registers(m_colors.get_extra_list());
    // The flag drops before refresh_markers, which writes no section rows.
    m_refreshing = false;
    refresh_markers();
}

void PickerCoordinator::refresh_markers()
{
    ImagePanel *panel = get_current_image_panel();
    if (panel) {
        QList<PosColor> markers;
        for (const PosColorPtr &p : m_colors.get_visible_list())
            markers << *p;
        panel->set_markers(markers);
    }
    // Announced even when no image panel is open.
    Q_EMIT markers_refreshed();
}

void PickerCoordinator::refresh_regions()
{
    // Raised so the four set_value calls, if they echo back through asxc_value_changed, are not
    // written into m_regions again.
    m_refreshing = true;
    ASXCPanel *asxc = m_section->asxc_panel();
    const QPoint a = getRegA(), s = getRegS(), x = getRegX(), c = getRegC();
    asxc->set_value(QStringLiteral("A"), a.x(), a.y());
    asxc->set_value(QStringLiteral("S"), s.x(), s.y());
    asxc->set_value(QStringLiteral("X"), x.x(), x.y());
    asxc->set_value(QStringLiteral("C"), c.x(), c.y());
    m_refreshing = false;
    refresh_region_rects();
}

void PickerCoordinator::refresh_region_rects()
{
    ImagePanel *panel = get_current_image_panel();
    if (!panel)
        return;
    const auto a = corner_point(getRegA()), s = corner_point(getRegS());
    const auto x = corner_point(getRegX()), c = corner_point(getRegC());
    // The third argument is true only when both corners are set: with A at (-1,-1) the A–S
    // rectangle is not shown, whatever S holds.
    panel->set_as_rect(a, s, a && s);
    panel->set_xc_rect(x, c, x && c);
}

void PickerCoordinator::makeScripts()
{
    try {
        const PosList list = getPosList();
        // With no points the user is told to pick first, and with no format an error is shown;
        // both return before anything is generated.
        if (list.size() == 0) {
            show_warning(m_window, QStringLiteral("提示"),
                         QStringLiteral("没有颜色点，请先拾取颜色。"));
            return;
        }
        const auto format = get_format_manager().current();
        if (!format) {
            show_warning(m_window, QStringLiteral("错误"), QStringLiteral("没有可用的格式。"));
            return;
        }
        QStringList texts;
        for (const ScriptResult &result : format->generate_scripts(list))
            texts << result.code;
        // A format that yields no results leaves the table and the clipboard untouched, without a
        // message.
        if (texts.isEmpty())
            return;
        m_section->set_results_table(texts);
        // Every result fills the table and only the first goes to the clipboard: three results
        // show three rows, copy the first and report 3.
        writePasteboard(texts.first());
        show_status_message(
            QStringLiteral("已生成 %1 个结果，第一个已复制到剪贴板").arg(texts.size()),
            STATUS_TIMEOUT_MS);
    } catch (const std::exception &e) {
        // Any std::exception from collecting points or generating scripts ends here and is shown
        // as an error box.
        show_error(m_window, QStringLiteral("错误"),
                   QStringLiteral("生成脚本失败: ") + QString::fromUtf8(e.what()));
    }
}

void PickerCoordinator::open_image_dialog()
{
    const QString path = QFileDialog::getOpenFileName(
        m_window, QStringLiteral("打开图像"), QString(),
        QStringLiteral("图像文件 (*.png *.jpg *.jpeg *.bmp);;所有文件 (*)"));
    // A cancelled dialog or a failed load returns without a log line or a page switch.
    if (path.isEmpty() || !m_module->load_image(path))
        return;
    log(LogLevel::Info, QStringLiteral("已打开图像: %1").arg(path));
    // Only a successful load asks for the picker page to be shown.
    Q_EMIT picker_page_requested();
}

void PickerCoordinator::save_image_dialog()
{
    const QString path =
        QFileDialog::getSaveFileName(m_window, QStringLiteral("保存图片"), QString(),
                                     QStringLiteral("PNG (*.png);;JPEG (*.jpg);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    // The save's result decides between an info log line and an error log line.
    if (m_module->save_image(path))
        log(LogLevel::Info, QStringLiteral("图片已保存: %1").arg(path));
    else
        log(LogLevel::Error, QStringLiteral("保存图片失败"));
}
