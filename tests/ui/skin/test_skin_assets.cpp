/*
 * Checks the font and icon assets that the skin layer loads from the program's base folder. Each
 * test points app_paths at the ctest runtime folder or at a temporary folder. It then calls
 * init_fonts, load_fonts_from, has_icon or load_icon and checks the results against QFontDatabase
 * or the decoded images. cleanup restores the runtime base folder after every test, so a test that
 * moves it cannot affect the next one. The order of the first font tests matters: Qt runs the
 * slots in declaration order, and those tests rely on running before anything loads the shipped
 * fonts folder.
 */
#include "common/test_support.h"
#include "core/app_paths.h"
#include "ui/skin/app_style.h"
#include "ui/skin/fonts.h"
#include "ui/skin/icons.h"
#include "ui/skin/skin_manager.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every icon file the program refers to by name.
const QStringList PNG_ICONS{
    "icon_settings_512px.png",    "icon_device_512px.png",      "icon_screenshot_512px.png",
    "icon_colorpicker_512px.png", "icon_nodetree_512px.png",    "icon_jsdebug_512px.png",
    "icon_theme_dark_512px.png",  "icon_theme_light_512px.png", "icon_docs_512px.png",
    "icon_help_512px.png",        "icon_about_512px.png",       "icon_open_512px.png",
    "icon_save_512px.png",        "icon_zoom_in_512px.png",     "icon_zoom_out_512px.png",
    "icon_one_to_one_512px.png",  "icon_rotate_left_512px.png", "icon_rotate_right_512px.png",
    "icon_new_512px.png",         "icon_search_512px.png",      "icon_replace_512px.png",
    "icon_jump_512px.png",        "icon_play_512px.png",        "icon_stop_512px.png",
    "icon_syncheck_512px.png",    "icon_encript_512px.png",
};
// Names are relative to the icons folder, and some sit in a subfolder, so a name with a slash must
// resolve too.
const QStringList SVG_ICONS{
    "arrow_up.svg",
    "arrow_down.svg",
    "arrow_up_light.svg",
    "arrow_down_light.svg",
    "icon_folder_add.svg",
    "file_icons/lua.svg",
    "file_icons/javascript.svg",
    "file_icons/json.svg",
    "file_icons/text.svg",
    "file_icons/html.svg",
    "file_icons/css.svg",
    "file_icons/markdown.svg",
    "file_icons/shell.svg",
    "file_icons/image.svg",
    "file_icons/archive.svg",
    "file_icons/file.svg",
    "file_icons/folder.svg",
};

// Counts exact matches, so a test can prove a family is listed once and not merely present.
int count_of(const QStringList &list, const QString &family)
{
    return int(list.count(family));
}

} // namespace

