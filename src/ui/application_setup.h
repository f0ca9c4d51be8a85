#pragma once

class QApplication;

// The start-up steps shared by the program and the start-up benchmark.
namespace application_setup {

// Must run before the application object exists.
void prepare_process();
// Names, fonts and style of a fresh application object.
void configure(QApplication &app);

} // namespace application_setup
