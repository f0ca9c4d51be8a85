/*
 * Connects the colour picker module to a check lab window that ensure_lab builds on first use and
 * then reuses through a QPointer. The lab pulls what it needs through its Host callbacks: the
 * image tabs, the generated code with its image placeholders filled from the region registers, a
 * way to show a row's image with its marks, and the device log header. The device's log lines are
 * routed into the lab's device run once, when the lab is created. Separately, the register rows
 * are checked for fragile points whenever the picker refreshes its markers, and a row's fragile
 * button opens a menu offering a steadier neighbouring point.
 */
#include "ui/window/check_lab_coordinator.h"

#include "core/image_ops/image_encoding.h"
#include "core/screen_match/check_snippet.h"
#include "core/screen_match/fragile_points.h"
#include "data/region_register_manager.h"
#include "formats/custom_format.h"
#include "formats/format_manager.h"
#include "network/device_check_run.h"
#include "network/nlog_server.h"
#include "network/syslog_client.h"
#include "ui/modules/check_lab/check_lab_window.h"
#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/color_picker/color_register_row.h"
#include "ui/modules/color_picker/color_section.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/color_picker/image_toolbar.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/skin/styles.h"
#include "ui/window/log_coordinator.h"
#include "ui/window/picker_coordinator.h"
#include "ui/window/script_coordinator.h"

#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

namespace {

QString colour_text(int c)
{
    // The colour is written as "0x" and six hex digits padded with zeros, so 65280 becomes
    // "0x00ff00".
    return QStringLiteral("0x%1").arg(c, 6, 16, QLatin1Char('0'));
}

} // namespace

CheckLabCoordinator::CheckLabCoordinator(QWidget *window, ColorPickerModule *module,
                                         PickerCoordinator *picker, ScriptCoordinator *scripts,
                                         LogCoordinator *logs)
    : QObject(window), m_window(window), m_module(module), m_picker(picker), m_scripts(scripts),
      m_logs(logs)
{
    // Only connections are made here; no lab window exists until one of the open methods calls
    // ensure_lab.
    connect(m_module->toolbar(), &ImageToolBar::check_lab_clicked, this,
            &CheckLabCoordinator::open_from_picker);
    connect(m_picker, &PickerCoordinator::markers_refreshed, this,
            &CheckLabCoordinator::refresh_fragile_rows);
    ColorSection *section = m_module->color_section();
    // Each of the REGISTER_COUNT rows gets its own connection, and the int that fragile_clicked
    // carries becomes the index that offer_steadier_point uses to look the row up again.
    for (int i = 0; i < ColorSection::REGISTER_COUNT; ++i) {
        connect(section->register_row(i), &ColorRegisterRow::fragile_clicked, this,
                &CheckLabCoordinator::offer_steadier_point);
    }
}

CheckLabWindow *CheckLabCoordinator::lab() const
{
    // m_lab is a QPointer, so this reads null again once the lab window is destroyed, and
    // ensure_lab would then build a new one.
    return m_lab.data();
}

CheckLabWindow &CheckLabCoordinator::ensure_lab()
{
    if (m_lab)
        return *m_lab;
    // The callbacks capture this and are called when the lab asks, so the lab sees the tabs and
    // code as they are at that moment rather than a copy taken at creation.
    CheckLabWindow::Host host;
    host.tabs = [this](bool current_only) { return tabs(current_only); };
    host.generated_code = [this] { return generated_code(); };
    host.show_image = [this](const LabRow &row, const CheckMarks &marks) { show_image(row, marks); };
    // Without a script coordinator the lab gets an empty header.
    host.device_log_header = [this] { return m_scripts ? m_scripts->log_header() : QString(); };
    m_lab = new CheckLabWindow(std::move(host), m_window);
    // A tool window of the main window: it stays above it and goes with it.
    m_lab->setWindowFlag(Qt::Tool, true);
    // This runs once per lab window because an existing lab returns early above; connecting again
    // would deliver each log line to the run twice.
    feed_device_log(*m_lab);
    return *m_lab;
}

void CheckLabCoordinator::feed_device_log(CheckLabWindow &lab)
{
    DeviceCheckRun *run = lab.device_run();
    // The second argument of the syslog signals is dropped, so only the message reaches the run;
    // run is the context object, so these connections go when the run is destroyed.
    const auto line = [run](const QString &message, const QString &) { run->on_log_line(message); };
    SyslogClient &stream = get_syslog_client();
    connect(&stream, &SyslogClient::nlog_received, run, line);
    connect(&stream, &SyslogClient::print_received, run, line);
    connect(&stream, &SyslogClient::syslog_received, run, line);
    // The NLog server is optional: without a log coordinator or a server at the time the lab is
    // built, only the syslog client feeds the run.
    if (NLogServer *server = m_logs ? m_logs->nlog_server() : nullptr) {
        connect(server, &NLogServer::log_received, run, &DeviceCheckRun::on_log_line);
        connect(server, &NLogServer::print_received, run, &DeviceCheckRun::on_log_line);
    }
}

