/*
 * Answers --help, -h and --version before any other setup by scanning argv in order and printing
 * the matching text to standard output. The first such argument found decides the answer. The exit
 * code is 0 when the output could be flushed and 1 when it could not.
 */
#include "app/info_options.h"

#include "qrv_version.h"

#include <cstdio>
#include <cstring>

namespace {

const char HELP[] = R"(用法: qrvcolorpicker [文件...]

截图取色与 Lua 脚本开发工具。
.png、.jpg、.jpeg、.bmp 文件在取色器中打开，.lua 文件在编辑器中打开，其他参数被忽略。
同一用户的程序已在运行时，文件交给正在运行的窗口，本次启动随即结束。

选项:
  -h, --help     显示本帮助并退出
  --version      显示版本并退出

环境变量:
  QRV_DISCOVERY_TARGETS  设备发现只询问这些地址（逗号分隔的 地址[:端口]）
  QRV_ADB                节点树使用的调试桥程序（默认为 PATH 中的 adb）

详见 qrvcolorpicker(1)。
)";

} // namespace

std::optional<int> answer_info_options(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::fputs(HELP, stdout);
            // A flush that fails, such as on a closed pipe or a full disk, becomes exit status 1
            // rather than a silent success.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::fputs("qrvcolorpicker " QRV_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return std::nullopt;
}
