/*
 * Builds a fixed format with two rules over the picked points. The first rule emits a brace table
 * whose first entry holds absolute coordinates and whose other entries hold offsets from that
 * first point. The second wraps the same table in a search call that uses the similarity setting.
 * Both makers read the point list at call time, and an empty list gives a message text instead of
 * code.
 */
#include "formats/vyk_bin_dict_format.h"

#include "data/pos_color.h"
#include "data/pos_list.h"
#include "formats/format_text.h"
#include "formats/setting_values.h"

namespace {

// Shortens SettingRule::make for keys written as Latin-1 literals.
SettingRule rule(const char *key, const QString &label, SettingType type, const QVariant &def,
                 const QString &description)
{
    return SettingRule::make(QString::fromLatin1(key), label, type, def, description);
}

QList<SettingRule> make_settings()
{
    // The slider default is the int 90, so restore_type turns a stored "90" back into an int and
    // read_whole_number accepts it directly.
    SettingRule similarity = rule("similarity", QStringLiteral("预设相似度"), SettingType::SLIDER,
                                  90, QStringLiteral("颜色匹配相似度阈值"));
    // The slider runs from 50 to 100 in steps of 1.
    similarity.min_value = 50;
    similarity.max_value = 100;
    similarity.step = 1;

    SettingRule algorithm =
        rule("similarity_algorithm", QStringLiteral("颜色相似度算法"), SettingType::SELECT,
             QStringLiteral("VYK 预设"), QStringLiteral("颜色相似度计算算法"));
    // The default text must be one of these options for the selection to start on it.
    algorithm.options = QStringList{QStringLiteral("VYK 预设"), QStringLiteral("RGB 差值"),
                                    QStringLiteral("HSV 差值")};

    // Among these settings, the makers in this file read only similarity; the rest are only
    // declared for editing.
    return {
        rule("space_padding", QStringLiteral("空格补齐"), SettingType::BOOLEAN, false,
             QStringLiteral("使用空格对齐")),
        rule("newline_format", QStringLiteral("换行格式"), SettingType::BOOLEAN, true,
             QStringLiteral("每个颜色点换行")),
        rule("white_background", QStringLiteral("白色背景"), SettingType::BOOLEAN, false,
             QStringLiteral("使用白色背景")),
        rule("color_offset", QStringLiteral("预设色偏"), SettingType::STRING,
             QStringLiteral("101010"), QStringLiteral("默认颜色偏差值")),
        similarity,
        algorithm,
        rule("ocr_language", QStringLiteral("预设 OCR 语言"), SettingType::STRING,
             QStringLiteral("\"zh-Hans\""), QStringLiteral("OCR 识别语言")),
        rule("binarize_params", QStringLiteral("二值化预览参数"), SettingType::STRING, QString(),
             QStringLiteral("二值化预览参数")),
        rule("save_image_path", QStringLiteral("储存小图片的路径"), SettingType::STRING,
             QStringLiteral("Application Support/VYKColorPicker"),
             QStringLiteral("保存图片的路径")),
        rule("save_code_template", QStringLiteral("储存小图片后，生成代码到剪..."),
             SettingType::STRING, QStringLiteral("file(VYK_RES_PATH..\"/#FILENAME#\");"),
             QStringLiteral("保存图片后生成的代码模板")),
    };
}

// Offsets from the first point are 64-bit: two int coordinates can be 2^32 apart.
QString entry(qint64 x, qint64 y, const PosColor &pos)
{
    // A first point at (100, 200) gives "    {100, 200, 0x" followed by its six-digit colour and
    // "},".
    return QStringLiteral("    {%1, %2, 0x").arg(x).arg(y) + format_text::hex6(pos.rgb()) +
           QStringLiteral("},");
}

QString make_dictionary(const PosList &poslist, const FormatConfig &)
{
    // The message is returned as the rule's output rather than thrown, so the other rule still
    // runs.
    if (poslist.points.isEmpty())
        return QStringLiteral("{}: 至少需要取 1 个点色");
    const PosColor &first = poslist.points.first();
    // Only the first point keeps absolute coordinates; every later point is stored relative to it.
    QStringList lines{QStringLiteral("{"), entry(first.x, first.y, first)};
    for (qsizetype i = 1; i < poslist.points.size(); ++i) {
        const PosColor &pos = poslist.points.at(i);
        // A later point at (130, 190) after (100, 200) gives the entry {30, -10, ...}; widening to
        // qint64 before subtracting keeps large gaps from overflowing.
        lines.append(entry(qint64(pos.x) - first.x, qint64(pos.y) - first.y, pos));
    }
    lines.append(QStringLiteral("}"));
    return lines.join(QLatin1Char('\n'));
}

QString make_complete_call(const PosList &poslist, const FormatConfig &config)
{
    // The empty check comes before the similarity read, so an empty list gives the message even
    // when the similarity setting is bad.
    if (poslist.points.isEmpty())
        return QStringLiteral("-- 至少需要取 1 个点色");
    // A similarity that is not a whole number throws FormatError here, which fails only this rule.
    const int similarity = setting_values::read_whole_number(config, QStringLiteral("similarity"));
    // The dictionary text is built by the first rule's maker, so both rules always show the same
    // table.
    return QStringLiteral("local colors = ") + make_dictionary(poslist, config) +
           QStringLiteral("\n\nlocal x, y = findColors(colors, ") + QString::number(similarity) +
           QStringLiteral(", {0, 0, screen.w, screen.h})\n"
                          "if x ~= -1 then\n"
                          "    -- 找到了\n"
                          "    print(\"Found at:\", x, y)\n"
                          "else\n"
                          "    -- 没找到\n"
                          "    print(\"Not found\")\n"
                          "end");
}

} // namespace

VykBinDictFormat::VykBinDictFormat()
    : m_settings(make_settings()),
      m_rules{{make_dictionary, {}, std::nullopt, QStringLiteral("findColors 参数")},
              {make_complete_call, {}, std::nullopt, QStringLiteral("完整调用代码")}}
{
    // It is called last, once both lists are filled; virtual calls made from a constructor resolve
    // to this class's overrides.
    init_config();
}

QString VykBinDictFormat::name() const
{
    return QStringLiteral("VYK-Bin-Dict");
}

QString VykBinDictFormat::description() const
{
    return QStringLiteral("Zendrix 二进制找色字典格式");
}

QList<SettingRule> VykBinDictFormat::settings_rules() const
{
    return m_settings;
}

QList<ScriptRule> VykBinDictFormat::script_rules() const
{
    return m_rules;
}

QString VykBinDictFormat::format_single(const PosColor &pos, const PosList &) const
{
    // A single point gets absolute coordinates, braces and no trailing comma, and no settings are
    // read.
    return QStringLiteral("{%1, %2, 0x").arg(pos.x).arg(pos.y) + format_text::hex6(pos.rgb()) +
           QStringLiteral("}");
}
