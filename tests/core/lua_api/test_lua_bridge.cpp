/*
 * Tests the script API as Lua sees it through LuaApiEnv, which attaches a LuaBridge to a fake
 * picker with a 40 x 30 image, the cursor at (3, 4) and registers 0 and 1 picked at (1, 1) and (2,
 * 2). Most tests run one Lua chunk that asserts from the inside, and then check the fake's
 * registers, cursor, logs, status texts or results from C++. The covered areas are neutral answers
 * when there is no image, PNG crops, clamping of numbers, point handles that write through to the
 * registers, validation in reloadPosColors, module lists, the format chooser, and emitted signals.
 * cleanup restores the platform services and the base folder after every test, because
 * modules_and_chooser points app_paths at a temporary folder.
 */
#include "core/app_paths.h"
#include "core/platform/platform.h"
#include "lua_api_env.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

class TestLuaBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Stops early if the shipped support scripts are missing, since every LuaApiEnv loads them.
    void initTestCase()
    {
        test_support::isolate();
        QVERIFY(QFile::exists(LuaApiEnv::shipped_scripts() + QStringLiteral("/serpent.lua")));
    }
    // Runs after each test, so a changed base folder or platform service cannot leak into the next
    // one.
    void cleanup()
    {
        platform::set_platform_services(nullptr);
        app_paths::set_base_dir(test_support::runtime_dir());
    }

    // Without an image tab every query gives its neutral value and moves do nothing.
    void no_image_neutral_values()
    {
        // with_image false: no test image is opened, no cursor is set and no register is picked.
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
        // The moves and picks in the chunk changed nothing: the cursor stays at (0, 0) and no
        // register became valid.
        QCOMPARE(env.fake.cursor, QPoint(0, 0));
        QCOMPARE(env.fake.registers.get_valid_count(), 0);
    }

    // Corners are inclusive and may come in either order: x 2..6 and y 3..5 give 5 x 3. In the 40
    // x 30 image, 35..39 and 25..29 give 5 x 5. An invalid QSize means an empty result is
    // expected.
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
        // The crop's top-left pixel must be the image colour at the origin; the mask drops the
        // alpha byte.
        QCOMPARE(int(image.pixel(0, 0) & 0xFFFFFF),
                 FakePickerFacade::colour_at(origin.x(), origin.y()));
    }

    void cursor_moves_saturate()
    {
        LuaApiEnv env;
        // The delta is clamped to int before it is added with saturation: x becomes 3 + huge,
        // which stays at INT_MAX, and y becomes 4 + INT_MIN = INT_MIN + 4.
        QVERIFY(env.run(QStringLiteral("moveMouseByXY(2^40, -2^40)")));
        QCOMPARE(env.fake.cursor,
                 QPoint(std::numeric_limits<int>::max(), std::numeric_limits<int>::min() + 4));
        // moveMouseToXY clamps 1e12 to INT_MAX, and the following +1 on x saturates there while y
        // goes from 5 to 6.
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
        // The test colour at (1, 2) splits into 1, 2 and 1 + 2 = 3, and both call forms agree.
        QCOMPARE(results, (QVariantList{true, 1, 2, 3, true}));
    }

    void bad_arguments_raise()
    {
        LuaApiEnv env;
        // Cases: a text argument where a number is needed, a table as an index, missing arguments
        // and an unknown method. Each must raise a Lua error with a message.
        for (const QString &call :
             {QStringLiteral("getColor('a', 1)"), QStringLiteral("_9cove:setRegA({}, 1)"),
              QStringLiteral("writeColorRegister(0)"), QStringLiteral("_9cove:noSuchMethod()")}) {
            QString error;
            QVERIFY2(!env.run(call, nullptr, &error), qPrintable(call));
            QVERIFY(!error.isEmpty());
        }
        // The state stays usable.
        QVariantList results;
        // After those errors, a normal call still returns the fake's colour, so a failed call
        // leaves the state usable.
        QVERIFY(env.run(QStringLiteral("return getColor(1, 1)"), &results));
        QCOMPARE(results.value(0).toInt(), FakePickerFacade::colour_at(1, 1));
    }

    // Register indexes are store indexes: the ten base registers, then the extras.
    void store_index_through_bridge()
    {
        LuaApiEnv env;
        QString error;
        // Registers 0 and 1 are already picked, so writing 2..9 fills the ten base registers and
        // the next pick lands on index 10, the first extra, at the cursor (3, 4). Indexes 11 and
        // -1 read as undef, and writing to index 10 leaves its x at 3.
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
        // Clearing index 10 empties the extras but does not reset last_pick, which stays at 10.
        QCOMPARE(env.fake.registers.last_pick(), 10);
    }

    void points_share_registers()
    {
        LuaApiEnv env;
        QString error;
        // The point from readColorRegister(0) writes through to the stored register. setXYRGB with
        // one colour 0x0A0B0C gives g = 11, setRGB with two values changes nothing, and assigning
        // text to x raises an error.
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

    // Setters take whole numbers as every int argument does: clamped into range, never
    // converted out of range.
    void point_setters_clamp_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<int>>("xyrgb");
        const int MAX = std::numeric_limits<int>::max(), MIN = std::numeric_limits<int>::min();
        // Values are clamped to the int range. In the five-value setXYRGB the channels go to 255
        // and -1, field assignments keep -1 as their lowest value and drop the fraction (2.9
        // becomes 2), and setRGB limits channels to 0..255.
        QTest::newRow("fields beyond int")
            << "p.x = 3e9 p.y = -3e9" << QList<int>{MAX, MIN, 1, 1, 2};
        QTest::newRow("setXY beyond int")
            << "p:setXY(1e12, -1.5e12)" << QList<int>{MAX, MIN, 1, 1, 2};
        QTest::newRow("setRGB channels")
            << "p:setRGB(40000, 0, 300)" << QList<int>{1, 1, 255, 0, 255};
        QTest::newRow("channel fields")
            << "p.r = 1e6 p.g = -1e6 p.b = 2.9" << QList<int>{1, 1, 255, -1, 2};
        QTest::newRow("setXYRGB five")
            << "p:setXYRGB(5e9, 1, 256, 1, -2)" << QList<int>{MAX, 1, 255, 1, -1};
        // A single colour argument is split into its low 24 bits: 0x1FF00FF gives r 255, g 0, b
        // 255.
        QTest::newRow("setXYRGB colour")
            << "p:setXYRGB(-5e9, 7, 0x1FF00FF)" << QList<int>{MIN, 7, 255, 0, 255};
        // 1e20 and NaN have no whole-number value to clamp, so they raise, and register 0 keeps
        // its picked values: (1, 1) with colour 1, 1, 1 + 1 = 2.
        QTest::newRow("too large for a whole number")
            << "assert(not pcall(function() p.x = 1e20 end))\n"
               "assert(not pcall(p.setXY, 1e20, 0))\n"
               "assert(not pcall(function() p.y = 0/0 end))"
            << QList<int>{1, 1, 1, 1, 2};
    }
    void point_setters_clamp()
    {
        QFETCH(QString, code);
        QFETCH(QList<int>, xyrgb);
        LuaApiEnv env;
        QString error;
        QVERIFY2(env.run(QStringLiteral("local p = _9cove:readColorRegister(0)\n") + code, nullptr,
                         &error),
                 qPrintable(error));
        const PosColorPtr p = env.fake.registers.get_register(0);
        QCOMPARE((QList<int>{p->x, p->y, p->r, p->g, p->b}), xyrgb);
        // Even with a -1 channel stored, getRGB stays within 0..0xFFFFFF.
        QVERIFY2(p->getRGB() >= 0 && p->getRGB() <= 0xFFFFFF,
                 qPrintable(QString::number(p->getRGB())));
    }

    // A raw list read back keeps its unset registers unset.
    void raw_list_round_trip()
    {
        LuaApiEnv env;
        QVariantList results;
        QString error;
        // reloadPosColors returns true, and getPosList counts the two picked registers again.
        QVERIFY2(env.run(QStringLiteral("local ok = reloadPosColors(getRawPosList())\n"
                                        "return ok, #getPosList()"),
                         &results, &error),
                 qPrintable(error));
        QCOMPARE(results, (QVariantList{true, qlonglong(2)}));
        QCOMPARE(env.fake.registers.get_valid_count(), 2);
        QCOMPARE(env.fake.registers.get_register(1)->x, 2);
        QVERIFY(env.fake.registers.get_register(2)->isUndef());
        QVERIFY(env.fake.registers.get_extra_list().isEmpty());
    }

    // Log lines show values as Lua's own tostring does, __tostring included.
    void log_lines_use_lua_tostring()
    {
        LuaApiEnv env;
        QVariantList results;
        QString error;
        QVERIFY2(env.run(QStringLiteral(
                             "local t = setmetatable({}, {__tostring = function() return 'P(1, 2)' "
                             "end})\n"
                             "printLog(t, 1, nil, true, 'x')\n"
                             "local plain = {} printWarn(plain)\n"
                             "print(_9cove)\n"
                             "local bad = setmetatable({}, {__tostring = function() error('no "
                             "text') end})\n"
                             "assert(not pcall(printError, bad))\n"
                             "return tostring(plain), tostring(_9cove)"),
                         &results, &error),
                 qPrintable(error));
        QCOMPARE(env.fake.logs.size(), 3);
        QCOMPARE(env.fake.logs.at(0).second, QStringLiteral("P(1, 2) 1 nil true x"));
        QCOMPARE(env.fake.logs.at(1).second, results.value(0).toString());
        QVERIFY(results.value(0).toString().startsWith(QStringLiteral("table: 0x")));
        QCOMPARE(env.fake.logs.at(2).second, results.value(1).toString());
    }

    void move_pos_list_keeps_old_extras_first()
    {
        LuaApiEnv env;
        // Base register 5 is picked at (50, 50), and two extras at x 90 and 91 already exist
        // before the move.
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
        // The old extras stay first, followed by the base registers in index order (0 at x 1, 1 at
        // x 2, 5 at x 50); the valid count equals those five points.
        QCOMPARE(xs, (QList<int>{90, 91, 1, 2, 50}));
        QCOMPARE(env.fake.registers.get_valid_count(), 5);
    }

    void reload_rejects_bad_input_without_loss_data()
    {
        QTest::addColumn<QString>("argument");
        // Each argument is malformed in one element or as a whole, including a table that refers
        // to itself and a module-list handle instead of a point.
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
        // reloadPosColors returns false and both picked registers survive, so the input is checked
        // before any register is replaced.
        QCOMPARE(results.value(0).toBool(), false);
        QCOMPARE(env.fake.registers.get_valid_count(), 2);
    }

    void reload_takes_points_and_overflow()
    {
        LuaApiEnv env;
        QVariantList results;
        // Twelve records: the first ten fill the base registers and the last two become extras.
        // pts[1] is the handle of register 1 (x 2), so register 0 ends up with x 2.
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
        // Only "one" and "two" should be listed: the name starting with an underscore and the .txt
        // file are skipped. The listing order is not fixed, hence the sort.
        for (const char *name : {"one.lua", "_hidden.lua", "notes.txt", "two.lua"}) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Set before LuaApiEnv is built, so the module folder is looked up under the temporary
        // base; cleanup resets it.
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

        // Each getCustomFormatChooser call returns a new chooser. Listeners run in the order they
        // were added, with a nil event; one that raises does not stop the next.
        // setSelectedIndex(5) is out of range, so the selection stays 0 and no listener runs.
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
        // setRegS and setPosXXY each change a region corner, which gives region_count 2. Setting a
        // corner to (-1, -1) makes it read back with colour -1.
        QVERIFY2(env.run(QStringLiteral(
                             "setRegS(10, 20) local x, y = getRegS() assert(x == 10 and y == 20)\n"
                             "assert(isASRectShow())\n"
                             "_9cove:setPosXXY(-1, -1) local p = getPosX() assert(p:getX() == -1 "
                             "and p:getB() == -1)\n"
                             "pickToColorRegister(4) setTextToRegister(4, 't')"),
                         nullptr, &error),
                 qPrintable(error));
        QCOMPARE(env.fake.region_count, 2);
        // This chunk emits update_ui_signal twice, and clearExtraColorList afterwards emits no
        // further one.
        QCOMPARE(update.size(), 2);
        QVERIFY(env.run(QStringLiteral("clearExtraColorList()")));
        QCOMPARE(update.size(), 2);
    }

    void status_texts()
    {
        LuaApiEnv env;
        QVERIFY(env.run(
            QStringLiteral("_9cove:setImageStatusTips('stays') _9cove:setZoomInfoText('brief')")));
        // The status tip is recorded as plain text, and the zoom info text with its 3000 timeout.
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
        // The path is inserted as a quoted Lua string. A file that exists loads and is recorded by
        // the fake; a missing file gives false.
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
        // getTextFieldWithIndex(3) edits register 3's text, while index 10 and getTheEditor give
        // nil. clear() afterwards leaves no results from setMakerResult.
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
        // For setRows, a row may be a string, a table with code, or a list whose last entry is
        // used: {'name', 'second'} gives "second".
        QVERIFY(env.run(QStringLiteral("_9cove:getResultsTableCtrl():setRows({'plain', {code = "
                                       "'coded'}, {'name', 'second'}, {'single'}})")));
        QCOMPARE(env.fake.results, (QStringList{"plain", "coded", "second", "single"}));
    }

    void extra_texts()
    {
        LuaApiEnv env;
        QString error;
        // After one extra pick only index 0 exists: setting text on index 1 does nothing, and
        // reading it back gives ''.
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

// Runs the tests without a GUI application; the moc include serves the Q_OBJECT class declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestLuaBridge)
#include "test_lua_bridge.moc"
