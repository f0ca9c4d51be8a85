#pragma once

#include "data/pos_color.h"
#include "data/pos_list.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class PickerFacade;

// Host-side helpers over the main window's facade for C++ callers (scripts use `_9cove`).
// Register indexes are the facade's numbered ones: 0 and 10 the row labelled 0, 1..9 the rows
// labelled 1..9, 11.. the extras; mark index 10 is the master switch.
class ScriptUtils
{
public:
    explicit ScriptUtils(PickerFacade *window);

    PickerFacade *window() const { return m_window; }

    void alert(const QString &msg, const QString &title = QStringLiteral("提示"));
    void alertInfo(const QString &msg, const QString &title = QStringLiteral("信息"));
    void alertWarn(const QString &msg, const QString &title = QStringLiteral("警告"));
    void alertError(const QString &msg, const QString &title = QStringLiteral("错误"));
    bool confirm(const QString &msg, const QString &title = QStringLiteral("确认"));
    std::optional<QString> prompt(const QString &msg, const QString &title = QStringLiteral("输入"),
                                  const QString &def = QString());
    // The picture scaled to 400 x 400 in a box titled `title`.
    void alertShowImageData(const QByteArray &bytes, const QString &title = QStringLiteral("图像"));

    PosColor getCurrentPos() const;
    PosColor getColor(int x, int y) const;
    PosColor getPixel(int x, int y) const { return getColor(x, y); }
    PosList getPosList() const;

    // Centres the view on the image point (the bridge's moveTo moves the cursor instead).
    void moveTo(int x, int y);
    QSize getImageSize() const;
    void imageTurnLeft();
    void imageTurnRight();
    void setImageScale(double scale);
    double getImageScale() const;

    PosColor readColorRegister(int number);
    void writeColorRegister(int number, int x, int y, int rgb);
    void writeColorRegisterRGB(int number, int x, int y, int r, int g, int b);
    void clearColorRegister(int number);
    void clearAllColorRegisters();

    int getExtraColorRegistersCount() const;
    void clearAllExtraColorRegisters();
    QList<PosColor> getExtraColorList() const;
    int pickToExtraColorRegister();
    void setExtraPosColorsRegisterText(int extra_pos, const QString &text);
    QString getExtraPosColorsRegisterText(int extra_pos) const;

    void setPosAXY(int x, int y);
    void setPosSXY(int x, int y);
    void setPosXXY(int x, int y);
    void setPosCXY(int x, int y);
    // The corner's x and y with an undefined colour.
    PosColor getPosA() const;
    PosColor getPosS() const;
    PosColor getPosX() const;
    PosColor getPosC() const;

    void setMarkSelected(int mark_index, bool on);
    bool isMarkSelected(int mark_index);
    void setColorLabelColor(int number, int rgb);
    void clearColorLabelColor(int number);
    std::optional<PosColor> getColorLabelColor(int number);

    void setImageStatusTips(const QString &text);
    void setZoomInfoText(const QString &text);

    void writePasteboard(const QString &text);
    QString readPasteboard() const;
    void print(const QString &text);
    void printLog(const QString &text) { print(text); }
    void printError(const QString &text);
    void printWarn(const QString &text);
    bool openFolder(const QString &path);

    // The bytes of a file in the "resources" folder beside the program; no value when it is
    // missing, too large, or the name leads out of that folder.
    std::optional<QByteArray> getResourceData(const QString &name) const;

    // printf-style; when the directives do not fit the arguments, "{}" and "{n}" (n from 0)
    // placeholders are filled instead.
    static QString stringFormat(const QString &fmt, const QVariantList &args);

    // The ".lua" files (names without the extension) of the folder named by a dotted path
    // relative to the program's folder, in directory order; with `recursive`, each subfolder's
    // names follow where the subfolder is met.
    QStringList getModuleList(const QString &dotted_path, bool recursive = false) const;

    std::optional<QPoint> getImagePanelOffset() const;

private:
    PickerFacade *m_window;
};

// Makes a new instance for the window, replacing any earlier one.
ScriptUtils &init_script_utils(PickerFacade *window);
// The instance; the first call with a window creates it. Null before that.
ScriptUtils *get_script_utils(PickerFacade *window = nullptr);
