/*
 * Checks every Lua global bound by LuaGlobalFunctions and the Lua-side wrappers around message
 * boxes. ALL_GLOBALS must match the bound names exactly. global_forms then calls each global three
 * ways, each in a fresh LuaApiEnv: as a plain global, as a method on _9cove and as a field of
 * _9cove. It runs a Lua assertion over the results and reads side effects off FakePickerFacade or
 * a RecordingPlatform through fake_effect. wrapper_forms covers alert, confirm and input with zero
 * to three arguments, accepting either a bridge signal or a fake message box, and cleanup restores
 * platform services and the base directory after every test.
 */
#include "core/app_paths.h"
#include "core/config.h"
#include "core/lua_api/lua_global_functions.h"
#include "core/platform/platform.h"
#include "lua_api_env.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// Platform stub that records each path passed to open_path and reports success for any non-empty
// path; every other service answers false, empty or nullopt.
class RecordingPlatform : public platform::PlatformServices
{
public:
    // Points at a list owned by the caller; the platform only appends to it.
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

// Gives the level names, such as info, warn and error, used in the log effect strings.
QString level_name(LogLevel level) { return log_level_name(level); }

// Turns a message kind into the text used in expected box strings; a value outside the four cases
// gives an empty string.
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
    // Each key formats the newest matching fake record, or gives an empty string when there is
    // none; box gives kind|title|text, for example Critical|Error|m for alertErr('m').
    if (what == QLatin1String("box"))
        return fake.boxes.isEmpty() ? QString()
                                    : kind_name(fake.boxes.last().kind) + "|" +
                                          fake.boxes.last().title + "|" + fake.boxes.last().text;
    // imagebox gives the title and the image size in pixels, for example T|400x400.
    if (what == QLatin1String("imagebox")) {
        if (fake.image_boxes.isEmpty())
            return QString();
        const QImage &image = fake.image_boxes.last().second;
        return fake.image_boxes.last().first + "|" + QString::number(image.width()) + "x" +
               QString::number(image.height());
    }
    if (what == QLatin1String("rot"))
        return QString::number(fake.rotations);
    // closed counts image tabs, then editor tabs, so closeCurrentImageTab gives 1/0.
    if (what == QLatin1String("closed"))
        return QString::number(fake.closed_image_tabs) + "/" +
               QString::number(fake.closed_editor_tabs);
    if (what == QLatin1String("opened"))
        return fake.opened.join(',');
    // label gives the index and the colour in lowercase hex without a prefix, or none when the
    // colour was cleared: 0|abcdef, 2|none.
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
    // platform reads the RecordingPlatform list rather than the fake, because openFolder goes
    // through the platform services.
    if (what == QLatin1String("platform"))
        return opened.join(',');
    // An unknown key returns a marker that no expected value matches, so a mistyped check fails
    // instead of passing silently.
    return QStringLiteral("<unknown check %1>").arg(what);
}

// Every name LuaGlobalFunctions must bind; global_names compares this list with names() after
// sorting and expects 75 entries with no duplicates.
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

