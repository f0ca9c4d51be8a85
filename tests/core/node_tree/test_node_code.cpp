/*
 * Checks the Lua code generated for a selected node. It covers each template with and without node
 * text, the fallback when no node is selected, how arbitrary text is quoted as a Lua string, and
 * the fixed action chunks. Each generated piece is also passed to lua_compile_error, so the
 * expected strings must be valid Lua, not just matching text. lua_value_of runs a literal through
 * a bare Lua state to prove that the quoting reads back as the original text.
 */
#include "common/test_support.h"
#include "core/node_tree/node_code.h"
#include "core/node_tree/node_info.h"
#include "formats/lua_syntax.h"

#include <QtTest>

#include <lua.hpp>

using node_code::Template;

// Registers Template with Qt's meta-type system so that addColumn and QFETCH can carry it as a
// data column.
Q_DECLARE_METATYPE(node_code::Template)

namespace {

// Every test uses the same bounds, so the tap point is predictable: 10 + 5/2 = 12 and 100 + 41/2 =
// 120. That is the centre with halves rounded down, and it is the node.tap(12, 120) expected
// throughout.
NodeInfo node_with_text(const QString &text)
{
    NodeInfo node;
    node.text = text;
    node.has_bounds = true;
    node.x = 10;
    node.y = 100;
    node.width = 5;
    node.height = 41;
    return node;
}

// What a Lua double-quoted literal reads as, through the real compiler.
QString lua_value_of(const QString &literal)
{
    // luaL_newstate opens no standard libraries, so the chunk can only evaluate the literal
    // itself.
    lua_State *state = luaL_newstate();
    const QByteArray chunk = "return " + literal.toUtf8();
    // This stays the result when loading or running fails; no test text equals it, so a literal
    // that does not parse fails the comparison.
    QString value = QStringLiteral("<error>");
    if (luaL_loadbuffer(state, chunk.constData(), size_t(chunk.size()), "literal") == 0 &&
        lua_pcall(state, 0, 1, 0) == 0) {
        size_t length = 0;
        // The explicit length keeps embedded NUL characters, which the NUL row depends on.
        const char *bytes = lua_tolstring(state, -1, &length);
        value = QString::fromUtf8(bytes, qsizetype(length));
    }
    lua_close(state);
    return value;
}

} // namespace

class TestNodeCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void generated_data()
    {
        QTest::addColumn<Template>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        // Each template appears with and without text. Without text, QueryClick falls back to the
        // plain tap, while WaitExists and ScrollFind give only a Lua comment line.
        QTest::newRow("点击 with text") << Template::Tap << "确定" << "node.tap(12, 120)";
        QTest::newRow("点击 without") << Template::Tap << "" << "node.tap(12, 120)";
        QTest::newRow("查询点击 with text")
            << Template::QueryClick << "确定" << R"(node.app():text("确定"):tryClick())";
        QTest::newRow("查询点击 without") << Template::QueryClick << "" << "node.tap(12, 120)";
        QTest::newRow("等待出现 with text") << Template::WaitExists << "OK"
                                        << R"(node.app():text("OK"):timeout(5000):exists())";
        QTest::newRow("等待出现 without") << Template::WaitExists << "" << "-- 需要文本";
        QTest::newRow("滚动查找 with text")
            << Template::ScrollFind << "OK"
            << "for i=1,10 do\n"
               "  if node.app():text(\"OK\"):exists() then\n"
               "    node.app():text(\"OK\"):tryClick()\n"
               "    break\n"
               "  end\n"
               "  node.app():scrollable():tryScroll(\"down\")\n"
               "  sleep(500)\n"
               "end";
        QTest::newRow("滚动查找 without") << Template::ScrollFind << "" << "-- 需要文本";
    }

    void generated()
    {
        QFETCH(Template, kind);
        QFETCH(QString, text);
        QFETCH(QString, code);
        const NodeInfo node = node_with_text(text);
        QCOMPARE(node_code::generate(kind, &node), code);
        QCOMPARE(lua_compile_error(code), QString());
        // A null node gives one fixed comment line, checked here once for each template row.
        QCOMPARE(node_code::generate(kind, nullptr), QStringLiteral("-- 请先选择节点"));
    }

    void literals_read_back_as_the_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("double quote") << QStringLiteral(R"(say "hi")");
        QTest::newRow("backslash at the end") << QStringLiteral("C:\\dir\\");
        QTest::newRow("single quote") << QStringLiteral("it's");
        QTest::newRow("line breaks and tab") << QStringLiteral("a\nb\r\nc\td");
        // A Lua decimal escape takes up to three digits, so a control character followed by a
        // digit is where a short escape would absorb the digit. The C++ literal is split so that
        // each hex escape stays one byte before its digit.
        QTest::newRow("control characters before digits")
            << QString::fromUtf8("\x01"
                                 "2\x1f"
                                 "9\x7f"
                                 "0");
        QTest::newRow("NUL") << QString(QChar(0)) + QStringLiteral("1");
        QTest::newRow("Chinese and emoji") << QStringLiteral("确定 😀");
        // A closing long bracket ends a [[...]] string, so this row would break quoting that
        // relied on long brackets.
        QTest::newRow("a closing bracket") << QStringLiteral("]]--");
    }

    void literals_read_back_as_the_text()
    {
        QFETCH(QString, text);
        const QString literal = node_code::lua_literal(text);
        QVERIFY(literal.startsWith(QLatin1Char('"')) && literal.endsWith(QLatin1Char('"')));
        // Each character must be at least a space and not DEL, so control characters and NUL can
        // only appear as escapes inside the quotes.
        for (const QChar ch : literal)
            QVERIFY2(ch.unicode() >= 0x20 && ch.unicode() != 0x7f, qPrintable(literal));
        QCOMPARE(lua_value_of(literal), text);
        // Generated code and the input chunk stay one valid statement.
        const NodeInfo node = node_with_text(text);
        QCOMPARE(lua_compile_error(node_code::generate(Template::ScrollFind, &node)), QString());
        QCOMPARE(lua_compile_error(node_code::input_chunk(text)), QString());
    }

    void action_chunks()
    {
        const NodeInfo node = node_with_text(QString());
        // The long tap uses the same centre point and adds a 500 argument after it.
        QCOMPARE(node_code::tap_chunk(node), QStringLiteral("node.tap(12, 120)"));
        QCOMPARE(node_code::long_tap_chunk(node), QStringLiteral("node.longTap(12, 120, 500)"));
        QCOMPARE(node_code::scroll_chunk(true),
                 QStringLiteral(R"(node.app():scrollable():tryScroll("up"))"));
        QCOMPARE(node_code::scroll_chunk(false),
                 QStringLiteral(R"(node.app():scrollable():tryScroll("down"))"));
        QCOMPARE(node_code::input_chunk(QStringLiteral("hi")),
                 QStringLiteral(R"(node.app():editable():tryInput("hi"))"));
        // The navigation constants and the tree chunk have no expected text here; they are only
        // required to compile, and the tree chunk must name TREE_FILE.
        for (const QString &chunk : {node_code::BACK_CHUNK, node_code::HOME_CHUNK,
                                     node_code::RECENTS_CHUNK, node_code::tree_chunk()})
            QCOMPARE(lua_compile_error(chunk), QString());
        QVERIFY(node_code::tree_chunk().contains(node_code::TREE_FILE));
    }
};

QTEST_GUILESS_MAIN(TestNodeCode)
#include "test_node_code.moc"
