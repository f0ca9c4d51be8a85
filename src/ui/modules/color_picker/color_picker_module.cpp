/*
 * Builds the picker page as a horizontal splitter. The left column holds the toolbar, the closable
 * image tabs and the status bar; the right column scrolls and holds the magnifier and the colour
 * section. Every image source (path, bytes, QVariant, QImage, clipboard) ends in an ImagePanel
 * that open_tab wires up, scales, adds as the current tab and shows. show_current_panel refreshes
 * the side widgets whenever the tab changes, a current image is replaced, or the last tab closes,
 * and pointer moves update the same widgets one position at a time. A closing page is held in
 * m_closing_page from tabWillClose until tabDidClose deletes it.
 */
#include "ui/modules/color_picker/color_picker_module.h"

#include "core/config.h"
#include "core/platform/platform.h"
#include "ui/modules/color_picker/color_section.h"
#include "core/image_ops/image_input_check.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/color_picker/image_status_bar.h"
#include "ui/modules/color_picker/image_toolbar.h"
#include "ui/modules/color_picker/zoom_section.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/skin/skin_manager.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The fallback scale, used when the configuration holds no default_scale or holds one that is zero
// or negative.
constexpr double DEFAULT_SCALE = 0.25;
const QString CLIPBOARD_TAB_NAME = QStringLiteral("Clipboard");

} // namespace

ColorPickerModule::ColorPickerModule(QWidget *parent) : ThemedWidget(parent)
{
    setObjectName(QStringLiteral("ColorPickerModule"));
    // A plain QWidget subclass paints a style-sheet background only with this attribute; without
    // it apply_style's background would not show.
    setAttribute(Qt::WA_StyledBackground);
    image_input_check::install_allocation_limit();
    // The module's sheet goes on before its children exist: set afterwards it would repolish
    // every child a stacked page has already polished.
    apply_style();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With collapsing off, neither column can be dragged down to zero width.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    auto *left = new QWidget(m_splitter);
    left->setMinimumWidth(300);
    auto *left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->setSpacing(0);
    m_toolbar = new ImageToolBar(left);
    m_tabs = new ClosableTabWidget(left);
    // A click on the empty tab area puts the keys on the picker page, so its clipboard keys
    // work before any image is open.
    m_tabs->setFocusPolicy(Qt::ClickFocus);
    m_statusbar = new ImageStatusBar(left);
    left_layout->addWidget(m_toolbar);
    left_layout->addWidget(m_tabs, 1);
    left_layout->addWidget(m_statusbar);

    // On short screens the column scrolls instead of squeezing its rows into one another.
    auto *right_scroll = new QScrollArea(m_splitter);
    right_scroll->setWidgetResizable(true);
    right_scroll->setFrameShape(QFrame::NoFrame);
    right_scroll->setMinimumWidth(280);
    right_scroll->setMaximumWidth(500);
    auto *right = new QWidget(right_scroll);
    auto *right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->setSpacing(0);
    // The column moves into the scroll area while still empty: moving it later would restyle
    // every widget of both sections once more on the way.
    right_scroll->setWidget(right);
    right_scroll->viewport()->setAutoFillBackground(false);
    right->setAutoFillBackground(false);
    m_zoom = new ZoomSection(right);
    m_color = new ColorSection(right);
    right_layout->addWidget(m_zoom);
    right_layout->addWidget(m_color, 1);
    right_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wide enough for the column's own rows plus a vertical scroll bar, within 280..500.
    const int content = right->minimumSizeHint().width() +
                        right_scroll->verticalScrollBar()->sizeHint().width();
    // For example, a 250-pixel column plus a 15-pixel scroll bar gives 265, which is raised to
    // 280; 530 would be cut to 500.
    right_scroll->setMinimumWidth(std::clamp(content, 280, 500));

    m_splitter->addWidget(left);
    m_splitter->addWidget(right_scroll);
    // Extra window width all goes to the image column, and the right column keeps its width.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // The left size is only a starting share; the stretch factors take over on the next resize.
    m_splitter->setSizes({500, right_scroll->minimumWidth()});

    // Each toolbar zoom button acts only on the current tab's panel and does nothing when no tab
    // is open.
    connect(m_toolbar, &ImageToolBar::zoom_in_clicked, this, [this]() {
        if (ImagePanel *p = get_current_image_panel())
            p->zoom_in();
    });
    connect(m_toolbar, &ImageToolBar::zoom_out_clicked, this, [this]() {
        if (ImagePanel *p = get_current_image_panel())
            p->zoom_out();
    });
    connect(m_toolbar, &ImageToolBar::zoom_reset_clicked, this, [this]() {
        if (ImagePanel *p = get_current_image_panel())
            p->zoom_reset();
    });
    connect(m_toolbar, &ImageToolBar::rotate_left_clicked, this, &ColorPickerModule::rotate_left);
    connect(m_toolbar, &ImageToolBar::rotate_right_clicked, this, &ColorPickerModule::rotate_right);

    connect(m_tabs, &ClosableTabWidget::tabCloseRequested, m_tabs,
            [this](int index) { m_tabs->closeTab(index); });
    // Whoever closes a tab (a click, the keymap, a script), its panel and image go with it.
    connect(m_tabs, &ClosableTabWidget::tabWillClose, this,
            [this](int index) { m_closing_page = m_tabs->widget(index); });
    // The QPointer turns null if the page was already destroyed, so deleteLater only reaches a
    // live page. Deferring the delete keeps the panel alive until control returns to the event
    // loop, and clearing the pointer keeps a later close from reusing this page.
    connect(m_tabs, &ClosableTabWidget::tabDidClose, this, [this](int) {
        if (m_closing_page)
            m_closing_page->deleteLater();
        m_closing_page.clear();
        // A removal that leaves tabs announces the new current one; the last one leaves nothing
        // to show.
        if (m_tabs->count() == 0)
            show_current_panel();
    });
    connect(m_tabs, &ClosableTabWidget::revealInFinderRequested, this,
            &ColorPickerModule::on_reveal);
    connect(m_tabs, &ClosableTabWidget::currentChanged, this,
            &ColorPickerModule::on_current_changed);
}

