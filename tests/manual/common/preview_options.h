#pragma once

#include "ui/skin/code_themes.h"
#include "ui/skin/skin_manager.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

// The preview programs' shared command line, [--skin dark|light] [--theme <code theme>]
// [file.lua]: applies the themes and answers the file to open (empty when none was given).
inline QString apply_preview_options(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("skin"), QStringLiteral("dark or light"), QStringLiteral("name")});
    parser.addOption(
        {QStringLiteral("theme"), QStringLiteral("editor colour theme"), QStringLiteral("name")});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("a Lua file to open"));
    parser.process(app);
    if (parser.isSet(QStringLiteral("skin")))
        skin_manager().set_theme(parser.value(QStringLiteral("skin")));
    if (parser.isSet(QStringLiteral("theme")))
        code_theme_manager().set_theme(parser.value(QStringLiteral("theme")));
    return parser.positionalArguments().value(0);
}
