/*
 * Checks that the format settings dialog builds one labelled editor per setting rule, with the
 * rule's key as the editor's object name, and that edits reach the format and the config store
 * only when the dialog is confirmed. Two local CustomFormat subclasses supply the rules. One
 * covers every setting type, with and without bounds. The other has a single text rule whose label
 * and description come from the test data. The helpers look up editors by key and read the
 * first-column labels of the grid, and each test starts from an emptied store so that values saved
 * by one confirm never reach the next.
 */
#include "common/shown_text.h"
#include "common/test_support.h"
#include "core/config.h"
#include "formats/format_manager.h"
#include "formats/xy_color_format.h"
#include "ui/modules/dialogs/format_config_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Builds every literal from UTF-8, so the Chinese texts compare equal to what the widgets hold.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Serves as both name and description, so it appears in the expected window title and in the store
// section "CF_" + NAME.
const QString NAME = s("全部类型");

// One setting of every type, with and without bounds.
class EveryTypeFormat : public CustomFormat
{
public:
    // Calls init_config in the constructor, so the format has its config before a dialog or
    // set_config reads it. The tests expect the editors to start at the rule defaults.
    EveryTypeFormat() { init_config(); }
    QString name() const override { return NAME; }
    QString description() const override { return NAME; }
    QList<SettingRule> settings_rules() const override
    {
        // Bounded number rule, 1 to 20 with default 5, so its editor is a QSpinBox. The stored
        // text "many" falls back to this 5.
        SettingRule count =
            SettingRule::make(s("count"), s("次数"), SettingType::NUMBER, 5, s("重复次数"));
        count.min_value = 1;
        count.max_value = 20;
        // The default is the first of three options. The confirm test picks index 2, which is "中".
        SettingRule choice =
            SettingRule::make(s("choice"), s("模式"), SettingType::SELECT, s("快"));
        choice.options = QStringList{s("快"), s("慢"), s("中")};
        // Slider bounded to 10..60 in steps of 5, default 40. Stored values outside the range or
        // of the wrong kind are expected to clamp to these bounds or fall back to the default.
        SettingRule level = SettingRule::make(s("level"), s("级别"), SettingType::SLIDER, 40);
        level.min_value = 10;
        level.max_value = 60;
        level.step = 5;
        // The list order is the row order in the grid. "ratio" has a double default, so it gets a
        // QDoubleSpinBox while "count" gets a QSpinBox, and "open_slider" has no bounds, so it is
        // expected to get 0..100 with step 1.
        return {
            SettingRule::make(s("word"), s("文字"), SettingType::STRING, s("默认文字")),
            count,
            SettingRule::make(s("ratio"), s("比例"), SettingType::NUMBER, 1.5),
            SettingRule::make(s("flag"), s("开关"), SettingType::BOOLEAN, true),
            choice,
            level,
            SettingRule::make(s("open_slider"), s("无界"), SettingType::SLIDER, 30),
        };
    }
    // Returns nothing because only the settings are exercised here.
    QString format_single(const PosColor &, const PosList &) const override { return {}; }
};

// One text setting whose label and description are given.
class OneRuleFormat : public CustomFormat
{
public:
    // The label and description are stored before init_config runs, so settings_rules can hand
    // them out from the start.
    OneRuleFormat(const QString &label, const QString &description)
        : m_label(label), m_description(description)
    {
        init_config();
    }
    QString name() const override { return NAME; }
    QString description() const override { return NAME; }
    QList<SettingRule> settings_rules() const override
    {
        // With a single rule, its label sits at grid row 0, column 0, and its description becomes
        // the tooltip of the "word" editor.
        return {SettingRule::make(s("word"), m_label, SettingType::STRING, s("x"), m_description)};
    }
    QString format_single(const PosColor &, const PosList &) const override { return {}; }

private:
    QString m_label;
    QString m_description;
};

