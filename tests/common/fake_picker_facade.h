/*
 * Stands in for the picker's user interface in tests, with real colour and region register stores,
 * one optional image with a cursor, and lists and counters that record every call. The image field
 * drives most behaviour. While it is null, cursor, scale and offset queries return fixed defaults
 * and moves are ignored. open_image, load_image_data and reload_pasteboard replace it, and
 * closeCurrentImageTab clears it. Questions to the user are logged in boxes and answered from
 * confirm_answer and input_answer, which a test sets before the call. open_test_image fills a
 * predictable gradient whose colours colour_at gives back, so a test can check a picked colour
 * without reading the image.
 */
#pragma once

#include "core/picker_facade.h"
#include "data/color_register_manager.h"
#include "data/pos_color.h"
#include "data/pos_list.h"
#include "data/region_register_manager.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QStringList>

#include <optional>

// A picker without widgets: real register stores, one optional image with a cursor, and a
// record of everything the facade was asked to show.
class FakePickerFacade : public PickerFacade
{
public:
    // One recorded dialog. show_confirm and show_input store theirs with kind Question, and the
    // input prompt's text is followed by "|" and its default.
    struct Box
    {
        MessageKind kind;
        QString title;
        QString text;
    };

    // Real stores, so commands under test read and change registers as they would in the
    // application; setExtraPosColorsRegisterText bounds its index by these registers' extra
    // registers.
    ColorRegisterManager registers;
    RegionRegisterManager regions;
    QImage image;  // null: no image tab open
    QPoint cursor; // image pixels
    double scale = 1.0;
    QString clipboard;
    QImage clipboard_image;

    // Each list below grows by one entry per call, in call order, and only the test clears it;
    // results is the exception, replaced by show_results and emptied by clear_results.
    QList<Box> boxes;
    QList<std::pair<LogLevel, QString>> logs;
    QStringList status;
    QStringList results;
    QStringList opened;
    QList<QPoint> centred;
    QList<std::pair<QString, QImage>> image_boxes;
    QList<std::pair<int, std::optional<int>>> labels;
    QList<std::pair<int, bool>> mark_buttons;
    QStringList extra_texts;
    // Returned by show_confirm and show_input; set them before the call under test.
    bool confirm_answer = false;
    std::optional<QString> input_answer;
    // refresh_registers also calls refresh_markers, so one register refresh raises both
    // refresh_count and marker_count.
    int refresh_count = 0;
    int marker_count = 0;
    int region_count = 0;
    int make_count = 0;
    int rotations = 0; // +1 right, -1 left
    int closed_image_tabs = 0;
    int closed_editor_tabs = 0;

