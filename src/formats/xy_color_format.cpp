/*
 * Defines the "X, Y, Color" format: a settings list and nine script rules that turn the picked
 * points and the regions x, c, a and s into script text. Most makers read the shared options from
 * the config, build point entries with append_point_entry, and then pass the whole text, or a
 * marked part of it, through finish_in_place so that the newline and padding settings apply.
 * Failed reads of similarity or color_offset throw FormatError and fail only the rule that made
 * them. The UI-group rule stamps its name from a clock kept behind a shared pointer, and set_clock
 * can replace that clock after the rules are built.
 */
#include "formats/xy_color_format.h"

#include "data/pos_color.h"
#include "data/pos_list.h"
#include "formats/format_text.h"
#include "formats/setting_values.h"

using namespace format_text;
using namespace setting_values;

namespace {

// The same text serves as both the name and the description.
const QString NAME = QStringLiteral("X, Y, Color");

// The option texts of the vykdo_action setting; ui_action and make_ui_group compare the stored
// text against these, so renaming one stops stored values from matching.
const QString ACTION_FIRST = QStringLiteral("点取色列表第一个点");
const QString ACTION_LAST = QStringLiteral("点取色列表最后一个点");
const QString ACTION_A = QStringLiteral("点击 A 点");
const QString ACTION_S = QStringLiteral("点击 S 点");
const QString ACTION_X = QStringLiteral("点击 X 点");
const QString ACTION_C = QStringLiteral("点击 C 点");
const QString ACTION_CUSTOM = QStringLiteral("执行自定义代码");

QList<SettingRule> make_settings()
{
    // Its default is the int 90, with a slider from 10 to 100 in steps of 1.
    SettingRule similarity = SettingRule::make(
        QStringLiteral("similarity"), QStringLiteral("预设相似度"), SettingType::SLIDER, 90);
    similarity.min_value = 10;
    similarity.max_value = 100;
    similarity.step = 1;

    SettingRule action =
        SettingRule::make(QStringLiteral("vykdo_action"), QStringLiteral("VYKDo 动作"),
                          SettingType::SELECT, ACTION_LAST);
    // ACTION_CUSTOM makes make_ui_group insert vykdo_custom_code as written instead of a tap call.
    action.options = QStringList{ACTION_FIRST, ACTION_LAST, ACTION_A,     ACTION_S,
                                 ACTION_X,     ACTION_C,    ACTION_CUSTOM};

    SettingRule orientation =
        SettingRule::make(QStringLiteral("test_orientation"), QStringLiteral("测试时旋转方向"),
                          SettingType::SELECT, QStringLiteral("Home在下"));
    orientation.options = QStringList{QStringLiteral("Home在下"), QStringLiteral("Home在右"),
                                      QStringLiteral("Home在左"), QStringLiteral("Home在上")};

    return {
        similarity,
        SettingRule::make(QStringLiteral("space_padding"), QStringLiteral("空格补齐"),
                          SettingType::BOOLEAN, true),
        SettingRule::make(QStringLiteral("newline_format"), QStringLiteral("换行格式"),
                          SettingType::BOOLEAN, true),
        SettingRule::make(QStringLiteral("color_offset_mode"), QStringLiteral("色偏模式"),
                          SettingType::BOOLEAN, false),
        SettingRule::make(QStringLiteral("color_offset"), QStringLiteral("预设色偏"),
                          SettingType::STRING, QStringLiteral("101010")),
        action,
        SettingRule::make(
            QStringLiteral("vykdo_custom_code"), QStringLiteral("VYKDo 自定义代码"),
            SettingType::STRING,
            QStringLiteral("local ui = type(self.group) == 'table' and self.group[1] or "
                           "self;touch.tap(ui[#ui][1], ui[#ui][2])")),
        SettingRule::make(QStringLiteral("ocr_language"), QStringLiteral("预设 OCR 语言"),
                          SettingType::STRING, QStringLiteral("\"zh-Hans\"")),
        orientation,
        SettingRule::make(QStringLiteral("save_image_path"), QStringLiteral("储存小图片路径"),
                          SettingType::STRING, QString()),
        SettingRule::make(
            QStringLiteral("save_code_template"), QStringLiteral("储存小图片后生成代码"),
            SettingType::STRING,
            QStringLiteral("#NAME# = image.load_file(VYK_RES_PATH..\"/#FILENAME#\");")),
    };
}

// The options every table-shaped maker shares.
struct Options
{
    // When true, finish_in_place keeps one point per line.
    bool newline_format;
    bool space_padding;
    // When true, entries carry the color_offset value next to their colour and search calls drop
    // the similarity.
    bool offset_mode;
};

Options read_options(const FormatConfig &config)
{
    // These fallbacks match the defaults in make_settings and are used when a key is absent or
    // holds an unsupported kind of value.
    return {read_bool(config, QStringLiteral("newline_format"), true),
            read_bool(config, QStringLiteral("space_padding"), true),
            read_bool(config, QStringLiteral("color_offset_mode"), false)};
}

QString offset_text(const FormatConfig &config)
{
    // For example, "0x101010" or "101010" reads as 0x101010 and comes back as six hex digits;
    // non-hex text throws.
    return hex6(read_hex(config, QStringLiteral("color_offset")));
}

int similarity(const FormatConfig &config)
{
    // It throws FormatError unless the value is a whole number, for example when it holds "abc".
    return read_whole_number(config, QStringLiteral("similarity"));
}

// Coordinates and their differences are 64-bit: two int coordinates can be 2^32 apart.
void append_xy(QString &out, qint64 x, qint64 y)
{
    append_padded(out, x, 4);
    out.append(QLatin1StringView(", "));
    append_padded(out, y, 4);
}

QString xy(int x, int y)
{
    // It widens the int coordinates to the 64-bit append_xy.
    QString out;
    append_xy(out, x, y);
    return out;
}

// Appends "{ x, y, 0xRGB },\n" or, in offset mode, "{ x, y, {0xRGB, 0xOFF} },\n".
void append_point_entry(QString &out, qint64 x, qint64 y, const PosColor &pos,
                        const QString *offset)
{
    out.append(QLatin1Char('{'));
    append_xy(out, x, y);
    // A null offset gives the plain entry; make_relative_search passes an offset only for its
    // first point.
    if (offset) {
        out.append(QLatin1StringView(", {0x"));
        append_hex6(out, quint64(pos.rgb()));
        out.append(QLatin1StringView(", 0x"));
        out.append(*offset);
        out.append(QLatin1StringView("} },\n"));
    } else {
        out.append(QLatin1StringView(", 0x"));
        append_hex6(out, quint64(pos.rgb()));
        out.append(QLatin1StringView(" },\n"));
    }
}

// Room for one point line, so long lists do not reallocate as they grow.
constexpr qsizetype LINE_RESERVE = 48;

void append_point_lines(QString &text, const PosList &poslist, const FormatConfig &config,
                        QLatin1StringView indent)
{
    const Options options = read_options(config);
    // The offset is read even when offset mode is off, so a non-hex color_offset makes every rule
    // that uses these lines throw.
    const QString offset = offset_text(config);
    // It reserves room for the text so far, one line per point and 64 characters for the caller's
    // closing part.
    text.reserve(text.size() + poslist.points.size() * LINE_RESERVE + 64);
    for (const PosColor &pos : poslist.points) {
        text.append(indent);
        // Coordinates are absolute here; relative output is built separately in
        // make_relative_search.
        append_point_entry(text, pos.x, pos.y, pos, options.offset_mode ? &offset : nullptr);
    }
}

QString region_suffix(const PosList &poslist)
{
    // An x and c that are both at (0, 0) mean no region was chosen and add nothing; otherwise x
    // then c follow as two coordinate pairs.
    if (poslist.x.x == 0 && poslist.x.y == 0 && poslist.c.x == 0 && poslist.c.y == 0)
        return {};
    return QStringLiteral(", ") + xy(poslist.x.x, poslist.x.y) + QStringLiteral(", ") +
           xy(poslist.c.x, poslist.c.y);
}

// "}" in offset mode, "}, <similarity>" otherwise.
QString search_tail(const FormatConfig &config, bool offset_mode)
{
    // In offset mode the similarity is never read, so a bad similarity fails only the non-offset
    // output.
    if (offset_mode)
        return QStringLiteral("}");
    return QStringLiteral("}, ") + QString::number(similarity(config));
}

QString make_point_table(const PosList &poslist, const FormatConfig &config)
{
    // The message is returned as output text, not thrown, so the other rules still run.
    if (poslist.points.isEmpty())
        return QStringLiteral("{}: 至少需要取 1 个点色");
    const Options options = read_options(config);
    QString text = QStringLiteral("{\n");
    append_point_lines(text, poslist, config, QLatin1StringView("\t"));
    text.append(QLatin1Char('}'));
    // finish_in_place starts at 0, so the newline and padding options apply to the whole text,
    // braces included.
    finish_in_place(text, 0, options.newline_format, options.space_padding);
    return text;
}

QString make_point_lines(const PosList &poslist, const FormatConfig &config)
{
    if (poslist.points.isEmpty())
        return QStringLiteral("至少需要取 1 个点色");
    const Options options = read_options(config);
    QString text;
    // Without braces or indent, the lines stand alone.
    append_point_lines(text, poslist, config, QLatin1StringView());
    finish_in_place(text, 0, options.newline_format, options.space_padding);
    return text;
}

QString tap(int x, int y)
{
    return QStringLiteral("touch.tap(") + QString::number(x) + QStringLiteral(", ") +
           QString::number(y) + QStringLiteral(")");
}

QString ui_action(const PosList &poslist, const FormatConfig &config)
{
    // Every call here reads the action text from the config at call time.
    const QString action = read_text(config, QStringLiteral("vykdo_action"));
    // first() and last() need a non-empty list; make_ui_group returns early on an empty one before
    // it calls this.
    if (action == ACTION_FIRST)
        return tap(poslist.points.first().x, poslist.points.first().y);
    if (action == ACTION_LAST)
        return tap(poslist.points.last().x, poslist.points.last().y);
    if (action == ACTION_A)
        return tap(poslist.a.x, poslist.a.y);
    if (action == ACTION_S)
        return tap(poslist.s.x, poslist.s.y);
    if (action == ACTION_X)
        return tap(poslist.x.x, poslist.x.y);
    if (action == ACTION_C)
        return tap(poslist.c.x, poslist.c.y);
    // ACTION_CUSTOM and any text that matches no option give an empty action.
    return {};
}

QString make_ui_group(const PosList &poslist, const FormatConfig &config, const QDateTime &now)
{
    if (poslist.points.isEmpty())
        return QStringLiteral("VYKDo: 至少需要取 1 个点色");
    const Options options = read_options(config);

    // The name embeds the clock's time as fourteen digits (yyyyMMddHHmmss), so output made in
    // different seconds gets different names.
    QString text = QStringLiteral("{name = '__UI_") +
                   now.toString(QStringLiteral("yyyyMMddHHmmss")) +
                   QStringLiteral("__', group = {\n\t\t");
    text.reserve(text.size() + poslist.points.size() * LINE_RESERVE + 256);
    // Only the part from here on, the inner point table, goes through finish_in_place; the header
    // before it and the run function after it keep their fixed layout.
    const qsizetype inner_start = text.size();
    text.append(QLatin1StringView("{\n"));
    // These entries never take the offset form, whatever color_offset_mode says.
    for (const PosColor &pos : poslist.points) {
        text.append(QLatin1StringView("\t\t\t{ "));
        append_xy(text, pos.x, pos.y);
        text.append(QLatin1StringView(", 0x"));
        append_hex6(text, quint64(pos.rgb()));
        text.append(QLatin1StringView("},\n"));
    }
    text.append(QLatin1StringView("\t\t},"));
    finish_in_place(text, inner_start, options.newline_format, options.space_padding);

    // The run function is appended after formatting, so the padding options never touch it.
    text.append(QLatin1StringView("\n\t},\n\trun = function(self, index, parent)"));
    const bool custom = read_text(config, QStringLiteral("vykdo_action")) == ACTION_CUSTOM;
    QString action = QStringLiteral("\n\t\t") +
                     (custom ? read_text(config, QStringLiteral("vykdo_custom_code"))
                             : ui_action(poslist, config)) +
                     QStringLiteral("\n\t");
    // Without newline_format only the built-in tap line loses its line breaks; custom code is
    // inserted exactly as stored.
    if (!custom && !options.newline_format)
        action = without_line_breaks(action);
    text.append(action);
    text.append(QLatin1StringView("end,\n},"));
    return text;
}

QString make_colour_test(const PosList &poslist, const FormatConfig &config)
{
    if (poslist.points.isEmpty())
        return QStringLiteral("is_colors: 至少需要取 1 个点色");
    const Options options = read_options(config);
    // Entries here never use the offset form, and the similarity is always read, so a bad
    // similarity fails this rule even in offset mode.
    QString text = QStringLiteral("if (screen.is_colors({\n");
    text.reserve(poslist.points.size() * LINE_RESERVE);
    for (const PosColor &pos : poslist.points) {
        text.append(QLatin1Char('\t'));
        append_point_entry(text, pos.x, pos.y, pos, nullptr);
    }
    text.append(QLatin1StringView("}, "));
    text.append(QString::number(similarity(config)));
    text.append(QLatin1StringView(")) then"));
    finish_in_place(text, 0, options.newline_format, options.space_padding);
    return text;
}

QString make_absolute_search(const PosList &poslist, const FormatConfig &config)
{
    if (poslist.points.isEmpty())
        return QStringLiteral("find_color: 至少需要取 1 个点色");
    const Options options = read_options(config);
    QString text = QStringLiteral("x, y = screen.find_color({\n");
    // Entries are written without indent straight after the opening brace.
    append_point_lines(text, poslist, config, QLatin1StringView());
    // In offset mode the table is closed with no similarity; otherwise the similarity follows it.
    text.append(search_tail(config, options.offset_mode));
    text.append(region_suffix(poslist));
    text.append(QLatin1Char(')'));
    finish_in_place(text, 0, options.newline_format, options.space_padding);
    return text;
}

QString make_relative_search(const PosList &poslist, const FormatConfig &config)
{
    if (poslist.points.isEmpty())
        return QStringLiteral("find_color: 至少需要取 1 个点色");
    const Options options = read_options(config);
    const QString offset = offset_text(config);
    // The first point goes in at (0, 0) and each later point is relative to it, so (130, 190)
    // after (100, 200) becomes 30, -10.
    const PosColor &first = poslist.points.first();
    QString text = QStringLiteral("x, y = screen.find_color({\n\t");
    text.reserve(poslist.points.size() * LINE_RESERVE);
    // Only the first entry carries the offset in offset mode; later entries are always plain.
    append_point_entry(text, 0, 0, first, options.offset_mode ? &offset : nullptr);
    for (qsizetype i = 1; i < poslist.points.size(); ++i) {
        const PosColor &pos = poslist.points.at(i);
        text.append(QLatin1Char('\t'));
        // The difference is taken in qint64, so two int coordinates 2^32 apart do not overflow.
        append_point_entry(text, qint64(pos.x) - first.x, qint64(pos.y) - first.y, pos, nullptr);
    }
    text.append(search_tail(config, options.offset_mode));
    text.append(region_suffix(poslist));
    text.append(QLatin1Char(')'));
    finish_in_place(text, 0, options.newline_format, options.space_padding);
    return text;
}

QString make_text_recognition(const PosList &poslist, const FormatConfig &config)
{
    const RegionPoint &x = poslist.x;
    const RegionPoint &c = poslist.c;
    // The region needs c strictly right of and below x; a region left at its zero values fails
    // this check and gives the hint text.
    if (c.x <= x.x || c.y <= x.y)
        return QStringLiteral("ocr_text: 请使用 [Ctrl+左键] 选择区域");
    // The ocr_language text is inserted verbatim, so its default already carries its own quotes.
    return QStringLiteral("txt, info = screen.ocr_text(%1, %2, %3, %4, ")
               .arg(x.x)
               .arg(x.y)
               .arg(c.x)
               .arg(c.y) +
           read_text(config, QStringLiteral("ocr_language")) + QStringLiteral(")");
}

QString make_image_search(const PosList &poslist, const FormatConfig &)
{
    const RegionPoint &a = poslist.a;
    const RegionPoint &s = poslist.s;
    // The image area is rejected when a and s share a column or a row, or when a has a negative
    // coordinate.
    if (a.x == s.x || a.y == s.y || a.x < 0 || a.y < 0)
        return QStringLiteral("find_image: 请使用 [Shift+左键] 选择图片区域");
    return QStringLiteral("x, y = screen.find_image( -- TL: %1, %2 | BR: %3, %4\n")
               .arg(a.x)
               .arg(a.y)
               .arg(s.x)
               .arg(s.y) +
           QStringLiteral("\"__IMAGE_DATA_HEX__\"\n, 95, __RECT__)");
}

QString make_crop_hint(const PosList &, const FormatConfig &)
{
    // This output is a fixed hint whatever the points and settings are.
    return QStringLiteral("使用 [Shift+左键] 选择区域\n> 双击此行裁剪小图片 <");
}

} // namespace