// Finds the widget named `key`. If that widget is not a T, it searches the widget's children. For
// a slider setting, this lets both find<QSlider> and find<QSpinBox> on "level" reach the pair
// under that key. Returns null when no widget has the name.
template <typename T> T *find(const QDialog &dialog, const QString &key)
{
    QWidget *editor = dialog.findChild<QWidget *>(key);
    if (!editor)
        return nullptr;
    if (auto *direct = qobject_cast<T *>(editor))
        return direct;
    return editor->findChild<T *>();
}

// Collects the text of column 0 in each grid row, skipping empty cells. It expects each of those
// cells to hold a QLabel.
QStringList row_labels(const QDialog &dialog)
{
    QStringList labels;
    const auto *grid = dialog.findChild<QGridLayout *>();
    // A null grid ends the loop at once, so a dialog without a grid yields an empty list.
    for (int row = 0; grid && row < grid->rowCount(); ++row) {
        if (auto *item = grid->itemAtPosition(row, 0))
            labels.append(qobject_cast<QLabel *>(item->widget())->text());
    }
    return labels;
}

} // namespace

class TestFormatConfigDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    // QtTest runs init before every test function, so each one starts with an empty store.
    void init() { config().clear(); }

    void builds_one_row_per_setting()
    {
        const auto format = std::make_shared<EveryTypeFormat>();
        const FormatConfigDialog dialog(format);
        QCOMPARE(dialog.windowTitle(), s("自定义格式 [全部类型] 的参数设置"));
        QCOMPARE(dialog.size(), QSize(500, 400));
        QVERIFY(dialog.isModal());
        // Seven rules give seven rows, in rule order.
        QCOMPARE(row_labels(dialog), QStringList({s("文字"), s("次数"), s("比例"), s("开关"),
                                                  s("模式"), s("级别"), s("无界")}));

        QCOMPARE(find<QLineEdit>(dialog, s("word"))->placeholderText(), s("默认文字"));
        auto *count = find<QSpinBox>(dialog, s("count"));
        QCOMPARE(count->minimum(), 1);
        QCOMPARE(count->maximum(), 20);
        QCOMPARE(count->value(), 5);
        // The rule's last argument becomes the editor's tooltip.
        QCOMPARE(shown_text::tooltip(count->toolTip()), s("重复次数"));
        auto *ratio = find<QDoubleSpinBox>(dialog, s("ratio"));
        QVERIFY(ratio);
        // A number rule without bounds is expected to get ±999999 with two decimals.
        QCOMPARE(ratio->decimals(), 2);
        QCOMPARE(ratio->minimum(), -999999.0);
        QCOMPARE(ratio->maximum(), 999999.0);
        QCOMPARE(ratio->value(), 1.5);
        QVERIFY(find<QCheckBox>(dialog, s("flag"))->isChecked());
        // The checkbox carries no text of its own because its label is already in the grid column.
        QCOMPARE(find<QCheckBox>(dialog, s("flag"))->text(), QString());
        QCOMPARE(find<QComboBox>(dialog, s("choice"))->currentText(), s("快"));
        QCOMPARE(find<QComboBox>(dialog, s("choice"))->count(), 3);

        auto *level = find<QSlider>(dialog, s("level"));
        QCOMPARE(level->minimum(), 10);
        QCOMPARE(level->maximum(), 60);
        QCOMPARE(level->singleStep(), 5);
        QCOMPARE(level->value(), 40);
        // Same key, different type: the companion spin box shows the slider's 40.
        QCOMPARE(find<QSpinBox>(dialog, s("level"))->value(), 40);
        auto *open = find<QSlider>(dialog, s("open_slider"));
        QCOMPARE(open->minimum(), 0);
        QCOMPARE(open->maximum(), 100);
        QCOMPARE(open->singleStep(), 1);
    }

    // What a format's script writes is shown as written, never read as markup.
    void script_texts_show_as_written_data()
    {
        // Each row gives markup-like text. If it were rendered, "<b>宽度</b>" would lose its tags
        // and "a &lt; b" would turn into "a < b".
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        QTest::newRow("tags") << s("<b>宽度</b>") << s("<i>说明</i>");
        QTest::newRow("entities") << s("a &lt; b") << s("&amp; 与 &nbsp;");
        QTest::newRow("comparison") << s("x < y > z") << s("<img src=x>");
    }

    void script_texts_show_as_written()
    {
        QFETCH(QString, label);
        QFETCH(QString, description);
        const FormatConfigDialog dialog(std::make_shared<OneRuleFormat>(label, description));
        const auto *grid = dialog.findChild<QGridLayout *>();
        QVERIFY(grid && grid->itemAtPosition(0, 0));
        // Compares what the label shows with the raw text, so any markup interpretation makes the
        // comparison fail.
        QCOMPARE(shown_text::label(qobject_cast<QLabel *>(grid->itemAtPosition(0, 0)->widget())),
                 label);
        QCOMPARE(shown_text::tooltip(find<QLineEdit>(dialog, s("word"))->toolTip()), description);
    }

    void slider_and_spin_box_follow_each_other()
    {
        const FormatConfigDialog dialog(std::make_shared<EveryTypeFormat>());
        auto *slider = find<QSlider>(dialog, s("level"));
        auto *spin = find<QSpinBox>(dialog, s("level"));
        // Moving either widget moves the other. get_config reads the editors directly, so 15 is
        // seen without confirming.
        slider->setValue(55);
        QCOMPARE(spin->value(), 55);
        spin->setValue(15);
        QCOMPARE(slider->value(), 15);
        QCOMPARE(dialog.get_config().value(s("level")), QVariant(15));
    }

    void built_in_format_form()
    {
        // Uses the built-in format. Its eleven rules must appear in order, and the similarity
        // slider must be bounded 10..100 at 90.
        const FormatConfigDialog dialog(std::make_shared<XYColorFormat>());
        QCOMPARE(
            row_labels(dialog),
            QStringList({s("预设相似度"), s("空格补齐"), s("换行格式"), s("色偏模式"),
                         s("预设色偏"), s("VYKDo 动作"), s("VYKDo 自定义代码"), s("预设 OCR 语言"),
                         s("测试时旋转方向"), s("储存小图片路径"), s("储存小图片后生成代码")}));
        auto *similarity = find<QSlider>(dialog, s("similarity"));
        QCOMPARE(similarity->minimum(), 10);
        QCOMPARE(similarity->maximum(), 100);
        QCOMPARE(similarity->value(), 90);
    }

    // Edits every kind of editor, confirms, and reads the values back from the store the way a
    // restart does: each comes back with its setting's type.
    void confirm_applies_and_stores_typed_values()
    {
        const auto format = std::make_shared<EveryTypeFormat>();
        FormatConfigDialog dialog(format);
        QSignalSpy changed(&dialog, &FormatConfigDialog::config_changed);

        find<QLineEdit>(dialog, s("word"))->setText(s("新文字"));
        find<QSpinBox>(dialog, s("count"))->setValue(12);
        find<QDoubleSpinBox>(dialog, s("ratio"))->setValue(2.25);
        find<QCheckBox>(dialog, s("flag"))->setChecked(false);
        find<QComboBox>(dialog, s("choice"))->setCurrentIndex(2);
        find<QSlider>(dialog, s("level"))->setValue(25);
        // Editing does not touch the format before confirm: count still reads the default 5.
        QCOMPARE(format->get_config(s("count")), QVariant(5));

        QTest::mouseClick(dialog.findChild<QPushButton *>(s("confirmButton")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // "open_slider" was never edited, so it keeps its default 30. "choice" index 2 gives "中".
        const FormatConfig expected{
            {s("word"), s("新文字")}, {s("count"), 12}, {s("ratio"), 2.25},    {s("flag"), false},
            {s("choice"), s("中")},   {s("level"), 25}, {s("open_slider"), 30}};
        // config_changed fires once, carrying the whole edited config.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<FormatConfig>(), expected);
        QCOMPARE(format->get_all_config(), expected);

        // A store that keeps only texts hands them back as texts.
        const QString section = s("CF_") + NAME;
        // Each value is first checked as stored with its type, then overwritten by its text form.
        // For example, 12 becomes "12" and false becomes "false".
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(config().get(section, it.key()), it.value());
            config().set(section, it.key(), it.value().toString());
        }
        // Registering a fresh format with a manager must turn those texts back into their typed
        // values. For example, "2.25" must come back as a double equal to 2.25.
        const auto reloaded = std::make_shared<EveryTypeFormat>();
        FormatManager manager;
        manager.register_format(reloaded);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QVariant value = reloaded->get_config(it.key());
            QCOMPARE(value.typeId(), it.value().typeId());
            QCOMPARE(value, it.value());
        }
    }

    void unknown_choice_shows_and_stores_the_first_option()
    {
        const auto format = std::make_shared<EveryTypeFormat>();
        // A value that is not among the options makes the combo show the first option, and
        // confirming stores that option.
        format->set_config(s("choice"), s("已删除的选项"));
        FormatConfigDialog dialog(format);
        QCOMPARE(find<QComboBox>(dialog, s("choice"))->currentText(), s("快"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(s("confirmButton")), Qt::LeftButton);
        QCOMPARE(format->get_config(s("choice")), QVariant(s("快")));
        QCOMPARE(config().get(s("CF_") + NAME, s("choice")), QVariant(s("快")));
    }

    void empty_text_shows_its_default_as_placeholder_and_stays_empty()
    {
        const auto format = std::make_shared<EveryTypeFormat>();
        // An empty value stays empty, with the default shown only as placeholder text. Confirming
        // stores the empty string, not the default.
        format->set_config(s("word"), QString());
        FormatConfigDialog dialog(format);
        auto *edit = find<QLineEdit>(dialog, s("word"));
        QCOMPARE(edit->text(), QString());
        QCOMPARE(edit->placeholderText(), s("默认文字"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(s("confirmButton")), Qt::LeftButton);
        QCOMPARE(config().get(s("CF_") + NAME, s("word")), QVariant(QString()));
    }

    void unusable_stored_numbers_fall_back_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("shown");
        // 33.9 truncates to 33. "-0.5" lies below the minimum and shows 10. "abc" cannot be read,
        // so it shows the default 40. 500 clamps to 60. For count, "many" gives the default 5.
        QTest::newRow("slider real") << s("level") << QVariant(33.9) << 33;
        QTest::newRow("slider real text") << s("level") << QVariant(s("-0.5")) << 10;
        QTest::newRow("slider text") << s("level") << QVariant(s("abc")) << 40;
        QTest::newRow("slider above range") << s("level") << QVariant(500) << 60;
        QTest::newRow("number text") << s("count") << QVariant(s("many")) << 5;
    }
    void unusable_stored_numbers_fall_back()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(int, shown);
        const auto format = std::make_shared<EveryTypeFormat>();
        format->set_config(key, value);
        const FormatConfigDialog dialog(format);
        // The same lookup works for "count", a plain spin box, and for "level", the spin box
        // beside the slider.
        QCOMPARE(find<QSpinBox>(dialog, key)->value(), shown);
        QCOMPARE(dialog.get_config().value(key), QVariant(shown));
    }

    // After cancel, the format, the signal spy and the store must all be untouched. childGroups is
    // empty because init emptied the store.
    void cancel_changes_nothing()
    {
        const auto format = std::make_shared<XYColorFormat>();
        const FormatConfig before = format->get_all_config();
        FormatConfigDialog dialog(format);
        QSignalSpy changed(&dialog, &FormatConfigDialog::config_changed);
        find<QSlider>(dialog, s("similarity"))->setValue(55);
        find<QCheckBox>(dialog, s("space_padding"))->setChecked(false);
        find<QLineEdit>(dialog, s("color_offset"))->setText(s("202020"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(s("cancelButton")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(format->get_all_config(), before);
        QCOMPARE(changed.count(), 0);
        QVERIFY(config().settings().childGroups().isEmpty());
    }
};

QTEST_MAIN(TestFormatConfigDialog)
#include "test_format_config_dialog.moc"