class TestSkinAssets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // An empty runtime folder means the binary was not started by ctest; every shipped-asset
        // test reads from that folder, so the run stops here.
        test_support::isolate();
        QVERIFY2(!test_support::runtime_dir().isEmpty(), "run through ctest");
    }
    // Runs after every test function, undoing any set_base_dir a test made.
    void cleanup() { app_paths::set_base_dir(test_support::runtime_dir()); }

    // Runs first: nothing may be loaded before init_fonts() has seen a real folder.
    void missing_or_empty_fonts_folder_loads_nothing()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // At first the temporary base has no assets folder at all.
        app_paths::set_base_dir(empty.path());
        QVERIFY(init_fonts().isEmpty());
        // Then it gets a fonts folder that holds only a text file, which must still yield no
        // family.
        QVERIFY(QDir().mkpath(empty.path() + "/assets/fonts"));
        QFile junk(empty.path() + "/assets/fonts/notes.txt");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a font");
        junk.close();
        QVERIFY(init_fonts().isEmpty());
        QVERIFY(get_loaded_fonts().isEmpty());

        // With nothing loaded, every offered family must be one the system font database already
        // knows, compared case-insensitively.
        const QStringList known = QFontDatabase::families();
        for (const QString &family : get_available_fonts())
            QVERIFY2(known.contains(family, Qt::CaseInsensitive), qPrintable(family));
    }

    void broken_font_file_is_skipped()
    {
        QTemporaryDir dir;
        QFile bad(dir.path() + "/Broken-Regular.ttf");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // 4096 bytes of 0x7f form no valid font header, so loading the folder must report no
        // family at all.
        bad.write(QByteArray(4096, '\x7f'));
        bad.close();
        QVERIFY(load_fonts_from(dir.path()).isEmpty());
    }

    // Debian ships some programming fonts (Inconsolata) only as OpenType .otf files. Runs before
    // anything loads the shipped folder, so the family can only have come from this folder.
    void opentype_font_files_load()
    {
        const QDir shipped(test_support::runtime_dir() + "/assets/fonts");
        // Takes the first .otf by name, so repeated runs pick the same file.
        const QStringList files = shipped.entryList({"*.otf"}, QDir::Files, QDir::Name);
        if (files.isEmpty())
            QSKIP("the build found no .otf programming font to ship");
        QTemporaryDir dir;
        QVERIFY(QFile::copy(shipped.filePath(files.first()), dir.path() + "/" + files.first()));
        // The expected family comes from registering the shipped file directly; addApplicationFont
        // returns -1 on failure.
        const int id = QFontDatabase::addApplicationFont(shipped.filePath(files.first()));
        QVERIFY(id >= 0);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // Removed again at once so the database does not keep the family, which would make the
        // next check pass without load_fonts_from.
        QFontDatabase::removeApplicationFont(id);
        QVERIFY(!families.isEmpty());
        // Loading the temporary copy must report that same family.
        QVERIFY2(load_fonts_from(dir.path()).contains(families.first()),
                 qPrintable(families.first()));
    }

    // Where the named families are missing (they are, off macOS) the fallback must still be
    // fixed-pitch for code and for the style sheets' monospace lists, and not for the UI lists.
    void family_lists_fall_back_to_their_kind_data()
    {
        QTest::addColumn<QString>("css_families");
        QTest::addColumn<bool>("fixed");
        // Two fixed lists of monospace names expect a fixed-pitch match; the family list behind
        // the "ui" token expects a proportional one.
        QTest::newRow("status line") << "Menlo, Monaco, Consolas, 'Courier New'" << true;
        QTest::newRow("cursor line") << "Menlo, Monaco, monospace" << true;
        QTest::newRow("ui token") << get_font_family(QStringLiteral("ui")) << false;
    }
    void family_lists_fall_back_to_their_kind()
    {
        QFETCH(QString, css_families);
        QFETCH(bool, fixed);
        // Loads the bundled fonts first so the style sheet can match them.
        init_fonts();
        QLabel label(QStringLiteral("x = 10"));
        label.setStyleSheet(QStringLiteral("QLabel { font-family: %1; font-size: 11px; }")
                                .arg(css_families));
        // Polishing applies the style sheet to label.font(); QFontInfo then reports the font
        // actually matched, not the one requested.
        label.ensurePolished();
        const QFontInfo info(label.font());
        QVERIFY2(info.fixedPitch() == fixed, qPrintable(info.family()));
        // Whatever the row, the "code" font must resolve to a fixed-pitch face.
        QCOMPARE(QFontInfo(get_font(QStringLiteral("code"))).fixedPitch(), true);
    }

    void two_files_of_one_family_list_it_once()
    {
        const QDir shipped(test_support::runtime_dir() + "/assets/fonts");
        const QStringList files =
            shipped.entryList({"JetBrainsMono-*.ttf"}, QDir::Files, QDir::Name);
        // The test needs at least two files of one family; with fewer it is skipped rather than
        // failed.
        if (files.size() < 2)
            QSKIP("the build found no JetBrains Mono files to ship");
        QTemporaryDir base;
        QVERIFY(QDir().mkpath(base.path() + "/assets/fonts"));
        // Copies exactly two files into base/assets/fonts, the layout init_fonts reads after
        // set_base_dir.
        for (const QString &file : files.mid(0, 2))
            QVERIFY(QFile::copy(shipped.filePath(file), base.path() + "/assets/fonts/" + file));
        app_paths::set_base_dir(base.path());

        const QStringList loaded = init_fonts();
        QCOMPARE(count_of(loaded, "JetBrains Mono"), 1);
        // init_fonts must record exactly what it returns.
        QCOMPARE(loaded, get_loaded_fonts());
        // A second call adds no duplicate.
        QCOMPARE(count_of(init_fonts(), "JetBrains Mono"), 1);

        const QStringList available = get_available_fonts();
        QCOMPARE(count_of(available, "JetBrains Mono"), 1);
        // The test expects this family at the front of the offered list.
        QCOMPARE(available.first(), QStringLiteral("JetBrains Mono"));
    }

    void available_fonts_keep_the_preference_order()
    {
        init_fonts();
        // available must be a subsequence of this list. Each family's index must be greater than
        // the previous one, so the indices 0, 3, 7 pass but 3 then 2 fails. A family missing from
        // the list gives -1 and fails too, unless it comes first.
        const QStringList preference = builtin_font_families() + system_font_families();
        const QStringList available = get_available_fonts();
        const QStringList known = QFontDatabase::families();
        int last = -1;
        for (const QString &family : available) {
            const int at = int(preference.indexOf(family));
            QVERIFY2(at > last, qPrintable(family));
            last = at;
            // Each offered family must exist either in the system database or among the loaded
            // fonts.
            QVERIFY2(known.contains(family, Qt::CaseInsensitive) ||
                         get_loaded_fonts().contains(family),
                     qPrintable(family));
        }
        // Whatever is installed from the preference list is offered.
        for (const QString &family : preference) {
            // Exact-name match: an installed family from the preference list must never be
            // dropped.
            if (known.contains(family))
                QVERIFY2(available.contains(family), qPrintable(family));
        }
    }

    void every_named_icon_is_shipped_data()
    {
        QTest::addColumn<QString>("name");
        // One data row per icon, tagged with its name.
        for (const QString &name : PNG_ICONS + SVG_ICONS)
            QTest::newRow(qPrintable(name)) << name;
    }
    void every_named_icon_is_shipped()
    {
        QFETCH(QString, name);
        // On failure the message shows the full path that was looked for.
        QVERIFY2(has_icon(name), qPrintable(app_paths::icons_dir() + '/' + name));
        QImageReader reader(app_paths::icon_path(name));
        QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
        // Only the PNGs have a fixed 512 x 512 size; an SVG reports whatever size its renderer
        // gives.
        if (name.endsWith(".png"))
            QCOMPARE(reader.size(), QSize(512, 512));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        // Something is drawn, and the background stays transparent.
        QVERIFY(image.hasAlphaChannel());
        // The top-left corner must be fully transparent.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        bool drawn = false;
        // Samples every second pixel in each direction, a quarter of the image, and stops at the
        // first visible one.
        for (int y = 0; y < image.height() && !drawn; y += 2)
            for (int x = 0; x < image.width() && !drawn; x += 2)
                drawn = image.pixelColor(x, y).alpha() > 0;
        QVERIFY(drawn);
        QVERIFY(!load_icon(name).isNull());
        // load_icon must also give an icon that renders at 16 x 16, not just one that is non-null.
        QVERIFY(!load_icon(name).pixmap(16, 16).isNull());
    }

    void missing_or_bad_icons_give_no_icon_data()
    {
        QTest::addColumn<QString>("name");
        // The rows cover a missing file, an empty name, a path climbing out of the icons folder,
        // an absolute path, an existing folder and a text file named .png.
        QTest::newRow("missing file") << "icon_nothing_512px.png";
        QTest::newRow("empty name") << "";
        QTest::newRow("climbs out") << "../fonts/whatever.ttf";
        QTest::newRow("absolute") << "/etc/hostname";
        QTest::newRow("a folder") << "file_icons";
        QTest::newRow("not an image") << "not_an_image.png";
    }
    void missing_or_bad_icons_give_no_icon()
    {
        QFETCH(QString, name);
        QTemporaryDir base;
        // Creates file_icons so the "a folder" row names a directory that really exists.
        QVERIFY(QDir().mkpath(base.path() + "/assets/icons/file_icons"));
        QFile bogus(base.path() + "/assets/icons/not_an_image.png");
        QVERIFY(bogus.open(QIODevice::WriteOnly));
        bogus.write("plain text");
        bogus.close();
        app_paths::set_base_dir(base.path());
        QVERIFY(load_icon(name).isNull());
        // not_an_image.png does exist as a file, so for that row only load_icon is required to
        // fail.
        if (name != QLatin1String("not_an_image.png"))
            QVERIFY(!has_icon(name));
    }

    // The overflow arrows the style draws itself must show something at the sizes toolbars use.
    void style_draws_the_overflow_arrows()
    {
        AppStyle style;
        for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                 QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QIcon icon = style.standardIcon(which);
            QVERIFY(!icon.isNull());
            // 12, 16 and 32 pixels are the sides the test checks.
            for (const int side : {12, 16, 32}) {
                const QImage image = icon.pixmap(side, side).toImage();
                QCOMPARE(image.size(), QSize(side, side));
                int drawn = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        drawn += image.pixelColor(x, y).alpha() > 0;
                // The visible pixels must exceed one row's worth and stay under half the area: at
                // 16 that means 17 to 127 pixels.
                QVERIFY2(drawn > side && drawn < side * side / 2, qPrintable(QString::number(drawn)));
            }
        }
        // Other standard pixmaps must still give an icon.
        QVERIFY(!style.standardIcon(QStyle::SP_DialogOkButton).isNull());
    }

    void no_assets_folder_at_all()
    {
        QTemporaryDir base;
        // A base folder that does not exist: no named icon may be found or loaded.
        app_paths::set_base_dir(base.path() + "/gone");
        for (const QString &name : PNG_ICONS + SVG_ICONS) {
            QVERIFY(!has_icon(name));
            QVERIFY(load_icon(name).isNull());
        }
    }
};

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSkinAssets)
#include "test_skin_assets.moc"
