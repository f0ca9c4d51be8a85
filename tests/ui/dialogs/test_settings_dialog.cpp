/*
 * Drives SettingsDialog through its accessors and checks both the widgets it shows and what
 * reaches config(), the skin manager and the code-theme manager. init() clears the store on both
 * sides of resetting the two themes, so each case starts from defaults with a dark skin. stored()
 * snapshots every key, so a case can prove that nothing was written. The cases cover loading
 * stored values, cancelling versus confirming, delayed restyling for size and font steps, and
 * themes that apply at once through listeners. A shown dialog is used for the layout and painting
 * checks.
 */
#include "common/test_support.h"
#include "core/config.h"
#include "ui/modules/dialogs/settings_dialog.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/skin/code_themes.h"
#include "ui/skin/fonts.h"
#include "ui/skin/skin_manager.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QtTest>

namespace {

// Every key of the store with its value, to see that nothing was written.
QMap<QString, QVariant> stored()
{
    // Keyed by the store's own key paths, so QMap equality between two snapshots catches added,
    // removed and changed keys alike.
    QMap<QString, QVariant> all;
    config().sync();
    for (const QString &key : config().settings().allKeys())
        all.insert(key, config().settings().value(key));
    return all;
}

// Collects the item data (theme ids), not the shown text, so the result can be compared with
// CodeTheme names.
QStringList list_names(const QComboBox *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->itemData(i).toString();
    return names;
}

// findChildren searches recursively, so labels nested in group boxes and layouts are included.
QStringList label_texts(const QDialog &dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // The theme setters in between may store their choices, so the second clear leaves an empty
    // store while both managers stay in their dark state.
    void init()
    {
        config().clear();
        code_theme_manager().set_theme(QStringLiteral("default_dark"));
        set_theme(QStringLiteral("dark"));
        config().clear();
    }

    // Saving screenshots is off (id 0) by default, which is why the path field and browse button
    // start disabled.
    void starts_from_the_defaults()
    {
        SettingsDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设置"));
        QCOMPARE(dialog.save_group()->checkedId(), 0);
        QVERIFY(!dialog.path_field()->isEnabled());
        QVERIFY(!dialog.browse_button()->isEnabled());
        QCOMPARE(dialog.zoom_list()->currentText(), QStringLiteral("100%"));
        QCOMPARE(dialog.orientation_group()->checkedId(), 0);
        QCOMPARE(dialog.appearance_group()->checkedId(), 0);
        QCOMPARE(dialog.size_field()->value(), 12);
        QCOMPARE(dialog.size_field()->suffix(), QStringLiteral(" pt"));
        QCOMPARE(dialog.log_mode_group()->checkedId(), 0);
        QVERIFY(dialog.timestamp_box()->isChecked());
        QVERIFY(label_texts(dialog).contains(QStringLiteral("日志接收方式 (重启生效)")));
        QVERIFY(dialog.font_list()->count() > 0);
    }

    // Each stored value maps to a widget state: 1.5 shows as "150%", "light" is appearance id 1,
    // and "injection" is log mode id 1.
    void loads_what_is_stored()
    {
        config().set_theme(QStringLiteral("light"));
        config().set_default_zoom(1.5);
        config().set_screen_orientation(2);
        config().set_screenshot_need_save(true);
        config().set_screenshot_save_path(QStringLiteral("/shots"));
        config().set_log_mode(QStringLiteral("injection"));
        config().set_log_show_timestamp(false);
        config().set_editor_font_size(20);
        SettingsDialog dialog;
        QCOMPARE(dialog.appearance_group()->checkedId(), 1);
        QCOMPARE(dialog.zoom_list()->currentText(), QStringLiteral("150%"));
        QCOMPARE(dialog.orientation_group()->checkedId(), 2);
        QCOMPARE(dialog.save_group()->checkedId(), 1);
        QVERIFY(dialog.path_field()->isEnabled());
        QCOMPARE(dialog.path_field()->text(), QStringLiteral("/shots"));
        QCOMPARE(dialog.log_mode_group()->checkedId(), 1);
        QVERIFY(!dialog.timestamp_box()->isChecked());
        QCOMPARE(dialog.size_field()->value(), 20);
        // A light appearance lists the light colour themes.
        QCOMPARE(list_names(dialog.code_theme_list()).first(), QStringLiteral("default_light"));
    }

    // The font list shows the family the editor really draws with: the stored one when this
    // machine has it, else the installed family put in its place (the default names a macOS
    // font).
    void shows_the_code_font_in_use_data()
    {
        // An empty row keeps the default font; "*" is replaced while the case runs by the last
        // installed programming font, because that list is only known on the machine running the
        // test.
        QTest::addColumn<QString>("stored");
        QTest::newRow("default") << QString();
        QTest::newRow("missing family") << "No Such Font";
        QTest::newRow("installed family") << "*";
    }
    void shows_the_code_font_in_use()
    {
        QFETCH(QString, stored);
        if (stored == QLatin1String("*")) {
            const QStringList installed = get_available_fonts();
            if (installed.isEmpty())
                QSKIP("no programming font installed here");
            stored = installed.last();
        }
        // An empty value writes nothing, so the dialog resolves the stored default.
        if (!stored.isEmpty())
            config().set_editor_font(stored);
        SettingsDialog dialog;
        const QString shown = dialog.font_list()->currentText();
        // Whatever is stored, the shown family must be installed and must be the one the code font
        // resolves to. Only an installed stored family must be shown as itself.
        QVERIFY2(QFontDatabase::hasFamily(shown), qPrintable(shown));
        QCOMPARE(shown, get_font_family(QStringLiteral("code")));
        QCOMPARE(QFontInfo(get_font(QStringLiteral("code"))).family(), shown);
        if (QFontDatabase::hasFamily(stored))
            QCOMPARE(shown, stored);
    }

    // With the stored default (a font this machine lacks), changing the size and confirming
    // leaves the editors there are and one opened afterwards with the same font and line height.
    void an_editor_opened_after_confirming_matches_the_others()
    {
        // The first editor is made before the dialog and the second after confirming, so they read
        // the font settings before and after the size change.
        LuaEditor before;
        SettingsDialog dialog;
        dialog.size_field()->setValue(dialog.size_field()->value() + 5);
        QTest::mouseClick(dialog.confirm_button(), Qt::LeftButton);
        LuaEditor after;
        QCOMPARE(QFontInfo(after.font()).family(), QFontInfo(before.font()).family());
        QCOMPARE(after.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL),
                 before.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL));
    }

    void opening_and_cancelling_changes_nothing()
    {
        // Neither value fits a widget: the font is not installed, and 0.33 is not a listed zoom.
        // Cancelling must not write back what the dialog shows in their place.
        config().set_editor_font(QStringLiteral("No Such Font"));
        config().set_default_zoom(0.33);
        const auto before = stored();
        SettingsDialog dialog;
        QTest::mouseClick(dialog.cancel_button(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(stored(), before);
    }

    void confirming_stores_every_choice()
    {
        // 0.33 is not in the list, so the dialog selects "25%", and confirming stores 0.25 even
        // though the zoom was never touched.
        config().set_default_zoom(0.33);
        SettingsDialog dialog;
        // settings_changed must fire exactly once per confirm, however many fields changed.
        QSignalSpy changed(&dialog, &SettingsDialog::settings_changed);
        QCOMPARE(dialog.zoom_list()->currentText(), QStringLiteral("25%"));
        dialog.save_group()->button(1)->click();
        QVERIFY(dialog.path_field()->isEnabled());
        dialog.path_field()->setText(QStringLiteral("/tmp/shots"));
        dialog.orientation_group()->button(1)->click();
        dialog.log_mode_group()->button(1)->click();
        dialog.timestamp_box()->setChecked(false);
        QTest::mouseClick(dialog.confirm_button(), Qt::LeftButton);

        QCOMPARE(changed.size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Every check after this reads the store again, not the dialog, so each value must have
        // been written on confirm.
        config().reopen();
        QCOMPARE(config().default_zoom(), 0.25);
        QVERIFY(config().screenshot_need_save());
        QCOMPARE(config().screenshot_save_path(), QStringLiteral("/tmp/shots"));
        QCOMPARE(config().screen_orientation(), 1);
        QCOMPARE(config().log_mode(), QStringLiteral("injection"));
        QVERIFY(!config().log_show_timestamp());
        // The store was cleared in init, so the stored font is whatever family the list settled
        // on.
        QCOMPARE(config().editor_font(), dialog.font_list()->currentText());
        // The size field was never changed, so it stores the default 12.
        QCOMPARE(config().editor_font_size(), 12);
    }

    // Each step is stored at once; the window restyles once the steps settle, or when the
    // dialog closes, never once per step.
    void size_and_font_steps_restyle_once_they_settle()
    {
        // The listener records how often the skin restyles and which code-font size it saw at that
        // moment.
        int calls = 0;
        int seen_size = 0;
        skin_manager().add_listener(this, [&] {
            ++calls;
            seen_size = get_font(QStringLiteral("code")).pointSize();
        });
        {
            SettingsDialog dialog;
            // Every step is written to the store at once, as the reopen shows, yet none of them
            // restyles.
            for (int size = 13; size <= 16; ++size) {
                dialog.size_field()->setValue(size);
                config().reopen();
                QCOMPARE(config().editor_font_size(), size);
            }
            QCOMPARE(calls, 0);
            QVERIFY(dialog.restyle_pending());
            // QTRY_COMPARE keeps the event loop running until the settle delay fires. Exactly one
            // restyle then carries the last size, 16.
            QTRY_COMPARE(calls, 1);
            QCOMPARE(seen_size, 16);
            QVERIFY(!dialog.restyle_pending());

            // Needs at least two fonts. Choosing another font changes the code family at once but
            // does not restyle by itself.
            if (dialog.font_list()->count() > 1) {
                const QString other = dialog.font_list()->itemText(1);
                dialog.font_list()->setCurrentIndex(1);
                QCOMPARE(get_font_family(QStringLiteral("code")), other);
                QCOMPARE(calls, 1);
            }
            // Cancelling forces the pending restyle at once instead of waiting. The step it
            // carries (17) stays stored, because each step was already written.
            dialog.size_field()->setValue(17);
            QTest::mouseClick(dialog.cancel_button(), Qt::LeftButton);
            // Closing does not wait for the steps to settle.
            QCOMPARE(calls, 2);
            QCOMPARE(seen_size, 17);
        }
        // Destroying the dialog adds no third restyle.
        QCOMPARE(calls, 2);
        // The listener captures local variables by reference, so it is removed before they go out
        // of scope.
        skin_manager().remove_listener(this);
        config().reopen();
        QCOMPARE(config().editor_font_size(), 17);
    }

    // The labels of the rows share one column, so the controls beside them start in one line.
    void row_controls_line_up()
    {
        // Geometry is only final once the dialog is shown and laid out.
        SettingsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QWidget *> controls = {dialog.zoom_list(),
                                           dialog.orientation_group()->button(0),
                                           dialog.appearance_group()->button(0),
                                           dialog.code_theme_list(),
                                           dialog.font_list(),
                                           dialog.size_field(),
                                           dialog.log_mode_group()->button(0)};
        // The zoom list's x in dialog coordinates is the reference. Each radio group is judged by
        // its first button.
        const int left = controls.first()->mapTo(&dialog, QPoint(0, 0)).x();
        for (QWidget *control : controls)
            QVERIFY2(control->mapTo(&dialog, QPoint(0, 0)).x() == left,
                     qPrintable(QStringLiteral("%1 at %2, not %3")
                                    .arg(QString::fromLatin1(control->metaObject()->className()))
                                    .arg(control->mapTo(&dialog, QPoint(0, 0)).x())
                                    .arg(left)));
    }

    // The drop-downs and the size field draw their arrows: the arrow areas hold pixels of the
    // text colour, not only the field's background.
    void lists_and_size_field_show_their_arrows_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }

    void lists_and_size_field_show_their_arrows()
    {
        QFETCH(QString, theme);
        set_theme(theme);
        SettingsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QColor background = get_qcolor(QStringLiteral("bg_primary"));
        // Counts pixels in the rightmost from_right logical pixels whose lightness differs from
        // the background by more than 60. grab() returns device pixels, so the width is scaled by
        // the ratio: at ratio 2, from_right 20 scans the last 40 columns.
        const auto arrow_ink = [&background](QWidget *field, int from_right) {
            const QImage image = field->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            int ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = image.width() - int(from_right * ratio); x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (qAbs(pixel.lightness() - background.lightness()) > 60)
                        ++ink;
                }
            return ink;
        };
        // A few pixels are enough to show that an arrow was painted; a bare field would give none.
        QVERIFY2(arrow_ink(dialog.zoom_list(), 20) > 4, "no arrow on the drop-down");
        QVERIFY2(arrow_ink(dialog.size_field(), 18) > 4, "no arrows on the size field");
        set_theme(QStringLiteral("dark"));
    }

    void colour_theme_applies_at_once_through_its_listeners()
    {
        config().set_theme(QStringLiteral("dark"));
        int calls = 0;
        // Counts how often the code-theme manager notifies its listeners.
        code_theme_manager().add_listener(this, [&calls] { ++calls; });
        SettingsDialog dialog;
        // Opening the dialog alone must not apply a theme.
        QCOMPARE(calls, 0);
        // The entry is found by its data (the theme id), not by its shown name.
        dialog.code_theme_list()->setCurrentIndex(
            dialog.code_theme_list()->findData(QStringLiteral("monokai")));
        // The listener captures calls by reference, so it is removed before anything else can
        // notify it.
        code_theme_manager().remove_listener(this);
        QCOMPARE(calls, 1);
        QCOMPARE(code_theme_manager().current_theme().name, QStringLiteral("monokai"));
        config().reopen();
        // The choice is stored under Editor/code_theme.
        QCOMPARE(config().get_string(QStringLiteral("Editor"), QStringLiteral("code_theme")),
                 QStringLiteral("monokai"));
    }

    // Skin, code theme and stored appearance all start light before switching to dark (button id
    // 2).
    void dark_appearance_brings_a_dark_colour_theme()
    {
        set_theme(QStringLiteral("light"));
        code_theme_manager().set_theme(QStringLiteral("default_light"));
        config().set_theme(QStringLiteral("light"));
        int skin_calls = 0;
        skin_manager().add_listener(this, [&skin_calls] { ++skin_calls; });
        SettingsDialog dialog;
        dialog.appearance_group()->button(2)->click();
        skin_manager().remove_listener(this);

        QCOMPARE(skin_manager().theme_name(), QStringLiteral("dark"));
        // Switching may restyle more than once, so only at least one call is required.
        QVERIFY(skin_calls >= 1);
        QCOMPARE(code_theme_manager().current_theme().name, QStringLiteral("default_dark"));
        QCOMPARE(dialog.code_theme_list()->currentData().toString(),
                 QStringLiteral("default_dark"));
        // The list must hold exactly the dark themes, in the manager's order.
        QStringList dark;
        for (const CodeTheme &t : code_theme_manager().dark_themes())
            dark << t.name;
        QCOMPARE(list_names(dialog.code_theme_list()), dark);
        config().reopen();
        QCOMPARE(config().theme(), QStringLiteral("dark"));

        // Back to light with a light-coloured theme chosen meanwhile keeps nothing dark.
        dialog.appearance_group()->button(1)->click();
        // Going back to light swaps the dark code theme for default_light.
        QCOMPARE(code_theme_manager().current_theme().name, QStringLiteral("default_light"));
    }

    void system_appearance_follows_the_detected_theme()
    {
        config().set_theme(QStringLiteral("dark"));
        SettingsDialog dialog;
        // Button 0 stores "system" and applies whatever SkinManager::detect_theme() reports.
        dialog.appearance_group()->button(0)->click();
        config().reopen();
        QCOMPARE(config().theme(), QStringLiteral("system"));
        QCOMPARE(skin_manager().theme_name(), SkinManager::detect_theme());
    }
};

// QTEST_MAIN provides main() with a Qt application object; the moc include below supplies the
// Q_OBJECT code of this .cpp.
QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