class TestLuaGlobals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // Confirms that the shipped scripts folder LuaApiEnv uses exists before any test relies on
        // it.
        QVERIFY(QFile::exists(LuaApiEnv::shipped_scripts() + QStringLiteral("/serpent.lua")));
    }
    void cleanup()
    {
        // global_forms installs a RecordingPlatform that points at a loop-local list; resetting it
        // here keeps it out of later tests.
        platform::set_platform_services(nullptr);
        // Puts the isolated runtime directory back as the base dir after each test.
        app_paths::set_base_dir(test_support::runtime_dir());
    }

    void global_names()
    {
        FakePickerFacade fake;
        LuaBridge bridge(&fake);
        const LuaGlobalFunctions globals(&bridge);
        QStringList names;
        // names() yields Latin-1 byte arrays, converted here so they compare with ALL_GLOBALS.
        for (const QByteArray &name : globals.names())
            names.append(QString::fromLatin1(name));
        QCOMPARE(names.size(), 75);
        // The set size equals the list size only when no name is bound twice.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 75);
        QStringList expected = ALL_GLOBALS;
        expected.sort();
        names.sort();
        QCOMPARE(names, expected);
        // Each listed name must also resolve through function(), not just appear in names().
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

        // The row name is the global, so each global gets one row; method is the _9cove name,
        // which differs for aliases such as copyText, clipText and print.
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
        // Bytes 2 to 4 of a PNG stream are the letters PNG, so the check confirms encoded image
        // data.
        row("getRectPNGData", "getRectPNGData", "", "0, 0, 9, 4",
            "type(r1) == 'string' and r1:sub(2, 4) == 'PNG'");
        row("moveMouseToXY", "moveMouseToXY", "", "7, 8", "XY() == '7,8'");
        // The fake cursor starts at 3, 4, as getCurrentXY shows, so moving by 2, -1 ends at 5, 3.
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
        // The fake has registers 0 and 1 filled, so the next free index is 2; extra registers
        // start at 10, so the first extra pick returns 10.
        row("pickToNextColorRegister", "pickToNextColorRegister", "", "",
            "r1 == 2 and _9cove:readColorRegister(2):getY() == 4");
        row("pickToExtraColorRegister", "pickToExtraColorRegister", "", "",
            "r1 == 10 and _9cove:readColorRegister(10):getRGB() == C(3, 4)");
        row("clearColorRegisterByIndex", "clearColorRegisterByIndex", "", "1",
            "_9cove:readColorRegister(1):isUndef() and not _9cove:readColorRegister(0):isUndef()");
        // Clearing leaves no valid positions, yet the raw list still has all ten slots.
        row("clearAllColorRegisters", "clearAllColorRegisters", "", "",
            "#getPosList() == 0 and #getRawPosList() == 10");
        // Register 6 is written last, so clearLastPick empties it and leaves register 1.
        row("clearLastPick", "clearLastPick", "_9cove:writeColorRegister(6, 1, 1, 1)", "",
            "_9cove:readColorRegister(6):isUndef() and not _9cove:readColorRegister(1):isUndef()");
        row("writeColorRegister", "writeColorRegister", "", "3, 9, 8, 0x123456",
            "_9cove:readColorRegister(3):getRGB() == 0x123456 and "
            "_9cove:readColorRegister(3):getX() == 9");
        // getPosList returns the valid registers as an array plus corner fields a, s and c;
        // setRegS fills s with 8, 9.
        row("getPosList", "getPosList", "setRegS(8, 9)", "",
            "#r1 == 2 and r1[2]:getX() == 2 and r1.a.x == 0 and r1.s.x == 8 and r1.s.y == 9 and "
            "r1.c.y == 0");
        row("getRawPosList", "getRawPosList", "", "",
            "#r1 == 10 and r1[2]:getX() == 2 and r1[3]:isUndef()");
        // Entries map to registers in order: the positional {4, 5, 6} gives register 1 colour 6, r
        // = 1 without c gives register 2 colour 0x010000, and register 3 stays empty.
        row("reloadPosColors", "reloadPosColors", "",
            "{{x = 1, y = 2, c = 3}, {4, 5, 6}, {x = 7, y = 8, r = 1}}",
            "r1 == true and _9cove:readColorRegister(1):getRGB() == 6 and "
            "_9cove:readColorRegister(2):getRGB() == 0x010000 and "
            "_9cove:readColorRegister(3):isUndef()");
        // The setup zeroes register 0's colour, so the check only passes if repickColor reads the
        // colour again from the image.
        row("repickColor", "repickColor", "_9cove:readColorRegister(0):setRGB(0)", "",
            "_9cove:readColorRegister(0):getRGB() == C(1, 1)");
        // The two valid registers move into extra slots, emptying register 0; register 11 gets x 2
        // from register 1.
        row("movePosList", "movePosList", "", "",
            "getExtraColorRegistersCount() == 2 and _9cove:readColorRegister(0):isUndef() and "
            "_9cove:readColorRegister(11):getX() == 2");
        row("setTextToRegister", "setTextToRegister", "", "0, '文本'",
            "getTextWithRegister(0) == '文本' and _9cove:readColorRegister(0).text == '文本'");
        // An index with no text gives an empty string rather than nil.
        row("getTextWithRegister", "getTextWithRegister", "setTextToRegister(1, 'q')", "1",
            "r1 == 'q' and getTextWithRegister(12) == ''");
        // The effect is checked on the fake's label record: index 0 with colour abcdef.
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
        // Three rows for each corner letter: setRegL read back through _9cove:getRegL, getRegL
        // after _9cove:setPosLXY, and getPosL after setRegL, whose result has no colour (getR
        // gives -1) yet is not undefined.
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
        // In the alias rows the global name differs from the _9cove method, and the check reads
        // the value back through the paired name.
        row("copyText", "writePasteboard", "", "'hi'", "readPasteboard() == 'hi'");
        row("writePasteboard", "writePasteboard", "", "'hi'", "clipText() == 'hi'");
        row("clipText", "readPasteboard", "copyText('c')", "", "r1 == 'c'");
        row("readPasteboard", "readPasteboard", "copyText('c')", "", "r1 == 'c'");
        row("makeScripts", "makeScripts", "", "", "true", "make=1");
        row("closeCurrentEditorTab", "closeCurrentEditorTab", "", "", "true", "closed=0/1");
        // openFolder goes to the platform's open_path, so the path, space included, arrives
        // unchanged in the recorded list.
        row("openFolder", "openFolder", "", "'/tmp/some folder'", "r1 == true",
            "platform=/tmp/some folder");
        // print joins its arguments with spaces, writing nil and booleans as text, and logs at
        // info level.
        row("print", "printLog", "", "'a', 1, nil, true, 2.5", "r1 == nil",
            "log=info|a 1 nil true 2.5");
        row("printLog", "printLog", "", "'x'", "true", "log=info|x");
        row("printError", "printError", "", "'e', 3", "true", "log=error|e 3");
        row("printWarn", "printWarn", "", "'w'", "true", "log=warn|w");
        row("configSetString", "configSetString", "", "'Script', 's', 'v'",
            "configOptString('Script', 's') == 'v'");
        row("configSetBoolean", "configSetBoolean", "", "'Script', 'b', true",
            "configOptBoolean('Script', 'b') == true");
        // Integers are stored truncated: 42.9 reads back as 42.
        row("configSetInteger", "configSetInteger", "", "'Script', 'i', 42.9",
            "configOptInteger('Script', 'i') == 42");
        row("configOptString", "configOptString", "", "'Script', 'missing', 'd'", "r1 == 'd'");
        // configOptBoolean reads the stored string Yes as true and returns the given default for a
        // missing key.
        row("configOptBoolean", "configOptBoolean", "configSetString('Script', 'y', 'Yes')",
            "'Script', 'y'", "r1 == true and configOptBoolean('Script', 'nothing', true) == true");
        // configOptInteger tolerates spaces around a stored number string and falls back to the
        // default for a missing key.
        row("configOptInteger", "configOptInteger", "configSetString('Script', 'n', ' 42 ')",
            "'Script', 'n', 7", "r1 == 42 and configOptInteger('Script', 'none', 7) == 7");
        // dialogConfig takes a title and a list of fields; the check expects each field's given
        // value back, a = 1 and b = 'x'.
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
        // In the dot form _9cove is not passed as self, so the method has to give the same results
        // with or without it.
        const QStringList callers = {global, QStringLiteral("_9cove:") + method,
                                     QStringLiteral("_9cove.") + method};
        for (const QString &caller : callers) {
            // Each form gets a fresh environment and platform, so effects left by one form cannot
            // satisfy the next form's checks.
            LuaApiEnv env;
            // Gives reloadPasteboard a clipboard image to open.
            env.fake.clipboard_image = QImage(4, 4, QImage::Format_RGB32);
            QStringList opened;
            platform::set_platform_services(std::make_unique<RecordingPlatform>(&opened));
            // The assertion message includes r1 and r2, so a failing row shows what came back.
            const QString code =
                QString::fromLatin1(LUA_CHECK_HELPERS) + setup +
                QStringLiteral("\nlocal r1, r2, r3 = %1(%2)\n").arg(caller, args) +
                QStringLiteral(
                    "assert(%1, 'check failed: ' .. tostring(r1) .. ' ' .. tostring(r2))")
                    .arg(check);
            QString error;
            QVERIFY2(env.run(code, nullptr, &error), qPrintable(caller + ": " + error));
            if (!effect.isEmpty()) {
                // The effect splits at the first '=': "box=Critical|Error|m" gives what = box and
                // expected = Critical|Error|m, and section(1) keeps any later '='.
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
        // With no arguments nothing is shown; one argument takes a default title, two give title
        // then text, and a third is ignored except by input, where it is the default answer.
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
        // The expected input box ends with the default answer after a further separator, empty
        // when none is given.
        QTest::newRow("input 1") << "input('name?')"
                                 << "Question|输入|name?|"
                                 << "typed";
        QTest::newRow("input 2") << "input('T', 'M')"
                                 << "Question|T|M|"
                                 << "typed";
        QTest::newRow("input 3") << "input('T', 'M', 'def')"
                                 << "Question|T|M|def"
                                 << "typed";
        // alertInfo, alertWarn and alertError take the message first and the title second, the
        // reverse of alert; one argument gives the kind's default title.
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
        // Called on _9cove, alert opens an Information box titled Alert instead of emitting the
        // signal.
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
        // Watches the bridge signal the plain alert uses, so the test can tell a signal from a
        // direct box.
        QSignalSpy spy(env.bridge.get(), &LuaBridge::show_message_signal);
        QVariantList results;
        QString error;
        // The extra parentheses keep only the first result of the call before tostring.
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
        // A call may show at most one message, counting signals and boxes together.
        QVERIFY(spy.size() + env.fake.boxes.size() <= 1);
    }

    void input_cancel_gives_nil()
    {
        LuaApiEnv env;
        // nullopt plays a cancelled dialog, which input turns into nil.
        env.fake.input_answer = std::nullopt;
        QVariantList results;
        QVERIFY(env.run(QStringLiteral("return input('T', 'M') == nil"), &results));
        QCOMPARE(results.value(0).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestLuaGlobals)
#include "test_lua_globals.moc"
