#pragma once

class QWidget;

// "帮助" and "函数参考": the help page installed with the program (docs/index.html), or the
// address stored in Help/docsUrl, in the desktop's web browser. When the page is missing or no
// program can show it, a box over `window` says where the page is.
void open_help_page(QWidget *window);