void CheckLabCoordinator::open_from_picker()
{
    CheckLabWindow &lab = ensure_lab();
    lab.reload_generated_code();
    // An empty code, when no screen rule was generated, leaves the lab's current check as it was
    // instead of clearing it.
    const QString code = current_rule_code();
    if (!code.isEmpty())
        lab.set_check(code);
    lab.set_source(CheckLabWindow::CURRENT_TAB);
    lab.show();
    lab.raise();
    lab.activateWindow();
}

void CheckLabCoordinator::open_with_code(const QString &code)
{
    CheckLabWindow &lab = ensure_lab();
    lab.reload_generated_code();
    // Unlike open_from_picker, the given code is set even when empty, and the lab's source is left
    // unchanged.
    lab.set_check(code);
    lab.show();
    lab.raise();
    lab.activateWindow();
}

QString CheckLabCoordinator::fill_placeholders(const QString &code) const
{
    ImagePanel *panel = m_module->get_current_image_panel();
    // Code without a "__" placeholder, or with no current image to crop, is returned as it came,
    // placeholders included.
    if (!code.contains(QLatin1String("__")) || !panel || !panel->has_image())
        return code;
    const RegionRegisterManager &regions = m_picker->region_registers();
    // A and S are opposite corners in either order: A (10, 20) and S (4, 30) give a crop from (4,
    // 20) up to (11, 31), 7 by 11 pixels, with both corners inside it.
    const auto [ax, ay] = regions.get_point_a();
    const auto [sx, sy] = regions.get_point_s();
    // The crop includes both corners, as the rectangle drawn on the image does.
    const QString hex =
        image_ops::get_rect_png_hex(panel->image(), std::min(ax, sx), std::min(ay, sy),
                                    std::max(ax, sx) + 1, std::max(ay, sy) + 1);
    const auto [xx, xy] = regions.get_point_x();
    const auto [cx, cy] = regions.get_point_c();
    const QSize size = panel->get_image_size();
    // X and C both at (0, 0) stand for no region, and the whole image is used instead: a 1280 by
    // 720 image gives "0, 0, 1279, 719". Otherwise X and C are written in that order, unsorted.
    const QString region =
        (xx == 0 && xy == 0 && cx == 0 && cy == 0)
            ? QStringLiteral("0, 0, %1, %2").arg(size.width() - 1).arg(size.height() - 1)
            : QStringLiteral("%1, %2, %3, %4").arg(xx).arg(xy).arg(cx).arg(cy);
    return check_snippet::fill_image_placeholders(code, hex, region);
}

QStringList CheckLabCoordinator::generated_code() const
{
    QStringList codes;
    // Only results containing "screen." are offered, and each is filled on its own, so the crop is
    // taken once per result.
    for (const QString &result : m_module->color_section()->results()) {
        if (result.contains(QLatin1String("screen.")))
            codes << fill_placeholders(result);
    }
    return codes;
}

QString CheckLabCoordinator::current_rule_code() const
{
    // The order of preference is the selected table row when it holds a screen rule, then the
    // first generated code with screen.is_colors, then the first generated code, and an empty
    // string when there is none.
    QTableWidget *table = m_module->color_section()->results_table();
    const int row = table->currentRow();
    if (row >= 0 && table->item(row, 0) &&
        table->item(row, 0)->text().contains(QLatin1String("screen.")))
        return fill_placeholders(table->item(row, 0)->text());
    const QStringList codes = generated_code();
    for (const QString &code : codes) {
        if (code.contains(QLatin1String("screen.is_colors")))
            return code;
    }
    return codes.value(0);
}

QList<LabImage> CheckLabCoordinator::tabs(bool current_only) const
{
    QList<LabImage> list;
    ClosableTabWidget *tabs = m_module->images_tab();
    // Tabs that are not image panels or hold no image are skipped; with current_only only the
    // current panel passes, so the list has at most one entry.
    for (int i = 0; i < tabs->count(); ++i) {
        auto *panel = qobject_cast<ImagePanel *>(tabs->widget(i));
        if (!panel || !panel->has_image())
            continue;
        if (current_only && panel != m_module->get_current_image_panel())
            continue;
        list.append(LabImage{tabs->tabText(i), panel->file_path(), panel->image(), panel});
    }
    return list;
}

