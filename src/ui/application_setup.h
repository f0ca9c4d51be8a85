#pragma once

#include <QStringList>

class QApplication;

// The start-up steps shared by the program and the start-up benchmark.
namespace application_setup {

// Must run before the application object exists.
void prepare_process();
// The arguments after the program path exactly as the process got them. Must run before the
// application object exists, which takes out the options Qt knows ("-reverse", "-style x").
QStringList process_arguments(int argc, char **argv);
// Names, style, palette and Qt's Chinese texts for a fresh application object. The bundled fonts
// are loaded with the rest of the main window, right after its first paint (nothing before uses
// them).
void configure(QApplication &app);
// Qt's own Chinese texts (Debian's qt6-translations-l10n); false when they cannot be loaded, and
// Qt's texts stay English.
bool install_translations(QApplication &app);

} // namespace application_setup