// The format gives 17 digits: year, month, day, hour, minute and second, then three digits of
// milliseconds.
QString ColorPickerModule::timestamp_name()
{
    return QStringLiteral("IMG_") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
           QStringLiteral(".png");
}

// The panel starts without a parent. A failed load deletes it here; on success addTab makes the
// tab widget its owner. The tab shows only the file name, without its directory.
bool ColorPickerModule::load_image_file(const QString &path)
{
    // The panel checks the header before it decodes, as it does for files dropped on it.
    auto *panel = new ImagePanel;
    if (!panel->load_image(path)) {
        delete panel;
        return false;
    }
    return open_tab(panel, QFileInfo(path).fileName(), Source::File);
}

bool ColorPickerModule::load_image_data(const QByteArray &bytes)
{
    return add_image_tab(bytes, timestamp_name());
}

bool ColorPickerModule::add_image_tab(const QVariant &data, const QString &name)
{
    // Dispatch is by the variant's stored type, so a QString or any other kind returns false
    // without creating a panel.
    if (data.typeId() == QMetaType::QByteArray)
        return add_image_tab(data.toByteArray(), name);
    if (data.typeId() == QMetaType::QImage)
        return add_image_tab(data.value<QImage>(), name);
    return false;
}

bool ColorPickerModule::add_image_tab(const QByteArray &bytes, const QString &name)
{
    auto *panel = new ImagePanel;
    if (!panel->load_image_data(bytes)) {
        delete panel;
        return false;
    }
    return open_tab(panel, name, Source::Bytes);
}

