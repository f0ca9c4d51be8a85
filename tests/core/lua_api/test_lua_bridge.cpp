#include "core/app_paths.h"
#include "core/config.h"
#include "core/lua_api/lua_global_functions.h"
#include "core/platform/platform.h"
#include "lua_api_env.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

class RecordingPlatform : public platform::PlatformServices
{
public:
    QStringList *opened;
    explicit RecordingPlatform(QStringList *log) : opened(log) {}
    bool is_macos() const override { return false; }
    bool is_windows() const override { return false; }
    bool is_packaged_app() const override { return false; }
    QString executable_path() const override { return QString(); }
    std::optional<bool> system_dark_mode() override { return std::nullopt; }
    bool open_path(const QString &path) override
    {
        opened->append(path);
        return !path.isEmpty();
    }
    bool reveal_in_file_manager(const QString &) override { return false; }
    bool open_url(const QUrl &) override { return false; }
};

QString level_name(LogLevel level)
{
    switch (level) {
    case LogLevel::Info:
        return QStringLiteral("info");
    case LogLevel::Success:
        return QStringLiteral("success");
    case LogLevel::Warn:
        return QStringLiteral("warn");
    case LogLevel::Error:
        return QStringLiteral("error");
    }
    return QString();
}

QString kind_name(PickerFacade::MessageKind kind)
{
    switch (kind) {
    case PickerFacade::MessageKind::Information:
        return QStringLiteral("Information");
    case PickerFacade::MessageKind::Warning:
        return QStringLiteral("Warning");
    case PickerFacade::MessageKind::Critical:
        return QStringLiteral("Critical");
    case PickerFacade::MessageKind::Question:
        return QStringLiteral("Question");
    }
    return QString();
}

// Checks of what the fake picker was asked to do: "what=expected" ("" checks nothing there).
QString fake_effect(const FakePickerFacade &fake, const QString &what, const QStringList &opened)
{
    if (what == QLatin1String("box"))
        return fake.boxes.isEmpty() ? QString()
                                    : kind_name(fake.boxes.last().kind) + "|" +
                                          fake.boxes.last().title + "|" + fake.boxes.last().text;
    if (what == QLatin1String("imagebox")) {
        if (fake.image_boxes.isEmpty())
            return QString();
        const QImage &image = fake.image_boxes.last().second;
        return fake.image_boxes.last().first + "|" + QString::number(image.width()) + "x" +
               QString::number(image.height());
    }
    if (what == QLatin1String("rot"))
        return QString::number(fake.rotations);
    if (what == QLatin1String("closed"))
        return QString::number(fake.closed_image_tabs) + "/" +
               QString::number(fake.closed_editor_tabs);
    if (what == QLatin1String("opened"))
        return fake.opened.join(',');
    if (what == QLatin1String("label"))
        return fake.labels.isEmpty() ? QString()
                                     : QString::number(fake.labels.last().first) + "|" +
                                           (fake.labels.last().second
                                                ? QString::number(*fake.labels.last().second, 16)
                                                : QStringLiteral("none"));
    if (what == QLatin1String("make"))
        return QString::number(fake.make_count);
    if (what == QLatin1String("log"))
        return fake.logs.isEmpty()
                   ? QString()
                   : level_name(fake.logs.last().first) + "|" + fake.logs.last().second;
    if (what == QLatin1String("platform"))
        return opened.join(',');
    return QStringLiteral("<unknown check %1>").arg(what);
}

const QStringList ALL_GLOBALS = {"alert",
                                 "confirm",
                                 "input",
                                 "alertInfo",
                                 "alertWarn",
                                 "alertError",
                                 "alertErr",
                                 "alertShowImageData",
                                 "getCurrentXY",
                                 "getCurrentPos",
                                 "getColor",
                                 "getColorRGB",
                                 "getPixel",
                                 "getImageSize",
                                 "getRectPNGData",
                                 "moveMouseToXY",
                                 "moveMouseByXY",
                                 "viewRotateLeft",
                                 "imageTurnLeft",
                                 "viewRotateRight",
                                 "imageTurnRight",
                                 "closeCurrentImageTab",
                                 "loadImageData",
                                 "reloadPasteboard",
                                 "pickToColorRegister",
                                 "pickToNextColorRegister",
                                 "pickToExtraColorRegister",
                                 "clearColorRegisterByIndex",
                                 "clearAllColorRegisters",
                                 "clearLastPick",
                                 "writeColorRegister",
                                 "getPosList",
                                 "getRawPosList",
                                 "reloadPosColors",
                                 "repickColor",
                                 "movePosList",
                                 "setTextToRegister",
                                 "getTextWithRegister",
                                 "setColorToRegister",
                                 "clearColorLabel",
                                 "getExtraColorList",
                                 "clearExtraColorList",
                                 "getExtraColorRegistersCount",
                                 "setRegA",
                                 "setRegS",
                                 "setRegX",
                                 "setRegC",
                                 "getRegA",
                                 "getRegS",
                                 "getRegX",
                                 "getRegC",
                                 "getPosA",
                                 "getPosS",
                                 "getPosX",
                                 "getPosC",
                                 "getPosASXC",
                                 "isASRectShow",
                                 "copyText",
                                 "writePasteboard",
                                 "clipText",
                                 "readPasteboard",
                                 "makeScripts",
                                 "closeCurrentEditorTab",
                                 "openFolder",
                                 "print",
                                 "printLog",
                                 "printError",
                                 "printWarn",
                                 "configSetString",
                                 "configSetBoolean",
                                 "configSetInteger",
                                 "configOptString",
                                 "configOptBoolean",
                                 "configOptInteger",
                                 "dialogConfig"};

} // namespace

class TestLuaBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        QVERIFY(QFile::exists(LuaApiEnv::shipped_scripts() + QStringLiteral("/serpent.lua")));
    }
    void cleanup()
    {
        platform::set_platform_services(nullptr);
        app_paths::set_base_dir(test_support::runtime_dir());
    }

    void global_names()
    {
        FakePickerFacade fake;
        LuaBridge bridge(&fake);
        const LuaGlobalFunctions globals(&bridge);
        QStringList names;
        for (const QByteArray &name : globals.names())
            names.append(QString::fromLatin1(name));
        QCOMPARE(names.size(), 75);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 75);
        QStringList expected = ALL_GLOBALS;
        expected.sort();
        names.sort();
        QCOMPARE(names, expected);
        for (const QString &name : names)
            QVERIFY2(globals.function(name.toLatin1()), qPrintable(name));
    }

    void global_forms_data()
    {
        QTest::addColumn<QString>("global");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("check");  // Lua expression over r1, r2, r3
        QTest::addColumn<QString>("effect"); // "what=value" checked on the fake picker

        const auto row = [](const char *global, const char *method, const char *setup,
                            const char *args, const char *check, const char *effect = "") {
            QTest::newRow(global) << QString::fromLatin1(global) << QString::fromLatin1(method)
                                  << QString::fromUtf8(setup) << QString::fromUtf8(args)
                                  << QString::fromUtf8(check) << QString::fromUtf8(effect);
        };
        row("alertErr", "alertErr", "", "'m'", "r1 == nil", "box=Critical|Error|m");
        row("alertShowImageData", "alertShowImageData", "local png = getRectPNGData(0, 0, 9, 4)",
            "png, 'T'", "r1 == nil", "imagebox=T|400x400");
        row("getCurrentXY", "getCurrentXY", "", "", "r1 == 3 and r2 == 4");
        row("getCurrentPos", "getCurrentPos", "", "", "r1:getX() == 3 and r1:getRGB() == C(3, 4)");
        row("getColor", "getColor", "", "3, 4", "r1 == C(3, 4)");
        row("getColorRGB", "getColorRGB", "", "3, 4", "r1 == 3 and r2 == 4 and r3 == 7");
        row("getPixel", "getPixel", "", "5, 6",
            "r1.x == 5 and r1[2] == 6 and r1[3] == C(5, 6) and r1.c == C(5, 6) and r1.undef == "
            "false");
        row("getImageSize", "getImageSize", "", "", "r1 == 40 and r2 == 30");
        row("getRectPNGData", "getRectPNGData", "", "0, 0, 9, 4",
            "type(r1) == 'string' and r1:sub(2, 4) == 'PNG'");
        row("moveMouseToXY", "moveMouseToXY", "", "7, 8", "XY() == '7,8'");
        row("moveMouseByXY", "moveMouseByXY", "", "2, -1", "XY() == '5,3'");
        row("viewRotateLeft", "viewRotateLeft", "", "", "true", "rot=-1");
        row("imageTurnLeft", "imageTurnLeft", "", "", "true", "rot=-1");
        row("viewRotateRight", "viewRotateRight", "", "", "true", "rot=1");
        row("imageTurnRight", "imageTurnRight", "", "", "true", "rot=1");
        row("closeCurrentImageTab", "closeCurrentImageTab", "", "", "true", "closed=1/0");
        row("loadImageData", "loadImageData", "local png = getRectPNGData(0, 0, 9, 4)", "png",
            "r1 == true", "opened=<data>");
        row("reloadPasteboard", "reloadPasteboard", "", "", "r1 == nil", "opened=Clipboard");
        row("pickToColorRegister", "pickToColorRegister", "", "5",
            "_9cove:readColorRegister(5):getX() == 3");
        row("pickToNextColorRegister", "pickToNextColorRegister", "", "",
            "r1 == 2 and _9cove:readColorRegister(2):getY() == 4");
        row("pickToExtraColorRegister", "pickToExtraColorRegister", "", "",
            "r1 == 10 and _9cove:readColorRegister(10):getRGB() == C(3, 4)");
        row("clearColorRegisterByIndex", "clearColorRegisterByIndex", "", "1",
            "_9cove:readColorRegister(1):isUndef() and not _9cove:readColorRegister(0):isUndef()");
        row("clearAllColorRegisters", "clearAllColorRegisters", "", "",
            "#getPosList() == 0 and #getRawPosList() == 10");
        row("clearLastPick", "clearLastPick", "_9cove:writeColorRegister(6, 1, 1, 1)", "",
            "_9cove:readColorRegister(6):isUndef() and not _9cove:readColorRegister(1):isUndef()");
        row("writeColorRegister", "writeColorRegister", "", "3, 9, 8, 0x123456",
            "_9cove:readColorRegister(3):getRGB() == 0x123456 and "
            "_9cove:readColorRegister(3):getX() == 9");
        row("getPosList", "getPosList", "setRegS(8, 9)", "",
            "#r1 == 2 and r1[2]:getX() == 2 and r1.a.x == 0 and r1.s.x == 8 and r1.s.y == 9 and "
            "r1.c.y == 0");
        row("getRawPosList", "getRawPosList", "", "",
            "#r1 == 10 and r1[2]:getX() == 2 and r1[3]:isUndef()");
        row("reloadPosColors", "reloadPosColors", "",
            "{{x = 1, y = 2, c = 3}, {4, 5, 6}, {x = 7, y = 8, r = 1}}",
            "r1 == true and _9cove:readColorRegister(1):getRGB() == 6 and "
            "_9cove:readColorRegister(2):getRGB() == 0x010000 and "
            "_9cove:readColorRegister(3):isUndef()");
        row("repickColor", "repickColor", "_9cove:readColorRegister(0):setRGB(0)", "",
            "_9cove:readColorRegister(0):getRGB() == C(1, 1)");
        row("movePosList", "movePosList", "", "",
            "getExtraColorRegistersCount() == 2 and _9cove:readColorRegister(0):isUndef() and "
            "_9cove:readColorRegister(11):getX() == 2");
        row("setTextToRegister", "setTextToRegister", "", "0, '文本'",
            "getTextWithRegister(0) == '文本' and _9cove:readColorRegister(0).text == '文本'");
        row("getTextWithRegister", "getTextWithRegister", "setTextToRegister(1, 'q')", "1",
            "r1 == 'q' and getTextWithRegister(12) == ''");
        row("setColorToRegister", "setColorToRegister", "", "0, 0xABCDEF", "true",
            "label=0|abcdef");
        row("clearColorLabel", "clearColorLabel", "setColorToRegister(2, 5)", "2", "true",
            "label=2|none");
        row("getExtraColorList", "getExtraColorList", "pickToExtraColorRegister()", "",
            "#r1 == 1 and r1[1]:getX() == 3");
        row("clearExtraColorList", "clearExtraColorList", "pickToExtraColorRegister()", "",
            "getExtraColorRegistersCount() == 0");
        row("getExtraColorRegistersCount", "getExtraColorRegistersCount",
            "pickToExtraColorRegister() pickToExtraColorRegister()", "", "r1 == 2");
        for (const char *letter : {"A", "S", "X", "C"}) {
            const QByteArray l(letter);
            const QByteArray set = "setReg" + l, get = "getReg" + l, pos = "getPos" + l;
            QTest::newRow(set.constData())
                << QString::fromLatin1(set) << QString::fromLatin1(set) << QString()
                << QStringLiteral("5, 6")
                << QStringLiteral("select(1, _9cove:%1()) == 5 and select(2, _9cove:%1()) == 6")
                       .arg(QString::fromLatin1(get))
                << QString();
            QTest::newRow(get.constData())
                << QString::fromLatin1(get) << QString::fromLatin1(get)
                << QStringLiteral("_9cove:setPos%1XY(7, 9)").arg(QString::fromLatin1(l))
                << QString() << QStringLiteral("r1 == 7 and r2 == 9") << QString();
            QTest::newRow(pos.constData())
                << QString::fromLatin1(pos) << QString::fromLatin1(pos)
                << QStringLiteral("setReg%1(7, 9)").arg(QString::fromLatin1(l)) << QString()
                << QStringLiteral("r1:getX() == 7 and r1:getY() == 9 and r1:getR() == -1 and "
                                  "r1:isUndef() == false")
                << QString();
        }
        row("getPosASXC", "getPosASXC", "setRegC(4, 5)", "",
            "r1.c:getY() == 5 and r1.a:getX() == 0");
        row("isASRectShow", "isASRectShow", "setRegA(-1, 3)", "", "r1 == false");
        row("copyText", "writePasteboard", "", "'hi'", "readPasteboard() == 'hi'");
        row("writePasteboard", "writePasteboard", "", "'hi'", "clipText() == 'hi'");
        row("clipText", "readPasteboard", "copyText('c')", "", "r1 == 'c'");
        row("readPasteboard", "readPasteboard", "copyText('c')", "", "r1 == 'c'");
        row("makeScripts", "makeScripts", "", "", "true", "make=1");
        row("closeCurrentEditorTab", "closeCurrentEditorTab", "", "", "true", "closed=0/1");
        row("openFolder", "openFolder", "", "'/tmp/some folder'", "r1 == true",
            "platform=/tmp/some folder");
        row("print", "printLog", "", "'a', 1, nil, true, 2.5", "r1 == nil",
            "log=info|a 1 nil true 2.5");
        row("printLog", "printLog", "", "'x'", "true", "log=info|x");
        row("printError", "printError", "", "'e', 3", "true", "log=error|e 3");
        row("printWarn", "printWarn", "", "'w'", "true", "log=warn|w");
        row("configSetString", "configSetString", "", "'Script', 's', 'v'",
            "configOptString('Script', 's') == 'v'");
        row("configSetBoolean", "configSetBoolean", "", "'Script', 'b', true",
            "configOptBoolean('Script', 'b') == true");
        row("configSetInteger", "configSetInteger", "", "'Script', 'i', 42.9",
            "configOptInteger('Script', 'i') == 42");
        row("configOptString", "configOptString", "", "'Script', 'missing', 'd'", "r1 == 'd'");
        row("configOptBoolean", "configOptBoolean", "configSetString('Script', 'y', 'Yes')",
            "'Script', 'y'", "r1 == true and configOptBoolean('Script', 'nothing', true) == true");
        row("configOptInteger", "configOptInteger", "configSetString('Script', 'n', ' 42 ')",
            "'Script', 'n', 7", "r1 == 42 and configOptInteger('Script', 'none', 7) == 7");
        row("dialogConfig", "dialogConfig", "", "'t', {{'a', 1}, {'b', 'x', {'x', 'y'}}, {}}",
            "r1.a == 1 and r1.b == 'x'");
    }
    // Every directly bound global, called as a global, as `_9cove:m()` and as `_9cove.m()`.
    void global_forms()
    {
        QFETCH(QString, global);
        QFETCH(QString, method);
        QFETCH(QString, setup);
        QFETCH(QString, args);
        QFETCH(QString, check);
        QFETCH(QString, effect);
        const QStringList callers = {global, QStringLiteral("_9cove:") + method,
                                     QStringLiteral("_9cove.") + method};
        for (const QString &caller : callers) {
            LuaApiEnv env;
            env.fake.clipboard_image = QImage(4, 4, QImage::Format_RGB32);
            QStringList opened;
            platform::set_platform_services(std::make_unique<RecordingPlatform>(&opened));
            const QString code =
                QString::fromLatin1(LUA_CHECK_HELPERS) + setup +
                QStringLiteral("\nlocal r1, r2, r3 = %1(%2)\n").arg(caller, args) +
                QStringLiteral(
                    "assert(%1, 'check failed: ' .. tostring(r1) .. ' ' .. tostring(r2))")
                    .arg(check);
            QString error;
            QVERIFY2(env.run(code, nullptr, &error), qPrintable(caller + ": " + error));
            if (!effect.isEmpty()) {
                const QString what = effect.section(QLatin1Char('='), 0, 0);
                const QString expected = effect.section(QLatin1Char('='), 1);
                QCOMPARE(fake_effect(env.fake, what, opened), expected);
            }
        }
    }

    void wrapper_forms_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("box");    // kind|title|text of the box shown, "" for none
        QTest::addColumn<QString>("result"); // tostring of the first result
        QTest::newRow("alert 0") << "alert()"
                                 << ""
                                 << "nil";
        QTest::newRow("alert 1") << "alert('hi')"
                                 << "signal|提示|hi"
                                 << "nil";
        QTest::newRow("alert 2") << "alert('T', 'M')"
                                 << "signal|T|M"
                                 << "nil";
        QTest::newRow("alert 3") << "alert('T', 'M', 'x')"
                                 << "signal|T|M"
                                 << "nil";
        QTest::newRow("confirm 0") << "confirm()"
                                   << ""
                                   << "false";
        QTest::newRow("confirm 1") << "confirm('sure?')"
                                   << "Question|确认|sure?"
                                   << "true";
        QTest::newRow("confirm 2") << "confirm('T', 'M')"
                                   << "Question|T|M"
                                   << "true";
        QTest::newRow("confirm 3") << "confirm('T', 'M', 'x')"
                                   << "Question|T|M"
                                   << "true";
        QTest::newRow("input 0") << "input()"
                                 << ""
                                 << "nil";
        QTest::newRow("input 1") << "input('name?')"
                                 << "Question|输入|name?|"
                                 << "typed";
        QTest::newRow("input 2") << "input('T', 'M')"
                                 << "Question|T|M|"
                                 << "typed";
        QTest::newRow("input 3") << "input('T', 'M', 'def')"
                                 << "Question|T|M|def"
                                 << "typed";
        QTest::newRow("alertInfo 0") << "alertInfo()"
                                     << ""
                                     << "nil";
        QTest::newRow("alertInfo 1") << "alertInfo('M')"
                                     << "Information|Information|M"
                                     << "nil";
        QTest::newRow("alertInfo 2") << "alertInfo('M', 'T')"
                                     << "Information|T|M"
                                     << "nil";
        QTest::newRow("alertWarn 1") << "alertWarn('M')"
                                     << "Warning|Warning|M"
                                     << "nil";
        QTest::newRow("alertWarn 3") << "alertWarn('M', 'T', 'x')"
                                     << "Warning|T|M"
                                     << "nil";
        QTest::newRow("alertError 0") << "alertError()"
                                      << ""
                                      << "nil";
        QTest::newRow("alertError 1") << "alertError('M')"
                                      << "Critical|Error|M"
                                      << "nil";
        QTest::newRow("alertError 2") << "alertError('M', 'T')"
                                      << "Critical|T|M"
                                      << "nil";
        QTest::newRow("method alert") << "_9cove:alert('M')"
                                      << "Information|Alert|M"
                                      << "nil";
        QTest::newRow("method showInputDialog") << "_9cove.showInputDialog('T', 'M')"
                                                << "Question|T|M|"
                                                << "typed";
    }
    void wrapper_forms()
    {
        QFETCH(QString, call);
        QFETCH(QString, box);
        QFETCH(QString, result);
        LuaApiEnv env;
        env.fake.confirm_answer = true;
        env.fake.input_answer = QStringLiteral("typed");
        QSignalSpy spy(env.bridge.get(), &LuaBridge::show_message_signal);
        QVariantList results;
        QString error;
        QVERIFY2(env.run(QStringLiteral("return tostring((%1))").arg(call), &results, &error),
                 qPrintable(error));
        QCOMPARE(results.value(0).toString(), result);
        QString shown;
        if (!spy.isEmpty())
            shown = QStringLiteral("signal|") + spy.last().at(0).toString() + "|" +
                    spy.last().at(1).toString();
        else if (!env.fake.boxes.isEmpty())
            shown = kind_name(env.fake.boxes.last().kind) + "|" + env.fake.boxes.last().title +
                    "|" + env.fake.boxes.last().text;
        QCOMPARE(shown, box);
        QVERIFY(spy.size() + env.fake.boxes.size() <= 1);
    }

    void input_cancel_gives_nil()
    {
        LuaApiEnv env;
        env.fake.input_answer = std::nullopt;
        QVariantList results;
        QVERIFY(env.run(QStringLiteral("return input('T', 'M') == nil"), &results));
        QCOMPARE(results.value(0).toBool(), true);
    }

    // Without an image tab every query gives its neutral value and moves do nothing.
    void no_image_neutral_values()
    {
        LuaApiEnv env(LuaApiEnv::shipped_scripts(), false);
        const QString code = QStringLiteral(
            "local x, y = getCurrentXY() assert(x == 0 and y == 0)\n"
            "assert(getCurrentPos():isUndef())\n"
            "assert(getColor(1, 1) == 0)\n"
            "local r, g, b = getColorRGB(1, 1) assert(r == 0 and g == 0 and b == 0)\n"
            "local p = getPixel(1, 1) assert(p.x == -1 and p.y == -1 and p.c == 0 and p.r == 0 and "
            "p[1] == nil)\n"
            "local w, h = getImageSize() assert(w == 0 and h == 0)\n"
            "assert(getRectPNGData(0, 0, 5, 5) == '')\n"
            "moveMouseToXY(5, 5) moveMouseByXY(1, 1)\n"
            "assert(pickToNextColorRegister() == -1 and pickToExtraColorRegister() == -1)\n"
            "repickColor()\n"
            "assert(loadImageData(42) == false and loadImageData({}) == false)\n");
        QString error;
        QVERIFY2(env.run(code, nullptr, &error), qPrintable(error));
        QCOMPARE(env.fake.cursor, QPoint(0, 0));
        QCOMPARE(env.fake.registers.get_valid_count(), 0);
    }

    void rect_png_data_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("origin");
        QTest::newRow("corners included") << "2, 3, 6, 5" << QSize(5, 3) << QPoint(2, 3);
        QTest::newRow("reversed corners") << "6, 5, 2, 3" << QSize(5, 3) << QPoint(2, 3);
        QTest::newRow("single pixel") << "4, 4, 4, 4" << QSize(1, 1) << QPoint(4, 4);
        QTest::newRow("clipped to image")
            << "35, 25, 100000000, 100000000" << QSize(5, 5) << QPoint(35, 25);
        QTest::newRow("outside") << "50, 50, 60, 60" << QSize() << QPoint();
    }
    void rect_png_data()
    {
        QFETCH(QString, args);
        QFETCH(QSize, size);
        QFETCH(QPoint, origin);
        LuaApiEnv env;
        QVariantList results;
        QVERIFY(env.run(QStringLiteral("return getRectPNGData(%1)").arg(args), &results));
        const QByteArray png = results.value(0).toByteArray();
        if (!size.isValid()) {
            QVERIFY(png.isEmpty());
            return;
        }
        const QImage image = QImage::fromData(png, "PNG");
        QCOMPARE(image.size(), size);
        QCOMPARE(int(image.pixel(0, 0) & 0xFFFFFF),
                 FakePickerFacade::colour_at(origin.x(), origin.y()));
    }

    void cursor_moves_saturate()
    {
        LuaApiEnv env;
        QVERIFY(env.run(QStringLiteral("moveMouseByXY(2^40, -2^40)")));
        QCOMPARE(env.fake.cursor,
                 QPoint(std::numeric_limits<int>::max(), std::numeric_limits<int>::min() + 4));
        QVERIFY(env.run(QStringLiteral("moveMouseToXY(1e12, 5) moveMouseByXY(1, 1)")));
        QCOMPARE(env.fake.cursor, QPoint(std::numeric_limits<int>::max(), 6));
    }

    void call_forms_agree()
    {
        LuaApiEnv env;
        QVariantList results;
        QVERIFY(env.run(QStringLiteral("local a, b, c = _9cove:getColorRGB(1, 2)\n"
                                       "local d, e, f = _9cove.getColorRGB(1, 2)\n"
                                       "return _9cove:getColor(1, 2) == _9cove.getColor(1, 2), a, "
                                       "b, c, d == a and e == b and f == c"),
                        &results));
        QCOMPARE(results, (QVariantList{true, 1, 2, 3, true}));
    }

    void bad_arguments_raise()
    {
        LuaApiEnv env;
        for (const QString &call :
             {QStringLiteral("getColor('a', 1)"), QStringLiteral("_9cove:setRegA({}, 1)"),
              QStringLiteral("writeColorRegister(0)"), QStringLiteral("_9cove:noSuchMethod()")}) {
            QString error;
            QVERIFY2(!env.run(call, nullptr, &error), qPrintable(call));
            QVERIFY(!error.isEmpty());
        }
        // The state stays usable.
        QVariantList results;
        QVERIFY(env.run(QStringLiteral("return getColor(1, 1)"), &results));
        QCOMPARE(results.value(0).toInt(), FakePickerFacade::colour_at(1, 1));
    }

    // Register indexes are store indexes: the ten base registers, then the extras.
    void store_index_through_bridge()
    {
        LuaApiEnv env;
        QString error;
        QVERIFY2(
            env.run(QStringLiteral(
                        "for i = 2, 9 do _9cove:writeColorRegister(i, i, i, i) end\n"
                        "assert(pickToNextColorRegister() == 10)\n"
                        "local p = _9cove:readColorRegister(10) assert(p:getX() == 3 and p:getY() "
                        "== 4)\n"
                        "assert(_9cove:readColorRegister(11):isUndef() and "
                        "_9cove:readColorRegister(-1):isUndef())\n"
                        "_9cove:writeColorRegister(10, 1, 1, 1)\n"
                        "assert(_9cove:readColorRegister(10):getX() == 3)\n"
                        "clearColorRegisterByIndex(10) assert(getExtraColorRegistersCount() == 0)"),
                    nullptr, &error),
            qPrintable(error));
        QCOMPARE(env.fake.registers.last_pick(), 10);
    }

    void points_share_registers()
    {
        LuaApiEnv env;
        QString error;
        QVERIFY2(env.run(QStringLiteral(
                             "local p = _9cove:readColorRegister(0)\n"
                             "p:setXY(20, 21) p.text = 'label' p.r = 9\n"
                             "p:setRGB(1, 2, 3) p:setXYRGB(5, 6, 0x0A0B0C)\n"
                             "assert(p.x == 5 and p.g == 11 and p:getHaloRGB() == p.getHaloRGB())\n"
                             "p:setRGB(1, 2)\n" // neither one colour nor three: unchanged
                             "assert(p:getRGB() == 0x0A0B0C)\n"
                             "assert(not pcall(function() p.x = 'text' end))"),
                         nullptr, &error),
                 qPrintable(error));
        const PosColorPtr stored = env.fake.registers.get_register(0);
        QCOMPARE(stored->x, 5);
        QCOMPARE(stored->getRGB(), 0x0A0B0C);
        QCOMPARE(stored->text, QStringLiteral("label"));
    }

    void move_pos_list_keeps_old_extras_first()
    {
        LuaApiEnv env;
        env.fake.registers.pick_to_register(5, 50, 50, 5);
        env.fake.registers.extra_registers().append(
            std::make_shared<PosColor>(PosColor::from_xy_rgb(90, 90, 9)));
        env.fake.registers.extra_registers().append(
            std::make_shared<PosColor>(PosColor::from_xy_rgb(91, 91, 9)));
        QVERIFY(env.run(QStringLiteral("movePosList()")));
        const QList<PosColorPtr> extras = env.fake.registers.get_extra_list();
        QCOMPARE(extras.size(), 5);
        QList<int> xs;
        for (const PosColorPtr &p : extras)
            xs.append(p->x);
        QCOMPARE(xs, (QList<int>{90, 91, 1, 2, 50}));
        QCOMPARE(env.fake.registers.get_valid_count(), 5);
    }

    void reload_rejects_bad_input_without_loss_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("missing y") << "{{x = 1, y = 2}, {x = 3}}";
        QTest::newRow("text coordinate") << "{{x = 'a', y = 2}}";
        QTest::newRow("fractional") << "{{1.5, 2, 3}}";
        QTest::newRow("not a table element") << "{5}";
        QTest::newRow("foreign handle") << "{_9cove:getModuleList('x')}";
        QTest::newRow("not a table") << "'points'";
        QTest::newRow("cyclic element")
            << "(function() local t = {x = 1} t.y = t return {t} end)()";
    }
    void reload_rejects_bad_input_without_loss()
    {
        QFETCH(QString, argument);
        LuaApiEnv env;
        QVariantList results;
        QString error;
        QVERIFY2(
            env.run(QStringLiteral("return reloadPosColors(%1)").arg(argument), &results, &error),
            qPrintable(error));
        QCOMPARE(results.value(0).toBool(), false);
        QCOMPARE(env.fake.registers.get_valid_count(), 2);
    }

    void reload_takes_points_and_overflow()
    {
        LuaApiEnv env;
        QVariantList results;
        QVERIFY(env.run(QStringLiteral("local list = getRawPosList()\n"
                                       "local pts = {}\n"
                                       "for i = 1, 12 do pts[i] = {x = i, y = i, c = i} end\n"
                                       "pts[1] = list[2]\n" // a point handle is read as a record
                                       "return reloadPosColors(pts)"),
                        &results));
        QCOMPARE(results.value(0).toBool(), true);
        QCOMPARE(env.fake.registers.get_extra_list().size(), 2);
        QCOMPARE(env.fake.registers.get_register(0)->x, 2);
    }

    void modules_and_chooser()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("scripts/colorpicker/customformats"));
        QDir().mkpath(folder);
        for (const char *name : {"one.lua", "_hidden.lua", "notes.txt", "two.lua"}) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        app_paths::set_base_dir(dir.path());
        LuaApiEnv env;
        QVariantList results;
        QString error;
        QVERIFY2(
            env.run(QStringLiteral("local m = _9cove:getModuleList('colorpicker.customformats')\n"
                                   "local names = {}\n"
                                   "for i = 0, m:size() - 1 do names[#names + 1] = m:get(i) end\n"
                                   "table.sort(names)\n"
                                   "assert(m:get(m:size()) == '' and m.get(-1) == '')\n"
                                   "assert(_9cove:getModuleList('missing.folder'):size() == 0)\n"
                                   "return table.concat(names, ',')"),
                    &results, &error),
            qPrintable(error));
        QCOMPARE(results.value(0).toString(),
                 QStringLiteral("colorpicker.customformats.one,colorpicker.customformats.two"));

        QVERIFY2(
            env.run(QStringLiteral(
                        "local c = _9cove:getCustomFormatChooser()\n"
                        "assert(c ~= _9cove:getCustomFormatChooser())\n"
                        "local calls = {}\n"
                        "c:addActionListener(function(e) calls[#calls + 1] = 'first' .. "
                        "tostring(e) end)\n"
                        "c:addActionListener(function() error('listener broke') end)\n"
                        "c.addActionListener(function() calls[#calls + 1] = 'third' end)\n"
                        "c:addItem('a') c:addItem('b')\n"
                        "assert(c:getItemCount() == 2 and c:getItemAt(1) == 'b' and c:getItemAt(2) "
                        "== '')\n"
                        "c:setSelectedIndex(5) assert(#calls == 0 and c:getSelectedIndex() == 0)\n"
                        "c:setSelectedIndex(1)\n"
                        "assert(c:getSelectedIndex() == 1)\n"
                        "return table.concat(calls, ',')"),
                    &results, &error),
            qPrintable(error));
        QCOMPARE(results.value(0).toString(), QStringLiteral("firstnil,third"));
    }

    void region_corners_and_signals()
    {
        LuaApiEnv env;
        QSignalSpy update(env.bridge.get(), &LuaBridge::update_ui_signal);
        QString error;
        QVERIFY2(env.run(QStringLiteral(
                             "setRegS(10, 20) local x, y = getRegS() assert(x == 10 and y == 20)\n"
                             "assert(isASRectShow())\n"
                             "_9cove:setPosXXY(-1, -1) local p = getPosX() assert(p:getX() == -1 "
                             "and p:getB() == -1)\n"
                             "pickToColorRegister(4) setTextToRegister(4, 't')"),
                         nullptr, &error),
                 qPrintable(error));
        QCOMPARE(env.fake.region_count, 2);
        QCOMPARE(update.size(), 2);
        QVERIFY(env.run(QStringLiteral("clearExtraColorList()")));
        QCOMPARE(update.size(), 2);
    }

    void status_texts()
    {
        LuaApiEnv env;
        QVERIFY(env.run(
            QStringLiteral("_9cove:setImageStatusTips('stays') _9cove:setZoomInfoText('brief')")));
        QCOMPARE(env.fake.status,
                 (QStringList{QStringLiteral("stays"), QStringLiteral("brief@3000")}));
    }

    void load_image_from_path()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shot.png"));
        QImage(7, 5, QImage::Format_RGB32).save(path);
        LuaApiEnv env;
        QVariantList results;
        QVERIFY(env.run(QStringLiteral("return loadImageData(...)")
                            .replace("...", QStringLiteral("'%1'").arg(path)),
                        &results));
        QCOMPARE(results.value(0).toBool(), true);
        QCOMPARE(env.fake.opened, QStringList{path});
        QVERIFY(env.run(QStringLiteral("return loadImageData('/no/such/file.png')"), &results));
        QCOMPARE(results.value(0).toBool(), false);
    }

    void maker_results_and_text_fields()
    {
        LuaApiEnv env;
        QString error;
        QVERIFY2(env.run(QStringLiteral(
                             "_9cove:setMakerResult({'plain', {code = 'coded'}, {'name', "
                             "'second'}, {'single'}})\n"
                             "local f = _9cove:getTextFieldWithIndex(3) f:setText('via field')\n"
                             "assert(f:getText() == 'via field' and "
                             "_9cove:getTextFieldWithIndex(10) == nil)\n"
                             "assert(_9cove:getTheEditor() == nil)\n"
                             "_9cove:getResultsTableCtrl():clear()"),
                         nullptr, &error),
                 qPrintable(error));
        QCOMPARE(env.fake.registers.get_register_text(3), QStringLiteral("via field"));
        QVERIFY(env.fake.results.isEmpty());
        QVERIFY(env.run(QStringLiteral("_9cove:getResultsTableCtrl():setRows({'plain', {code = "
                                       "'coded'}, {'name', 'second'}, {'single'}})")));
        QCOMPARE(env.fake.results, (QStringList{"plain", "coded", "second", "single"}));
    }

    void extra_texts()
    {
        LuaApiEnv env;
        QString error;
        QVERIFY2(env.run(QStringLiteral(
                             "pickToExtraColorRegister()\n"
                             "_9cove:setExtraPosColorsRegisterText(0, 'first extra')\n"
                             "_9cove:setExtraPosColorsRegisterText(1, 'nowhere')\n"
                             "assert(_9cove:getExtraPosColorsRegisterText(0) == 'first extra')\n"
                             "assert(_9cove:getExtraPosColorsRegisterText(1) == '')\n"
                             "assert(getExtraColorList()[1].text == 'first extra')"),
                         nullptr, &error),
                 qPrintable(error));
        QCOMPARE(env.fake.extra_texts, QStringList{QStringLiteral("first extra")});
    }
};

QTEST_GUILESS_MAIN(TestLuaBridge)
#include "test_lua_bridge.moc"