XYColorFormat::XYColorFormat()
    : m_settings(make_settings()),
      m_clock(std::make_shared<Clock>([] { return QDateTime::currentDateTime(); }))
{
    // The rule lambda captures this shared pointer, so the rules, and every copy of the list that
    // script_rules returns, call whatever clock set_clock installs later.
    const std::shared_ptr<Clock> clock = m_clock;
    ScriptRule crop{make_crop_hint, {}, std::nullopt, QStringLiteral("裁剪小图片")};
    // Unlike the other rules, the crop rule has a non-empty double-click handler; it returns no
    // text.
    crop.double_click = [](const QString &, int, const PosList &,
                           const FormatConfig &) -> std::optional<QString> { return std::nullopt; };
    m_rules = {
        {make_point_table, {}, std::nullopt, QStringLiteral("通用点色表 {}")},
        {make_point_lines, {}, std::nullopt, QStringLiteral("通用点色表 (每行)")},
        {[clock](const PosList &poslist, const FormatConfig &config) {
             // The clock is called on each run, so each generation gets a fresh time.
             return make_ui_group(poslist, config, (*clock)());
         },
         {},
         std::nullopt,
         QStringLiteral("VYKDo 格式")},
        {make_colour_test, {}, std::nullopt, QStringLiteral("screen.is_colors")},
        {make_absolute_search, {}, std::nullopt, QStringLiteral("screen.find_color (绝对坐标)")},
        {make_relative_search, {}, std::nullopt, QStringLiteral("screen.find_color (相对坐标)")},
        {make_text_recognition, {}, std::nullopt, QStringLiteral("screen.ocr_text")},
        {make_image_search, {}, std::nullopt, QStringLiteral("screen.find_image")},
        crop,
    };
    // It is called after m_rules is filled; virtual calls made from a constructor resolve to this
    // class's overrides.
    init_config();
}

