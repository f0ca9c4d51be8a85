/*
 * Carries out host-side requests on the PickerFacade: dialogs, colour reads, registers, view
 * changes, the pasteboard and logging mostly pass straight to m_window. A single instance is kept
 * behind a mutex: init_script_utils replaces it, and get_script_utils creates it the first time a
 * window is supplied. Some methods do their own work, such as packing channels into one colour,
 * turning corner points into PosColor, scaling images before showing them, reading resource files
 * under a path and size check, and walking folders for module names.
 */
#include "core/lua_api/script_utils.h"

#include "core/app_paths.h"
#include "core/picker_facade.h"
#include "core/platform/platform.h"
#include "data/color_register_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QSet>

#include <memory>

namespace {

// 64 MiB; getResourceData refuses larger files instead of reading them into memory.
constexpr qint64 MAX_RESOURCE_BYTES = 64 * 1024 * 1024;

QMutex &instance_mutex()
{
    // A function-local static is constructed once and thread-safely, so the mutex exists before
    // anyone first locks it.
    static QMutex mutex;
    return mutex;
}

std::unique_ptr<ScriptUtils> &instance()
{
    // Replacing this pointer destroys the earlier instance, so a pointer returned by
    // get_script_utils before an init_script_utils call refers to the destroyed object.
    static std::unique_ptr<ScriptUtils> utils;
    return utils;
}

PosColor corner(const QPoint &p)
{
    // Channels of -1 mark the colour as undefined, since a corner carries only a position.
    return PosColor(p.x(), p.y(), -1, -1, -1);
}

void list_modules(const QString &path, bool recursive, QSet<QString> &visited, QStringList &names)
{
    const QFileInfo info(path);
    // A folder reached twice (through a link) would repeat its names or loop for ever.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    const QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            // Names are bare file names with no folder prefix, so the same file name in two
            // folders is listed twice.
            if (recursive)
                list_modules(entry.filePath(), true, visited, names);
        } else if (entry.fileName().endsWith(QLatin1String(".lua"))) {
            // chopped(4) removes ".lua", e.g. "tool.lua" becomes "tool".
            names.append(entry.fileName().chopped(4));
        }
    }
}

} // namespace

ScriptUtils::ScriptUtils(PickerFacade *window) : m_window(window) {}

ScriptUtils &init_script_utils(PickerFacade *window)
{
    QMutexLocker lock(&instance_mutex());
    // The earlier instance, if any, is destroyed while the lock is held.
    instance() = std::make_unique<ScriptUtils>(window);
    return *instance();
}

ScriptUtils *get_script_utils(PickerFacade *window)
{
    QMutexLocker lock(&instance_mutex());
    // Without a window no instance is created, so callers can get null before the first init.
    if (!instance() && window)
        instance() = std::make_unique<ScriptUtils>(window);
    // The raw pointer is used outside the lock; it stays valid only until the next
    // init_script_utils.
    return instance().get();
}

void ScriptUtils::alert(const QString &msg, const QString &title)
{
    // alert and alertInfo show the same Information box and differ only in their default title.
    m_window->show_message_box(PickerFacade::MessageKind::Information, title, msg);
}

void ScriptUtils::alertInfo(const QString &msg, const QString &title)
{
    m_window->show_message_box(PickerFacade::MessageKind::Information, title, msg);
}

void ScriptUtils::alertWarn(const QString &msg, const QString &title)
{
    m_window->show_message_box(PickerFacade::MessageKind::Warning, title, msg);
}

void ScriptUtils::alertError(const QString &msg, const QString &title)
{
    m_window->show_message_box(PickerFacade::MessageKind::Critical, title, msg);
}

bool ScriptUtils::confirm(const QString &msg, const QString &title)
{
    return m_window->show_confirm(title, msg);
}

std::optional<QString> ScriptUtils::prompt(const QString &msg, const QString &title,
                                           const QString &def)
{
    return m_window->show_input(title, msg, def);
}