bool ColorPickerModule::add_image_tab(const QImage &image, const QString &name)
{
    // A decoded image is refused before any panel exists if it is null, wider or taller than
    // MAX_SIDE, or larger in area than MAX_PIXELS. The area is computed in 64 bits so that two
    // large sides cannot overflow int.
    if (image.isNull() || image.width() > image_input_check::MAX_SIDE ||
        image.height() > image_input_check::MAX_SIDE ||
        qint64(image.width()) * image.height() > image_input_check::MAX_PIXELS)
        return false;
    auto *panel = new ImagePanel;
    panel->set_image(image);
    return open_tab(panel, name, Source::Image);
}

bool ColorPickerModule::open_clipboard_image()
{
    // The clipboard may offer no MIME data at all, so null is checked before hasImage.
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage())
        return false;
    // If the image data does not convert, the cast gives a null QImage, which add_image_tab
    // refuses.
    return add_image_tab(qvariant_cast<QImage>(mime->imageData()), CLIPBOARD_TAB_NAME);
}

bool ColorPickerModule::open_tab(ImagePanel *panel, const QString &name, Source source)
{
    connect_panel(panel);
    const double stored = config().get_float(QStringLiteral("General"),
                                             QStringLiteral("default_scale"), DEFAULT_SCALE);
    // A stored scale of 0 or below falls back to 0.25 rather than producing an unusable panel.
    panel->set_scale(stored > 0.0 ? stored : DEFAULT_SCALE);

    const int index = m_tabs->addTab(panel, name);
    // Making a tab current by call is silent, so the new tab is shown here.
    m_tabs->setCurrentIndex(index);
    show_current_panel();
    // image_loaded fires for every source, but only a file sets the size text in the status bar,
    // for example "1920 x 1080".
    Q_EMIT image_loaded(panel->image());
    if (source == Source::File) {
        const QSize size = panel->get_image_size();
        m_statusbar->set_status(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
    }
    return true;
}

// Pointer moves go through on_panel_mouse_moved, which filters them. The number keys fill a colour
// register, and the other panel signals are passed straight on as this module's own.
void ColorPickerModule::connect_panel(ImagePanel *panel)
{
    connect(panel, &ImagePanel::mouse_moved, this, &ColorPickerModule::on_panel_mouse_moved);
    connect(panel, &ImagePanel::number_key_pressed, this, [this](int index, int x, int y, int c) {
        m_color->set_register_color(index, x, y, c);
    });
    connect(panel, &ImagePanel::scale_changed, this, [this](double scale) {
        m_statusbar->update_scale(scale);
        Q_EMIT scale_changed(scale);
    });
    connect(panel, &ImagePanel::mouse_clicked, this, &ColorPickerModule::mouse_clicked);
    connect(panel, &ImagePanel::mouse_double_clicked, this,
            &ColorPickerModule::mouse_double_clicked);
    connect(panel, &ImagePanel::rect_as_changed, this, &ColorPickerModule::rect_as_changed);
    connect(panel, &ImagePanel::rect_xc_changed, this, &ColorPickerModule::rect_xc_changed);
    connect(panel, &ImagePanel::rect_as_cleared, this, &ColorPickerModule::rect_as_cleared);
    connect(panel, &ImagePanel::rect_xc_cleared, this, &ColorPickerModule::rect_xc_cleared);
    // The panel pointer is captured so the handler knows which tab's image changed.
    connect(panel, &ImagePanel::image_replaced, this,
            [this, panel] { on_panel_image_replaced(panel); });
}

void ColorPickerModule::on_panel_image_replaced(ImagePanel *panel)
{
    // A panel no longer in the tabs (index -1) is ignored.
    const int index = m_tabs->indexOf(panel);
    if (index < 0)
        return;
    const QString path = panel->file_path();
    // An empty path means the image did not come from a file, so the tab takes the clipboard name.
    m_tabs->setTabText(index, path.isEmpty() ? CLIPBOARD_TAB_NAME : QFileInfo(path).fileName());
    // Only the current tab drives the side widgets, so a background tab just gets its new title.
    if (panel != get_current_image_panel())
        return;
    show_current_panel();
    const QSize size = panel->get_image_size();
    m_statusbar->set_status(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
}

void ColorPickerModule::show_current_panel()
{
    const ImagePanel *panel = get_current_image_panel();
    // With no tab, or a panel without an image, the magnifier, status bar and cursor line are all
    // reset to empty or zero.
    if (!panel || !panel->has_image()) {
        m_zoom->set_image(QImage());
        m_zoom->set_center(0, 0);
        m_statusbar->reset();
        m_color->update_cursor_info(0, 0, 0);
        return;
    }
    const QPoint cursor = panel->get_cursor_pos();
    // The colour is read at the panel's remembered cursor, so switching tabs brings back that
    // tab's magnifier spot and values.
    const int color = panel->get_color_at(cursor.x(), cursor.y());
    const QSize size = panel->get_image_size();
    m_statusbar->update_scale(panel->get_scale());
    m_statusbar->update_info(cursor.x(), cursor.y(), color, size.width(), size.height());
    m_zoom->set_image(panel->image());
    m_zoom->set_center(cursor.x(), cursor.y());
    m_color->update_cursor_info(cursor.x(), cursor.y(), color);
}

void ColorPickerModule::on_panel_mouse_moved(int x, int y, int color)
{
    ImagePanel *panel = get_current_image_panel();
    if (!panel || !panel->has_image())
        return;
    const QSize size = panel->get_image_size();
    // Positions outside the image are dropped; in an 800 x 600 image, x = 800 or y = 600 already
    // counts as outside.
    if (x < 0 || y < 0 || x >= size.width() || y >= size.height())
        return;
    m_statusbar->update_info(x, y, color, size.width(), size.height());
    m_zoom->update_position(x, y, color);
    m_color->update_cursor_info(x, y, color);
    Q_EMIT mouse_moved(x, y, color);
}

void ColorPickerModule::on_current_changed(int)
{
    show_current_panel();
}

void ColorPickerModule::on_reveal(int index)
{
    // Pages that are not image panels cast to null, and images that did not come from a file have
    // an empty path; neither case does anything.
    auto *panel = qobject_cast<ImagePanel *>(m_tabs->widget(index));
    if (panel && !panel->file_path().isEmpty())
        platform::reveal_in_file_manager(panel->file_path());
}

ImagePanel *ColorPickerModule::get_current_image_panel() const
{
    return qobject_cast<ImagePanel *>(m_tabs->currentWidget());
}

void ColorPickerModule::set_zoom(double factor)
{
    if (ImagePanel *p = get_current_image_panel())
        p->zoom_by(factor);
}

void ColorPickerModule::zoom_fit()
{
    if (ImagePanel *p = get_current_image_panel())
        p->zoom_fit();
}

void ColorPickerModule::zoom_100()
{
    if (ImagePanel *p = get_current_image_panel())
        p->zoom_100();
}

// The result says only whether a current panel existed, not whether the rotation changed anything.
bool ColorPickerModule::rotate_left()
{
    ImagePanel *p = get_current_image_panel();
    if (p)
        p->rotate_left();
    return p != nullptr;
}

bool ColorPickerModule::rotate_right()
{
    ImagePanel *p = get_current_image_panel();
    if (p)
        p->rotate_right();
    return p != nullptr;
}

bool ColorPickerModule::save_image(const QString &path) const
{
    const ImagePanel *p = get_current_image_panel();
    // The checks short-circuit, so saving is attempted only when a current panel holds an image.
    return p && p->has_image() && p->save_image(path);
}

bool ColorPickerModule::close_current_image_tab()
{
    return m_tabs->closeCurrentTab();
}

void ColorPickerModule::on_theme_changed()
{
    apply_style();
}

void ColorPickerModule::apply_style()
{
    // The object-name selector confines the background to the module itself; child widgets do not
    // match it.
    setStyleSheet(QStringLiteral("#ColorPickerModule { background-color: %1; }")
                      .arg(get_color(QStringLiteral("bg_primary"))));
}