QString XYColorFormat::name() const
{
    return NAME;
}

QString XYColorFormat::description() const
{
    return NAME;
}

QList<SettingRule> XYColorFormat::settings_rules() const
{
    return m_settings;
}

QList<ScriptRule> XYColorFormat::script_rules() const
{
    return m_rules;
}

QString XYColorFormat::format_single(const PosColor &pos, const PosList &) const
{
    const QString text =
        xy(pos.x, pos.y) + QStringLiteral(", 0x") + hex6(pos.rgb()) + QStringLiteral(" ");
    // A single point always keeps its line breaks; only padding follows the space_padding setting.
    return finish(text, true, read_bool(get_all_config(), QStringLiteral("space_padding"), true));
}

QString XYColorFormat::format_multi(const PosColor &pos, const PosList &) const
{
    const FormatConfig config = get_all_config();
    // The entry has a leading space and a trailing " \n", and newline_format decides whether that
    // line break stays.
    const QString text = QStringLiteral(" ") + xy(pos.x, pos.y) + QStringLiteral(", 0x") +
                         hex6(pos.rgb()) + QStringLiteral(" \n");
    return finish(text, read_bool(config, QStringLiteral("newline_format"), true),
                  read_bool(config, QStringLiteral("space_padding"), true));
}

void XYColorFormat::set_clock(Clock clock)
{
    *m_clock = std::move(clock);
}