void ScriptUtils::alertShowImageData(const QByteArray &bytes, const QString &title)
{
    QImage image = QImage::fromData(bytes);
    // Scaling ignores the aspect ratio; bytes that do not decode give a null image, which is
    // passed on unscaled.
    if (!image.isNull())
        image = image.scaled(400, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_window->show_image_box(title, image);
}

PosColor ScriptUtils::getCurrentPos() const
{
    return m_window->getCurrentPos();
}

PosColor ScriptUtils::getColor(int x, int y) const
{
    return m_window->getColor(x, y);
}

PosList ScriptUtils::getPosList() const
{
    return m_window->getPosList();
}

void ScriptUtils::moveTo(int x, int y)
{
    m_window->center_view_on(x, y);
}

QSize ScriptUtils::getImageSize() const
{
    return m_window->getImageSize();
}

void ScriptUtils::imageTurnLeft()
{
    m_window->viewRotateLeft();
}

void ScriptUtils::imageTurnRight()
{
    m_window->viewRotateRight();
}

void ScriptUtils::setImageScale(double scale)
{
    m_window->set_image_scale(scale);
}

double ScriptUtils::getImageScale() const
{
    // With no image panel the scale is reported as 1.0.
    return m_window->has_image_panel() ? m_window->image_scale() : 1.0;
}

PosColor ScriptUtils::readColorRegister(int number)
{
    return m_window->readColorRegister(number);
}

void ScriptUtils::writeColorRegister(int number, int x, int y, int rgb)
{
    m_window->writeColorRegister(number, x, y, rgb);
}

void ScriptUtils::writeColorRegisterRGB(int number, int x, int y, int r, int g, int b)
{
    // Packs the channels as red*65536 + green*256 + blue, e.g. r=1, g=2, b=3 gives 65536 + 512 + 3
    // = 66051.
    m_window->writeColorRegister(number, x, y, r * 65536 + g * 256 + b);
}

void ScriptUtils::clearColorRegister(int number)
{
    m_window->clearColorRegister(number);
}

void ScriptUtils::clearAllColorRegisters()
{
    m_window->clearAllColorRegisters();
}

int ScriptUtils::getExtraColorRegistersCount() const
{
    return static_cast<int>(m_window->color_registers().extra_registers().size());
}

void ScriptUtils::clearAllExtraColorRegisters()
{
    // The extras are cleared in the register store itself, then refresh_registers updates the
    // window to match.
    m_window->color_registers().extra_registers().clear();
    m_window->refresh_registers();
}

QList<PosColor> ScriptUtils::getExtraColorList() const
{
    QList<PosColor> list;
    for (const PosColorPtr &p : m_window->color_registers().extra_registers())
        list.append(p ? *p : PosColor());
    return list;
}

int ScriptUtils::pickToExtraColorRegister()
{
    return m_window->pickToExtraColorRegister();
}

void ScriptUtils::setExtraPosColorsRegisterText(int extra_pos, const QString &text)
{
    m_window->setExtraPosColorsRegisterText(extra_pos, text);
}

QString ScriptUtils::getExtraPosColorsRegisterText(int extra_pos) const
{
    return m_window->getExtraPosColorsRegisterText(extra_pos);
}

void ScriptUtils::setPosAXY(int x, int y)
{
    m_window->setRegA(x, y);
}

void ScriptUtils::setPosSXY(int x, int y)
{
    m_window->setRegS(x, y);
}

void ScriptUtils::setPosXXY(int x, int y)
{
    m_window->setRegX(x, y);
}

void ScriptUtils::setPosCXY(int x, int y)
{
    m_window->setRegC(x, y);
}

PosColor ScriptUtils::getPosA() const
{
    return corner(m_window->getRegA());
}

PosColor ScriptUtils::getPosS() const
{
    return corner(m_window->getRegS());
}

PosColor ScriptUtils::getPosX() const
{
    return corner(m_window->getRegX());
}

PosColor ScriptUtils::getPosC() const
{
    return corner(m_window->getRegC());
}

void ScriptUtils::setMarkSelected(int mark_index, bool on)
{
    m_window->setMarkSelected(mark_index, on);
}

bool ScriptUtils::isMarkSelected(int mark_index)
{
    return m_window->isMarkSelected(mark_index);
}

void ScriptUtils::setColorLabelColor(int number, int rgb)
{
    m_window->setColorLabelColor(number, rgb);
}

void ScriptUtils::clearColorLabelColor(int number)
{
    m_window->clearColorLabelColor(number);
}

std::optional<PosColor> ScriptUtils::getColorLabelColor(int number)
{
    return m_window->getColorLabelColor(number);
}

void ScriptUtils::setImageStatusTips(const QString &text)
{
    m_window->setImageStatusTips(text);
}

void ScriptUtils::setZoomInfoText(const QString &text)
{
    m_window->setZoomInfoText(text);
}

void ScriptUtils::writePasteboard(const QString &text)
{
    m_window->writePasteboard(text);
}

QString ScriptUtils::readPasteboard() const
{
    return m_window->readPasteboard();
}

void ScriptUtils::print(const QString &text)
{
    m_window->log(LogLevel::Info, text);
}

void ScriptUtils::printError(const QString &text)
{
    m_window->log(LogLevel::Error, text);
}

void ScriptUtils::printWarn(const QString &text)
{
    m_window->log(LogLevel::Warn, text);
}

bool ScriptUtils::openFolder(const QString &path)
{
    return platform::open_path(path);
}

std::optional<QByteArray> ScriptUtils::getResourceData(const QString &name) const
{
    const QString root = QDir(app_paths::base_dir()).filePath(QStringLiteral("resources"));
    // cleanPath resolves "..", so the prefix test below catches escaping names, e.g. "../x.png"
    // cleans to a path beside the resources folder rather than inside it.
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + name);
    // The separator added after root makes "resources2/..." fail the prefix test, and absolute
    // names are refused outright.
    if (name.isEmpty() || QDir::isAbsolutePath(name) ||
        !path.startsWith(QDir::cleanPath(root) + QLatin1Char('/')))
        return std::nullopt;
    QFile file(path);
    // The size is checked before anything is read, and isFile rules out folders.
    if (!QFileInfo(path).isFile() || file.size() > MAX_RESOURCE_BYTES ||
        !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QStringList ScriptUtils::getModuleList(const QString &dotted_path, bool recursive) const
{
    QString relative = dotted_path;
    // Dots become folder separators, e.g. "scripts.ui" names scripts/ui under the program folder.
    relative.replace(QLatin1Char('.'), QLatin1Char('/'));
    QStringList names;
    // The visited set is local to each call, so repeated calls each walk the whole tree again.
    QSet<QString> visited;
    list_modules(QDir(app_paths::base_dir()).filePath(relative), recursive, visited, names);
    return names;
}

std::optional<QPoint> ScriptUtils::getImagePanelOffset() const
{
    return m_window->getImagePanelOffset();
}
