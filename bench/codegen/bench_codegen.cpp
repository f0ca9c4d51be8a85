#include "common/bench_support.h"
#include "data/pos_list.h"
#include "formats/xy_color_format.h"

#include <QCoreApplication>
#include <QTextStream>

// Generation with every rule of the default format over a full register set: 10 base registers
// and 1000 extras, with both regions defined so no rule falls back to its hint.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    PosList poslist;
    for (int i = 0; i < 1010; ++i)
        poslist.append(PosColor::from_xy_rgb((i * 37) % 1080, (i * 53) % 2340, i * 0x010203));
    poslist.a = {100, 200};
    poslist.s = {400, 600};
    poslist.x = {50, 60};
    poslist.c = {900, 1200};

    XYColorFormat format;
    format.set_config(QStringLiteral("color_offset_mode"), false);
    qsizetype produced = 0;
    const double ms = bench::median_ms(
        [&] {
            const QList<ScriptResult> results = format.generate_scripts(poslist);
            for (const ScriptResult &result : results)
                produced += result.code.size();
        },
        25);
    QTextStream(stdout) << "codegen: 9 rules over 1010 points, median " << ms << " ms ("
                        << produced << " characters in all runs)\n";
    return bench::report_value(QStringLiteral("codegen"), ms, 5.0) ? 0 : 1;
}
