// "帮助" and "函数参考": the installed help page in the browser, or a box that says where it is.
#include "common/modal_answer.h"
#include "common/test_support.h"
#include "core/app_paths.h"
#include "core/config.h"
#include "core/platform/fake_platform_services.h"
#include "core/platform/platform.h"
#include "ui/window/help_page.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// Each row of the data table sets up whether the page exists, a stored docsUrl and whether the
// fake opener succeeds. It then checks which url call the fake recorded and which box, if any,
// came up.
class TestHelpPage : public QObject
{
    Q_OBJECT

    FakePlatformServices *m_platform = nullptr;
    // Serves as the application base dir for the whole case; page() is docs/index.html under it.
    QTemporaryDir m_base;

    QString page() const { return m_base.path() + QStringLiteral("/docs/index.html"); }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        QVERIFY(m_base.isValid());
        app_paths::set_base_dir(m_base.path());
    }

    void init()
    {
        // Runs before every row: config and page are cleared and a fresh fake is installed, so
        // calls starts empty and m_platform points at the fake that platform now owns.
        config().clear();
        QFile::remove(page());
        auto fake = std::make_unique<FakePlatformServices>();
        m_platform = fake.get();
        platform::set_platform_services(std::move(fake));
    }

    void cleanupTestCase() { platform::set_platform_services(nullptr); }

    void opens_the_page_or_says_where_it_is_data()
    {
        QTest::addColumn<bool>("page_exists");
        QTest::addColumn<QString>("stored_url");
        QTest::addColumn<bool>("opener_works");
        QTest::addColumn<bool>("asks_opener");
        QTest::addColumn<QString>("box_text"); // empty: no box; {page} is the page's path

        // Page present and the opener succeeds: one url call for the file URL and no box.
        QTest::newRow("installed page") << true << QString() << true << true << QString();
        QTest::newRow("no opener")
            << true << QString() << false << true << QStringLiteral("帮助页面位于：\n{page}");
        QTest::newRow("page missing")
            << false << QString() << true << false << QStringLiteral("找不到帮助页面：\n{page}");
        // A stored address is opened even with no page on disk.
        QTest::newRow("stored address")
            << false << QStringLiteral("https://docs.example/qrv") << true << true << QString();
        QTest::newRow("stored address, no opener")
            << false << QStringLiteral("https://docs.example/qrv") << false << true
            << QStringLiteral("帮助页面的地址：\nhttps://docs.example/qrv");
    }
    void opens_the_page_or_says_where_it_is()
    {
        QFETCH(bool, page_exists);
        QFETCH(QString, stored_url);
        QFETCH(bool, opener_works);
        QFETCH(bool, asks_opener);
        QFETCH(QString, box_text);
        if (page_exists)
            QVERIFY(test_support::write_file(page(), "<html></html>"));
        if (!stored_url.isEmpty())
            config().set_string(QStringLiteral("Help"), QStringLiteral("docsUrl"), stored_url);
        m_platform->open_succeeds = opener_works;
        // The {page} placeholder becomes the real path only here, since page() depends on the
        // temporary dir.
        box_text.replace(QStringLiteral("{page}"), page());

        QWidget window;
        // Armed only where a box is due, so no answer is left waiting for the next row's box.
        std::shared_ptr<const QList<modal_answer::Seen>> seen;
        if (!box_text.isEmpty())
            seen = modal_answer::answer({modal_answer::press(QStringLiteral("确定"))});
        open_help_page(&window);

        // The stored address wins; otherwise the page's file URL is expected.
        const QString url =
            stored_url.isEmpty() ? QUrl::fromLocalFile(page()).toString() : stored_url;
        // Only the fake's url calls are compared; anything else it records is ignored.
        const QStringList opened = m_platform->calls.filter(QRegularExpression("^url "));
        QCOMPARE(opened, asks_opener ? QStringList{QStringLiteral("url ") + url} : QStringList());
        if (box_text.isEmpty()) {
            // No box is due, so none may be left active.
            QCOMPARE(QApplication::activeModalWidget(), nullptr);
            return;
        }
        // Exactly one box, titled 帮助, whose texts joined by newlines contain the expected text.
        QCOMPARE(seen->size(), 1);
        QCOMPARE(seen->first().title, QStringLiteral("帮助"));
        QVERIFY2(seen->first().texts.join('\n').contains(box_text),
                 qPrintable(seen->first().texts.join('\n')));
    }
};

QTEST_MAIN(TestHelpPage)
#include "test_help_page.moc"
