#pragma once

#include <QString>
#include <QStringList>

// Programming fonts shipped beside the program, in assets/fonts.

// Loads every .ttf of the fonts folder into the application font database and keeps the
// families it provides; call after the application object exists. A missing folder loads
// nothing. Returns the families loaded so far in this process.
QStringList init_fonts();
// Loads the .ttf files of one folder; the families are added to the loaded list once each.
QStringList load_fonts_from(const QString &folder);
// The families loaded by init_fonts(), without duplicates, in loading order.
QStringList get_loaded_fonts();
// The programming families Qt knows: shipped ones first (in their fixed order), then the
// system ones not yet listed.
QStringList get_available_fonts();

// The code font family to draw with when `family` is not installed here: the first shipped or
// well-known programming family Qt knows, else the system's fixed-pitch family. An installed
// family is answered as it is. Answers are kept per name (the font database does not change
// while the program runs, beyond init_fonts()).
QString installed_code_family(const QString &family);

// Families the skin names that this system may lack ("Menlo", "-apple-system", ...) are given the
// system's own monospace or sans-serif family as substitute, so a list such as
// "Menlo, Monaco, monospace" still ends in a fixed-pitch font. Done by init_fonts(); families
// that are installed keep their own faces.
void install_family_substitutes();

// The fixed preference lists the two halves of get_available_fonts() are drawn from.
const QStringList &builtin_font_families();
const QStringList &system_font_families();
