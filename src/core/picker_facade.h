#pragma once

#include "core/app_log.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class PosColor;
class PosList;
class ColorRegisterManager;
class RegionRegisterManager;

// What the Lua bridge, the keymap and the script utilities may do to the picker. The main window
// implements the pure hooks (they touch widgets); the register operations below are implemented
// here on top of the two stores so that every caller shares one index mapping. All calls belong
// on the GUI thread and never fail on a missing image panel or an out-of-range index.
//
// Index schemes:
//   store index    0-based: base register i is 0..9, extra k is 10 + k.
//   numbered index the row number: 1..9 -> base 0..8, 0 and 10 -> base 9, 11.. -> extra idx - 11.
//   mark index     0 -> base 9, 1..9 -> base 0..8, 10 -> master switch, anything else -> nothing.
class PickerFacade
{
public:
    static constexpr int BASE_COUNT = 10;
    static constexpr int MARK_MASTER = 10;
    static constexpr int FIRST_EXTRA_NUMBER = 11;

    enum class MessageKind
    {
        Information,
        Warning,
        Critical,
        Question
    };

    virtual ~PickerFacade() = default;

    // ---- the two stores (owned by the implementer) ----
    virtual ColorRegisterManager &color_registers() = 0;
    virtual RegionRegisterManager &region_registers() = 0;

    // ---- image and cursor (widget hooks) ----
    // Whether an image tab (the current image panel) is open.
    virtual bool has_image_panel() const = 0;
    // The current panel's image; a null QImage without a panel.
    virtual QImage current_image() const = 0;
    // Cursor position in image pixels; (0, 0) without a panel.
    virtual QPoint getCurrentXY() const = 0;
    // The point under the cursor; undefined off the image or without a panel.
    virtual PosColor getCurrentPos() const = 0;
    // Moves the picker cursor (not the system mouse) to an image point; nothing without a panel.
    virtual void move_cursor_to(int x, int y) = 0;
    // Centres the view on an image point; nothing without a panel.
    virtual void center_view_on(int x, int y) = 0;
    // Current panel scale; 1.0 without a panel. Setting does nothing without a panel.
    virtual double image_scale() const = 0;
    virtual void set_image_scale(double scale) = 0;
    // Screen position of the current panel's top-left corner; no value without a panel.
    virtual std::optional<QPoint> getImagePanelOffset() const = 0;
    // Opens an image file in a new image tab; false when it cannot be read.
    virtual bool open_image(const QString &path) = 0;
    // Opens encoded image bytes as a new tab, as a screenshot does; false when they do not decode.
    virtual bool load_image_data(const QByteArray &data) = 0;
    // Opens the clipboard image as a new tab named "Clipboard"; false when the clipboard has none.
    virtual bool reload_pasteboard() = 0;
    virtual void viewRotateLeft() = 0;
    virtual void viewRotateRight() = 0;
    virtual void closeCurrentImageTab() = 0;
    virtual void closeCurrentEditorTab() = 0;

    // ---- view refresh hooks ----
    // Redraws every register row, then the markers.
    virtual void refresh_registers() = 0;
    // Redraws the image markers only.
    virtual void refresh_markers() = 0;
    // Shows the region store's corners in the ASXC panel and as rectangles on the panel.
    virtual void refresh_regions() = 0;
    // Empties the colour section's results table.
    virtual void clear_results() = 0;
    // Fills the colour section's results table with one row per text.
    virtual void show_results(const QStringList &texts) = 0;
    // Shows the mark button of a base register (store index 0..9) without emitting its signal.
    virtual void show_mark_button(int store_index, bool on) = 0;
    // Paints (colour) or clears (no value) the colour label of a base row (store index 0..9).
    virtual void show_color_label(int store_index, std::optional<int> rgb) = 0;
    // Text of an extra row (extra position from 0); empty text out of range.
    virtual void setExtraPosColorsRegisterText(int extra_pos, const QString &text) = 0;
    virtual QString getExtraPosColorsRegisterText(int extra_pos) const = 0;

    // ---- status bar, clipboard, generation, log, dialogs ----
    // Status text that stays until replaced.
    virtual void setImageStatusTips(const QString &text) = 0;
    // Status text that goes away after timeout_ms.
    virtual void show_status_message(const QString &text, int timeout_ms) = 0;
    virtual void writePasteboard(const QString &text) = 0;
    virtual QString readPasteboard() const = 0;
    // The main window's generate command.
    virtual void makeScripts() = 0;
    // One line in the log panel.
    virtual void log(LogLevel level, const QString &text) = 0;
    // Modal boxes parented to the main window.
    virtual void show_message_box(MessageKind kind, const QString &title, const QString &text) = 0;
    // Yes/No question; true only for Yes.
    virtual bool show_confirm(const QString &title, const QString &text) = 0;
    // Single-line input prefilled with def; no value on cancel.
    virtual std::optional<QString> show_input(const QString &title, const QString &text,
                                              const QString &def) = 0;
    // Message box whose icon is the image (a null image gives a box without one).
    virtual void show_image_box(const QString &title, const QImage &image) = 0;

    // ---- operations built on the stores (overridable; defaults in picker_facade.cpp) ----
    // The colour at (x, y) as a point (colour 0 outside the image); undefined without a panel.
    virtual PosColor getColor(int x, int y) const;
    // (width, height) of the current image; (0, 0) without one.
    virtual QSize getImageSize() const;
    // Store index: clears everything, refreshes rows, empties the results.
    virtual void clearAllColorRegisters();
    virtual void clearColorRegisterByIndex(int store_index);
    // Stores the cursor point into a base register when defined; refreshes nothing.
    virtual void pickToColorRegister(int store_index);
    // Store index used, or -1 when the cursor point is undefined.
    virtual int pickToNextColorRegister();
    virtual int pickToExtraColorRegister();
    virtual PosList getPosList() const;
    virtual PosList getRawPosList() const;
    virtual void setRegA(int x, int y);
    virtual void setRegS(int x, int y);
    virtual void setRegX(int x, int y);
    virtual void setRegC(int x, int y);
    virtual QPoint getRegA() const;
    virtual QPoint getRegS() const;
    virtual QPoint getRegX() const;
    virtual QPoint getRegC() const;
    // Accepted and ignored: the picker has no zoom-info text.
    virtual void setZoomInfoText(const QString &text);
    // Mark index.
    virtual void setMarkSelected(int mark_index, bool on);
    virtual bool isMarkSelected(int mark_index);
    // Numbered index (base registers only; outside 0..10 ignored).
    virtual void setColorLabelColor(int number, int rgb);
    virtual void clearColorLabelColor(int number);
    virtual std::optional<PosColor> getColorLabelColor(int number);
    // Numbered index (extras included).
    virtual PosColor readColorRegister(int number);
    virtual void writeColorRegister(int number, int x, int y, int rgb);
    virtual void clearColorRegister(int number);

    // ---- index helpers ----
    // Store index for a numbered index, or no value when it names nothing.
    static std::optional<int> store_index_from_number(int number);
    // Store index of a base register for a mark index; no value for the master or nothing.
    static std::optional<int> base_index_from_mark(int mark_index);
};