void CheckLabCoordinator::show_image(const LabRow &row, const CheckMarks &marks)
{
    ClosableTabWidget *tabs = m_module->images_tab();
    // The panel is looked for in this order: the row's own tab, an open tab whose absolute path
    // matches, the file loaded anew, and for an image without a file, a tab opened before for the
    // same QImage cacheKey, else a new tab.
    ImagePanel *panel = qobject_cast<ImagePanel *>(row.tab.data());
    if (!panel && !row.path.isEmpty()) {
        const QString wanted = QFileInfo(row.path).absoluteFilePath();
        for (int i = 0; i < tabs->count() && !panel; ++i) {
            auto *candidate = qobject_cast<ImagePanel *>(tabs->widget(i));
            if (candidate && QFileInfo(candidate->file_path()).absoluteFilePath() == wanted)
                panel = candidate;
        }
        // After a successful load the newly loaded image is taken to be the current panel.
        if (!panel && m_module->load_image_file(row.path))
            panel = m_module->get_current_image_panel();
    }
    if (!panel && !row.image.isNull()) {
        // m_opened holds QPointers, so a tab the user has closed reads null here, and a new tab is
        // added and stored under the same key.
        panel = m_opened.value(row.image.cacheKey());
        if (!panel && m_module->add_image_tab(row.image, row.name)) {
            panel = m_module->get_current_image_panel();
            m_opened.insert(row.image.cacheKey(), panel);
        }
    }
    // When no panel could be found or opened, nothing is switched or marked.
    if (!panel)
        return;
    // The tab is switched before the picker page is asked for and the marks are drawn; the view
    // centres on the first marked point, else on the found rectangle's centre, and stays put when
    // there is neither.
    tabs->setCurrentIndex(tabs->indexOf(panel));
    Q_EMIT m_picker->picker_page_requested();
    CheckMarksOverlay::show_on(panel, marks);
    if (!marks.points.isEmpty())
        panel->center_on(marks.points.first().at.x(), marks.points.first().at.y());
    else if (marks.found)
        panel->center_on(marks.found->center().x(), marks.found->center().y());
}

double CheckLabCoordinator::current_similarity() const
{
    // 90 is used when no format is current or its "similarity" setting does not convert to a
    // number.
    const FormatManager::FormatPtr format = get_format_manager().current();
    bool ok = false;
    const double similarity =
        format ? format->get_config(QStringLiteral("similarity"), 90).toDouble(&ok) : 90;
    return ok ? similarity : 90;
}

void CheckLabCoordinator::refresh_fragile_rows()
{
    ImagePanel *panel = m_module->get_current_image_panel();
    // With no current image the grid is null and every row's flag is cleared, so no flag stays
    // from an earlier image.
    const screen_match::PixelGrid grid(panel && panel->has_image() ? panel->image() : QImage());
    const double similarity = current_similarity();
    ColorSection *section = m_module->color_section();
    for (int i = 0; i < ColorSection::REGISTER_COUNT; ++i) {
        ColorRegisterRow *row = section->register_row(i);
        if (!row->has_color() || grid.is_null()) {
            row->set_fragile(false);
            continue;
        }
        // No result from check_fragile is treated the same as a result that is not fragile.
        const screen_match::ColorPoint point{row->x(), row->y(), row->rgb(), std::nullopt};
        const std::optional<screen_match::FragileCheck> check =
            screen_match::check_fragile(grid, point, similarity);
        if (!check || !check->fragile) {
            row->set_fragile(false);
            continue;
        }
        // The tooltip gives the weakest neighbour similarity against the threshold, then either
        // the steadier point with its colour or a note that there is none.
        QString tip = QStringLiteral("边缘点: 相邻像素与该点颜色的最低相似度为 %1（低于 %2），"
                                     "画面错开一个像素就可能不再匹配。")
                          .arg(check->weakest)
                          .arg(similarity);
        if (check->steadier) {
            tip += QStringLiteral("\n附近更稳的点: (%1, %2) %3，点击可改用")
                       .arg(check->steadier->x)
                       .arg(check->steadier->y)
                       .arg(colour_text(check->steadier->color));
        } else {
            tip += QStringLiteral("\n附近没有更稳的点");
        }
        row->set_fragile(true, tip);
    }
}

void CheckLabCoordinator::offer_steadier_point(int index)
{
    ImagePanel *panel = m_module->get_current_image_panel();
    ColorRegisterRow *row = m_module->color_section()->register_row(index);
    if (!panel || !panel->has_image() || !row || !row->has_color())
        return;
    // The check is run again at click time with the current similarity, so the menu follows the
    // image as it is now, not as it was when the flag was set.
    const screen_match::PixelGrid grid(panel->image());
    const std::optional<screen_match::FragileCheck> check = screen_match::check_fragile(
        grid, {row->x(), row->y(), row->rgb(), std::nullopt}, current_similarity());
    QMenu menu(row);
    menu.setStyleSheet(get_menu_style());
    if (check && check->steadier) {
        const screen_match::ColorPoint p = *check->steadier;
        QAction *use = menu.addAction(QStringLiteral("改用附近更稳的点 (%1, %2) %3")
                                          .arg(p.x)
                                          .arg(p.y)
                                          .arg(colour_text(p.color)));
        // index and p are copied into the lambda; the action fires during menu.exec below, while
        // the local menu still exists.
        connect(use, &QAction::triggered, this, [this, index, p] {
            m_module->color_section()->set_register_color(index, p.x, p.y, p.color);
        });
    } else {
        menu.addAction(QStringLiteral("附近没有更稳的点"))->setEnabled(false);
    }
    // exec blocks until the menu closes; it opens at the fragile button's bottom-left corner.
    menu.exec(row->fragile_button()->mapToGlobal(QPoint(0, row->fragile_button()->height())));
}
