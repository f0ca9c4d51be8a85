#include "common/test_support.h"
#include "core/editor/completion_data.h"
#include "core/editor/template_expansion.h"
#include "core/lua_api/lua_api_env.h"
#include "core/lua_api/lua_global_functions.h"
#include "formats/lua_syntax.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

#include <lua.hpp>

namespace {

const QStringList STANDARD_LIBS = {"string", "table", "math", "io", "os", "coroutine", "debug"};

// Lua 5.1 keeps these for older scripts only; its manual does not list them.
const QSet<QString> COMPATIBILITY_ONLY = {"gcinfo",        "newproxy",       "string.gfind",
                                          "table.foreach", "table.foreachi", "table.getn",
                                          "table.setn",    "math.mod"};

// What the device agent adds to the standard libraries; no Lua state here can check it.
const QSet<QString> DEVICE_EXTENSIONS = {"table.deep_copy", "table.deep_print"};

// The agent's script context and the calls the tool generates for it. The tool cannot run
// them, so these names are taken on the agent's word; everything else in "quorvia" must exist
// in the tool's own runtime.
const QSet<QString> DEVICE_LIBS = {"sys",  "http",   "print", "cjson",
                                   "node", "screen", "touch", "image"};
const QSet<QString> DEVICE_GLOBALS = {"nLog",          "setNLogIP",    "sleep",     "findColors",
                                      "VYK_HOME_PATH", "VYK_RES_PATH", ":children", ":isValid",
                                      ":text",         ":scrollable",  ":editable", ":tryClick",
                                      ":tryScroll",    ":tryInput",    ":timeout",  ":exists"};

QString shipped_path()
{
    return QDir(test_support::runtime_dir())
        .filePath(QStringLiteral("data/editor/completions.json"));
}

QJsonObject shipped_root()
{
    QFile file(shipped_path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// "function", "table", "string", ... of a dotted name in a plain Lua 5.1 state, or "nil".
QString lua_type_of(lua_State *L, const QString &dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    lua_getglobal(L, parts.first().toUtf8().constData());
    for (int i = 1; i < parts.size() && lua_istable(L, -1); ++i) {
        lua_getfield(L, -1, parts.at(i).toUtf8().constData());
        lua_remove(L, -2);
    }
    const QString type = QString::fromLatin1(luaL_typename(L, -1));
    lua_pop(L, 1);
    return type;
}

// Names in a table of a plain state whose values are functions (or all keys when `all`).
QStringList members_of(lua_State *L, const char *table, bool functions_only)
{
    QStringList names;
    lua_getglobal(L, table);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && (!functions_only || lua_isfunction(L, -1)))
            names << QString::fromUtf8(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return names;
}

struct PlainLua
{
    lua_State *L = luaL_newstate();
    PlainLua() { luaL_openlibs(L); }
    ~PlainLua() { lua_close(L); }
};

} // namespace

class TestShippedCompletions : public QObject
{
    Q_OBJECT

    QJsonObject m_root;

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        m_root = shipped_root();
        QVERIFY2(!m_root.isEmpty(), qPrintable(shipped_path()));
    }

    void both_readers_take_all_of_it()
    {
        const auto words = completion_data::read_api_words(shipped_path());
        QVERIFY(words.found);
        QVERIFY2(words.error.isEmpty(), qPrintable(words.error));
        const auto items = completion_data::read_items(shipped_path());
        QVERIFY2(items.error.isEmpty(), qPrintable(items.error));
        // Every section reaches the items: keywords, builtins, the libraries, the device API,
        // the tool's globals and the templates.
        QStringList names;
        QSet<QString> kinds; // a name may be a keyword and a template, but only once each
        for (const CompletionItem &i : items.items) {
            names << i.name;
            kinds.insert(i.type + QLatin1Char(' ') + i.name);
        }
        for (const char *n : {"while", "pcall", "string.format", "coroutine.wrap", "sys.msleep",
                              "http.post", "node.app", ":tryClick", "nLog", "_9cove:getColor",
                              "getColorRGB", "serpent.line", "checkcolors"})
            QVERIFY2(names.contains(QString::fromLatin1(n)), n);
        QCOMPARE(kinds.size(), names.size());
    }

    void keywords_are_those_of_lua_5_1()
    {
        QStringList names;
        for (const QJsonValue &k : m_root.value("keywords").toArray())
            names << k.toObject().value("name").toString();
        const QStringList expected = {"and",   "break", "do",       "else",   "elseif", "end",
                                      "false", "for",   "function", "if",     "in",     "local",
                                      "nil",   "not",   "or",       "repeat", "return", "then",
                                      "true",  "until", "while"};
        QCOMPARE(QSet<QString>(names.begin(), names.end()),
                 QSet<QString>(expected.begin(), expected.end()));
    }

    // Every entry but the keywords says in Chinese what it does; callables say what they return.
    void entries_are_described()
    {
        const auto items = completion_data::read_items(shipped_path());
        static const QRegularExpression han(QStringLiteral("\\p{Han}"));
        for (const CompletionItem &i : items.items) {
            if (i.type == CompletionItem::TYPE_KEYWORD || i.type == CompletionItem::TYPE_MODULE)
                continue;
            QVERIFY2(i.description.contains(han), qPrintable(i.name));
            QVERIFY2(!i.description.contains(QLatin1Char('\n')), qPrintable(i.name));
        }
    }

    // The base functions and the seven standard libraries, checked against Lua 5.1 itself in
    // both directions: nothing listed that Lua lacks, nothing of Lua's left out.
    void standard_names_match_lua()
    {
        PlainLua lua;
        QSet<QString> listed;
        const auto check = [&](const QString &name, const QJsonObject &entry) {
            listed.insert(name);
            if (DEVICE_EXTENSIONS.contains(name))
                return;
            const QString type = lua_type_of(lua.L, name);
            const bool value = entry.value("type").toString() == QLatin1String("value");
            QVERIFY2(type != QLatin1String("nil"), qPrintable(name + " is not in Lua 5.1"));
            QVERIFY2(value == (type != QLatin1String("function")),
                     qPrintable(name + " is a " + type));
        };
        for (const QJsonValue &b : m_root.value("builtins").toArray())
            check(b.toObject().value("name").toString(), b.toObject());
        const QJsonObject libs = m_root.value("libs").toObject();
        const QStringList lib_names = libs.keys();
        QCOMPARE(QSet<QString>(lib_names.begin(), lib_names.end()),
                 QSet<QString>(STANDARD_LIBS.begin(), STANDARD_LIBS.end()));
        for (const QString &lib : STANDARD_LIBS) {
            for (const QJsonValue &m : libs.value(lib).toObject().value("childs").toArray())
                check(lib + '.' + m.toObject().value("name").toString(), m.toObject());
        }

        QStringList missing;
        for (const QString &name : members_of(lua.L, "_G", true)) {
            if (!listed.contains(name) && !COMPATIBILITY_ONLY.contains(name))
                missing << name;
        }
        for (const QString &lib : STANDARD_LIBS) {
            for (const QString &member : members_of(lua.L, lib.toUtf8().constData(), false)) {
                const QString name = lib + '.' + member;
                if (!listed.contains(name) && !COMPATIBILITY_ONLY.contains(name))
                    missing << name;
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable("not listed: " + missing.join(", ")));
    }

    // The tool's side of "quorvia" against a real runtime with the script API attached: every
    // listed name exists, and every global and `_9cove` method the tool offers is listed.
    void tool_names_match_the_runtime()
    {
        LuaApiEnv env;
        const QJsonObject quorvia = m_root.value("quorvia").toObject();
        QSet<QString> listed;
        for (const QJsonValue &g : quorvia.value("globals").toObject().value("childs").toArray())
            listed.insert(g.toObject().value("name").toString());

        QStringList wrong;
        for (const QString &name : listed) {
            if (DEVICE_GLOBALS.contains(name))
                continue;
            QString probe;
            if (name.startsWith(QLatin1String("_9cove:")))
                probe = "return type(_9cove." + name.mid(7) + ")";
            else if (name.startsWith(QLatin1Char(':')))
                probe = "return type(('')." + name.mid(1) + ")";
            else
                probe = "return type(" + name + ")";
            QVariantList results;
            if (!env.run(probe, &results) ||
                results.value(0).toString() != QLatin1String("function"))
                wrong << name;
        }
        for (const QString &lib : quorvia.keys()) {
            if (lib == QLatin1String("globals") || DEVICE_LIBS.contains(lib))
                continue;
            for (const QJsonValue &m : quorvia.value(lib).toObject().value("childs").toArray()) {
                const QString name = lib + '.' + m.toObject().value("name").toString();
                QVariantList results;
                if (!env.run("return type(" + name + ")", &results) ||
                    results.value(0).toString() != QLatin1String("function"))
                    wrong << name;
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable("not in the tool's runtime: " + wrong.join(", ")));

        QStringList missing;
        for (const auto &[name, fn] : env.bridge->lua_methods()) {
            if (!listed.contains("_9cove:" + QString::fromLatin1(name)))
                missing << "_9cove:" + QString::fromLatin1(name);
        }
        const LuaGlobalFunctions globals(env.bridge.get());
        for (const auto &[name, fn] : globals.functions()) {
            const QString global = QString::fromLatin1(name);
            // The global print is the base function's entry.
            if (global != QLatin1String("print") && !listed.contains(global))
                missing << global;
        }
        QVERIFY2(missing.isEmpty(), qPrintable("not listed: " + missing.join(", ")));
    }

    void templates_compile_data()
    {
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<QString>("indent");
        const auto items = completion_data::read_items(shipped_path());
        int count = 0;
        for (const CompletionItem &i : items.items) {
            if (!i.is_template())
                continue;
            ++count;
            QTest::newRow(qPrintable(i.name)) << i.template_text << QString();
            QTest::newRow(qPrintable(i.name + " indented")) << i.template_text << "\t  ";
        }
        QVERIFY(count >= 20);
    }
    void templates_compile()
    {
        QFETCH(QString, tmpl);
        QFETCH(QString, indent);
        const TemplateExpansion e = TemplateExpansion::expand(tmpl, indent);
        QVERIFY(!e.text.contains(QLatin1Char('$')));
        const QString error = lua_compile_error(indent + e.text);
        QVERIFY2(error.isEmpty(), qPrintable(error + "\n" + e.text));
    }
};

QTEST_GUILESS_MAIN(TestShippedCompletions)
#include "test_shipped_completions.moc"
