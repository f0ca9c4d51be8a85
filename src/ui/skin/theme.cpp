/*
 * Holds the design tokens behind the theme namespace: a colour row per token with its dark and
 * light value, plus fixed tables of spacings, corner radii, widget sizes and fonts. Each table is
 * a function-local static built on its first call and returned by const reference, so callers may
 * keep the reference for the life of the program and later calls cost only a lookup. Both colour
 * hashes and the token list are derived from the one COLOR_ROWS array, which keeps the two themes
 * on the same token set. split_families turns a font token's style-sheet family list into separate
 * names.
 */
#include "ui/skin/theme.h"

#include <array>

namespace theme {

namespace {

// One colour token with its value in each theme; all three are string literals, so rows sit in
// static storage and own nothing.
struct ColorRow
{
    const char *token;
    const char *dark;
    const char *light;
};

// The blues that carry white text (selected rows and buttons, primary buttons) are a shade
// darker than the first design's #3574F0 and #4A8AF0, on which white read at 4.3:1 and 3.4:1.
// clang-format off
constexpr std::array COLOR_ROWS{
    ColorRow{"bg_primary", "#1E1E1E", "#FFFFFF"},
    ColorRow{"bg_secondary", "#2D2D2D", "#F5F5F5"},
    ColorRow{"bg_tertiary", "#3C3C3C", "#E8E8E8"},
    ColorRow{"bg_hover", "#4A4A4A", "#D0D0D0"},
    ColorRow{"bg_selected", "#2F6BE0", "#2563EB"},
    ColorRow{"bg_active", "#094771", "#CCE5FF"},
    ColorRow{"fg_primary", "#D4D4D4", "#1E1E1E"},
    ColorRow{"fg_secondary", "#AAAAAA", "#666666"},
    ColorRow{"fg_disabled", "#666666", "#999999"},
    ColorRow{"fg_selected", "#FFFFFF", "#FFFFFF"},
    ColorRow{"fg_placeholder", "#808080", "#A0A0A0"},
    ColorRow{"border", "#3C3C3C", "#D0D0D0"},
    ColorRow{"border_light", "#4A4A4A", "#E0E0E0"},
    ColorRow{"border_focus", "#3574F0", "#3574F0"},
    ColorRow{"scrollbar_bg", "#2D2D2D", "#F0F0F0"},
    ColorRow{"scrollbar_handle", "#5A5A5A", "#C0C0C0"},
    ColorRow{"scrollbar_handle_hover", "#6A6A6A", "#A0A0A0"},
    ColorRow{"separator", "#3C3C3C", "#E0E0E0"},
    ColorRow{"editor_bg", "#1E1E1E", "#FFFFFF"},
    ColorRow{"editor_line_highlight", "#3A3A3A", "#F0F0F0"},
    ColorRow{"editor_selection", "#264F78", "#ADD6FF"},
    ColorRow{"editor_margin_bg", "#2D2D2D", "#F0F0F0"},
    ColorRow{"editor_margin_fg", "#858585", "#666666"},
    ColorRow{"editor_caret", "#FFFFFF", "#000000"},
    ColorRow{"editor_indent_guide", "#B0B0B0", "#E0E0E0"},
    ColorRow{"syntax_keyword", "#569CD6", "#0000FF"},
    ColorRow{"syntax_string", "#CE9178", "#A31515"},
    ColorRow{"syntax_comment", "#6A9955", "#008000"},
    ColorRow{"syntax_number", "#B5CEA8", "#098658"},
    ColorRow{"syntax_function", "#DCDCAA", "#795E26"},
    ColorRow{"syntax_identifier", "#9CDCFE", "#001080"},
    ColorRow{"syntax_operator", "#D4D4D4", "#000000"},
    ColorRow{"syntax_brace_match_bg", "#4A4A4A", "#C0C0C0"},
    ColorRow{"syntax_brace_match_fg", "#FFCC00", "#000000"},
    ColorRow{"log_info", "#2080D0", "#2080D0"},
    ColorRow{"log_warn", "#D08000", "#D08000"},
    ColorRow{"log_error", "#D02020", "#D02020"},
    ColorRow{"log_debug", "#808080", "#808080"},
    ColorRow{"log_success", "#20A020", "#20A020"},
    ColorRow{"btn_primary_bg", "#2F6BE0", "#2F6BE0"},
    ColorRow{"btn_primary_fg", "#FFFFFF", "#FFFFFF"},
    ColorRow{"btn_primary_hover", "#2B63D1", "#2B63D1"},
    ColorRow{"btn_secondary_bg", "#3C3C3C", "#E8E8E8"},
    ColorRow{"btn_secondary_fg", "#D4D4D4", "#1E1E1E"},
    ColorRow{"btn_secondary_hover", "#4A4A4A", "#D0D0D0"},
    ColorRow{"mark_btn_bg", "#252542", "#3C3C6E"},
    ColorRow{"mark_btn_fg", "#FFFFFF", "#FFFFFF"},
    ColorRow{"mark_btn_checked_bg", "#3A80C9", "#2563EB"},
    ColorRow{"mark_btn_checked_fg", "#FFFFFF", "#FFFFFF"},
    ColorRow{"tab_close_bg", "#505050", "#D0D0D0"},
    ColorRow{"tab_close_fg", "#CCCCCC", "#666666"},
    ColorRow{"tab_close_hover_bg", "#E05050", "#DC2626"},
    ColorRow{"tab_close_hover_fg", "#FFFFFF", "#FFFFFF"},
    ColorRow{"tab_close_selected_bg", "#5090E0", "#2563EB"},
    ColorRow{"tab_close_selected_fg", "#FFFFFF", "#FFFFFF"},
    ColorRow{"color_border", "#808080", "#9CA3AF"},
    ColorRow{"marker_error", "#FF5555", "#DC2626"},
    ColorRow{"marker_warning", "#FFAA00", "#D97706"},
    ColorRow{"marker_find", "#FFFF00", "#92400E"},
    ColorRow{"marker_selection", "#3399FF", "#2563EB"},
    ColorRow{"marker_brace_unmatch_bg", "#FF0000", "#DC2626"},
    ColorRow{"marker_brace_unmatch_fg", "#FFFFFF", "#FFFFFF"},
    ColorRow{"status_connected", "#51CF66", "#16A34A"},
    ColorRow{"status_disconnected", "#FF6B6B", "#DC2626"},
    ColorRow{"status_error", "#FF6B6B", "#DC2626"},
    ColorRow{"btn_run", "#4CAF50", "#16A34A"},
    ColorRow{"btn_stop", "#F44336", "#DC2626"},
    ColorRow{"timestamp", "#808080", "#6B7280"},
    ColorRow{"zoom_edge", "#100069", "#1E1B4B"},
};
// clang-format on

QHash<QString, QString> build_colors(bool dark)
{
    // Maps each token to the dark or light column of its row; if two rows shared a token, insert
    // would keep the later row's value.
    QHash<QString, QString> table;
    for (const ColorRow &row : COLOR_ROWS)
        table.insert(QString::fromLatin1(row.token),
                     QString::fromLatin1(dark ? row.dark : row.light));
    return table;
}

} // namespace

const QStringList &color_tokens()
{
    // Built once on the first call, in COLOR_ROWS order, which is the order callers see; the
    // language runs this initialiser only once even when first calls race.
    static const QStringList tokens = [] {
        QStringList list;
        for (const ColorRow &row : COLOR_ROWS)
            list << QString::fromLatin1(row.token);
        return list;
    }();
    return tokens;
}

const QHash<QString, QString> &colors(const QString &theme_name)
{
    // Both theme tables are built on the first call, whichever name is asked for, and are then
    // shared by every caller.
    static const QHash<QString, QString> dark = build_colors(true);
    static const QHash<QString, QString> light = build_colors(false);
    // Any other name, including an empty string or a different case such as "Dark", gets this
    // shared empty table rather than a dangling reference, so lookups in it simply find nothing.
    static const QHash<QString, QString> none;
    if (theme_name == DARK)
        return dark;
    if (theme_name == LIGHT)
        return light;
    return none;
}

const QHash<QString, int> &spacings()
{
    // Spacing steps from none at 0 to xxl at 24, doubling from xs through medium; for a name not
    // listed, QHash::value returns 0.
    static const QHash<QString, int> table{
        {"none", 0}, {"xs", 2}, {"small", 4}, {"medium", 8}, {"large", 12}, {"xl", 16}, {"xxl", 24},
    };
    return table;
}

const QHash<QString, int> &radii()
{
    static const QHash<QString, int> table{
        {"none", 0}, {"small", 2}, {"medium", 4}, {"large", 6}, {"round", 9999},
    };
    return table;
}

const QHash<QString, int> &sizes()
{
    // clang-format off
    static const QHash<QString, int> table{
        {"window_min_width", 1200},
        {"window_min_height", 800},
        {"toolbar_height", 28},
        {"tab_height", 28},
        {"statusbar_height", 22},
        {"activity_bar_width", 50},
        {"activity_bar_btn_width", 50},
        {"activity_bar_btn_height", 48},
        {"sidebar_width", 48},
        {"sidebar_explorer_width", 220},
        {"panel_min_width", 200},
        {"panel_min_height", 200},
        {"button_height", 24},
        {"button_small_width", 60},
        {"button_small_height", 25},
        {"button_medium_width", 80},
        {"button_medium_height", 40},
        {"button_large_width", 100},
        {"button_large_height", 40},
        {"input_height", 24},
        {"icon_size", 16},
        {"icon_size_small", 22},
        {"icon_size_large", 24},
        {"color_label_width", 18},
        {"color_label_height", 21},
        {"color_extra_label_width", 20},
        {"color_extra_label_height", 18},
        {"mark_btn_width", 50},
        {"mark_btn_height", 25},
        {"config_btn_width", 40},
        {"config_btn_height", 22},
        {"delete_btn_width", 36},
        {"delete_btn_height", 20},
        {"zoom_panel_size", 180},
        {"dialog_min_width", 550},
        {"dialog_min_height", 300},
        {"toolbar_btn_width", 28},
        {"toolbar_btn_height", 26},
    };
    // clang-format on
    return table;
}

const QHash<QString, FontToken> &fonts()
{
    // One family list shared by the three UI entries, so they differ only in size and weight.
    static const QString ui_list =
        QStringLiteral(R"(-apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif)");
    // Each value is a FontToken in field order (family list, size, bold); of the four entries,
    // only title is bold.
    static const QHash<QString, FontToken> table{
        {"code", {QStringLiteral(R"(Menlo, Monaco, Consolas, "SF Mono", monospace)"), 12, false}},
        {"ui", {ui_list, 13, false}},
        {"ui_small", {ui_list, 11, false}},
        {"title", {ui_list, 14, true}},
    };
    return table;
}

QStringList split_families(const QString &family_list)
{
    // Characters trimmed from both ends of each entry: space, tab, double quote and single quote.
    static const QString strip = QStringLiteral(" \t\"'");
    QStringList out;
    // Example: Menlo, "SF Mono", monospace splits into Menlo, then space-quote-SF Mono-quote, then
    // space-monospace; trimming gives Menlo, SF Mono, monospace, keeping the inner space because
    // only the ends are cut.
    for (const QString &part : family_list.split(QLatin1Char(','))) {
        qsizetype begin = 0;
        qsizetype end = part.size();
        // Two indices move inward instead of trimming copies; the second loop stops at begin, so
        // an all-blank part ends with begin equal to end.
        while (begin < end && strip.contains(part.at(begin)))
            ++begin;
        while (end > begin && strip.contains(part.at(end - 1)))
            --end;
        // Entries empty after trimming are dropped, so "a,,b" gives two names and an empty list
        // gives none.
        if (end > begin)
            out << part.mid(begin, end - begin);
    }
    return out;
}

} // namespace theme