    // Each pixel is (x mod 256, y mod 256, (x + y) mod 256); pixel (300, 2) is red 44, green 2,
    // blue 46.
    void open_test_image(int w, int h)
    {
        image = QImage(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
    }
    // Packs the same gradient as 0xRRGGBB without an image: (300, 2) gives 0x2C022E, which equals
    // getCurrentPos's colour there because that masks off alpha.
    static int colour_at(int x, int y)
    {
        return ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | ((x + y) & 0xFF);
    }

    ColorRegisterManager &color_registers() override { return registers; }
    RegionRegisterManager &region_registers() override { return regions; }
    bool has_image_panel() const override { return !image.isNull(); }
    QImage current_image() const override { return image; }
    // Without an image the cursor field is ignored and (0, 0) is reported.
    QPoint getCurrentXY() const override { return has_image_panel() ? cursor : QPoint(0, 0); }
    PosColor getCurrentPos() const override
    {
        // move_cursor_to does not check bounds, so a cursor outside the image yields a default
        // PosColor instead of reading a pixel.
        if (!has_image_panel() || !image.valid(cursor))
            return PosColor();
        return PosColor::from_xy_rgb(cursor.x(), cursor.y(), int(image.pixel(cursor) & 0xFFFFFF));
    }
    void move_cursor_to(int x, int y) override
    {
        if (has_image_panel())
            cursor = QPoint(x, y);
    }
    void center_view_on(int x, int y) override { centred.append(QPoint(x, y)); }
    double image_scale() const override { return has_image_panel() ? scale : 1.0; }
    void set_image_scale(double s) override
    {
        if (has_image_panel())
            scale = s;
    }
    std::optional<QPoint> getImagePanelOffset() const override
    {
        return has_image_panel() ? std::optional<QPoint>(QPoint(100, 50)) : std::nullopt;
    }
    // A file that fails to load leaves both the current image and opened unchanged.
    bool open_image(const QString &path) override
    {
        QImage loaded(path);
        if (loaded.isNull())
            return false;
        image = loaded;
        opened.append(path);
        return true;
    }
    bool load_image_data(const QByteArray &data) override
    {
        QImage loaded = QImage::fromData(data);
        if (loaded.isNull())
            return false;
        image = loaded;
        opened.append(QStringLiteral("<data>"));
        return true;
    }
    // Uses clipboard_image, which the test sets; with none set nothing changes and false is
    // returned.
    bool reload_pasteboard() override
    {
        if (clipboard_image.isNull())
            return false;
        image = clipboard_image;
        opened.append(QStringLiteral("Clipboard"));
        return true;
    }
    void viewRotateLeft() override { --rotations; }
    void viewRotateRight() override { ++rotations; }
    // Clearing the image turns has_image_panel false, so later cursor and scale calls fall back to
    // their defaults.
    void closeCurrentImageTab() override
    {
        ++closed_image_tabs;
        image = QImage();
    }
    void closeCurrentEditorTab() override { ++closed_editor_tabs; }
    void refresh_registers() override
    {
        ++refresh_count;
        refresh_markers();
    }
    void refresh_markers() override { ++marker_count; }
    void refresh_regions() override { ++region_count; }
    void clear_results() override { results.clear(); }
    void show_results(const QStringList &texts) override { results = texts; }
    void show_mark_button(int store_index, bool on) override
    {
        mark_buttons.append({store_index, on});
    }
    void show_color_label(int store_index, std::optional<int> rgb) override
    {
        labels.append({store_index, rgb});
    }
    // Out-of-range positions are dropped. The list is padded with empty strings, so setting
    // position 2 on an empty list appends three entries and then fills the third.
    void setExtraPosColorsRegisterText(int pos, const QString &text) override
    {
        if (pos < 0 || pos >= registers.extra_registers().size())
            return;
        while (extra_texts.size() <= pos)
            extra_texts.append(QString());
        extra_texts[pos] = text;
    }
    QString getExtraPosColorsRegisterText(int pos) const override
    {
        return pos >= 0 && pos < extra_texts.size() ? extra_texts.at(pos) : QString();
    }
    void setImageStatusTips(const QString &text) override { status.append(text); }
    // Stored as text@timeout, e.g. "Saved@2000", in the same list that setImageStatusTips appends
    // to.
    void show_status_message(const QString &text, int timeout_ms) override
    {
        status.append(text + QStringLiteral("@") + QString::number(timeout_ms));
    }
    void writePasteboard(const QString &text) override { clipboard = text; }
    QString readPasteboard() const override { return clipboard; }
    void makeScripts() override { ++make_count; }
    void log(LogLevel level, const QString &text) override { logs.append({level, text}); }
    void show_message_box(MessageKind kind, const QString &title, const QString &text) override
    {
        boxes.append({kind, title, text});
    }
    bool show_confirm(const QString &title, const QString &text) override
    {
        boxes.append({MessageKind::Question, title, text});
        return confirm_answer;
    }
    std::optional<QString> show_input(const QString &title, const QString &text,
                                      const QString &def) override
    {
        // The default is kept after a "|" so a test can check it, e.g. "Name|red".
        boxes.append({MessageKind::Question, title, text + QStringLiteral("|") + def});
        return input_answer;
    }
    void show_image_box(const QString &title, const QImage &img) override
    {
        image_boxes.append({title, img});
    }
};
