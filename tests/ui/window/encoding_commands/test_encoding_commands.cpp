#include "common/bad_files.h"
#include "common/test_support.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/widgets/split_editor_container.h"
#include "ui/window/encoding_commands.h"

#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using bad_files::file_bytes;
using bad_files::write_bytes;

namespace {

struct Fixture
{
    LeftPanel panel;
    QLabel label;
    EncodingCommands commands{nullptr, &panel, &label};
};

// The entries of the label's menu, the checked one marked with "*".
QStringList entries(QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << a->text() + (a->isChecked() ? QStringLiteral("*") : QString()) +
                   (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    return out;
}

} // namespace

class TestEncodingCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        QVERIFY(m_dir.isValid());
    }

    // The label names how the current page is written and follows the current page.
    void label_follows_the_current_page()
    {
        Fixture f;
        const QString gbk = m_dir.filePath(QStringLiteral("gbk.lua"));
        QVERIFY(write_bytes(gbk, "print('\xC4\xE3\xBA\xC3')\r\n"));
        const QString bom = m_dir.filePath(QStringLiteral("bom.lua"));
        QVERIFY(write_bytes(bom, "\xEF\xBB\xBFx = 1\n"));

        QVERIFY(f.panel.open_file(gbk));
        QCOMPARE(f.label.text(), QStringLiteral("GB18030"));
        QVERIFY(f.label.toolTip().contains(QStringLiteral("CRLF")));
        QVERIFY(f.panel.open_file(bom));
        QCOMPARE(f.label.text(), QStringLiteral("UTF-8 BOM"));
        f.panel.new_file();
        QCOMPARE(f.label.text(), QStringLiteral("UTF-8"));
        QVERIFY(f.label.toolTip().contains(QStringLiteral("LF")));
        // Closing the new page brings the one before it back.
        QVERIFY(f.panel.close_current_tab());
        QCOMPARE(f.label.text(), QStringLiteral("UTF-8 BOM"));
    }

    // Converting a GB18030 script to UTF-8 from the label's menu writes it in UTF-8 at once, with
    // its line ends as they were, and it stays UTF-8.
    void converting_writes_the_file_in_the_new_encoding()
    {
        Fixture f;
        const QString gbk = m_dir.filePath(QStringLiteral("convert.lua"));
        QVERIFY(write_bytes(gbk, "-- \xD6\xD0\xCE\xC4\r\nx = 1\r\n"));
        QVERIFY(f.panel.open_file(gbk));
        std::unique_ptr<QMenu> menu(f.commands.build_menu());
        QCOMPARE(entries(menu.get()), (QStringList{"以 UTF-8 编码保存", "以 UTF-8 BOM 编码保存",
                                                   "以 GB18030 编码保存*"}));
        menu->actions().first()->trigger();
        QCOMPARE(file_bytes(gbk), QByteArray("-- \xE4\xB8\xAD\xE6\x96\x87\r\nx = 1\r\n"));
        QCOMPARE(f.label.text(), QStringLiteral("UTF-8"));
        QVERIFY(!f.panel.current_editor()->is_modified());

        // An edit saved later keeps the new encoding.
        f.panel.current_editor()->editor()->insertAt(QStringLiteral("y"), 1, 0);
        QCOMPARE(f.panel.save_current().outcome, page_saving::Outcome::Saved);
        QCOMPARE(file_bytes(gbk), QByteArray("-- \xE4\xB8\xAD\xE6\x96\x87\r\nyx = 1\r\n"));
    }

    void without_a_page_the_menu_offers_nothing()
    {
        Fixture f;
        std::unique_ptr<QMenu> menu(f.commands.build_menu());
        for (const QAction *a : menu->actions())
            QVERIFY(!a->isEnabled());
    }
};

QTEST_MAIN(TestEncodingCommands)
#include "test_encoding_commands.moc"
