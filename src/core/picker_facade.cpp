/*
 * Implements PickerFacade's calls on top of the color and region register stores: pixels of the
 * current image, putting the current position into color registers, reading and writing registers
 * by number, marks, labels and the A, S, X and C region points. Numbers are turned into store
 * indices first: 1 to 9 name the first nine base registers, 0 and 10 name index BASE_COUNT - 1,
 * and numbers from FIRST_EXTRA_NUMBER on name the extra registers after the base ones. Most
 * changes end with refresh_registers, refresh_regions or refresh_markers.
 */
#include "core/picker_facade.h"

#include "data/color_register_manager.h"
#include "data/pos_list.h"
#include "data/region_register_manager.h"

namespace {

// Null entries become default PosColor values, so the list keeps one entry per register, in order.
PosList to_pos_list(const QList<PosColorPtr> &points)
{
    PosList list;
    for (const PosColorPtr &p : points)
        list.append(p ? *p : PosColor());
    return list;
}

} // namespace

// The index is not checked against the number of registers in the store; callers check it.
std::optional<int> PickerFacade::store_index_from_number(int number)
{
    if (number == 0 || number == 10)
        return BASE_COUNT - 1;
    if (number >= 1 && number <= 9)
        return number - 1;
    if (number >= FIRST_EXTRA_NUMBER)
        return BASE_COUNT + (number - FIRST_EXTRA_NUMBER);
    return std::nullopt;
}

// Mark 0 names the same base register as number 0; marks reach no extra registers.
std::optional<int> PickerFacade::base_index_from_mark(int mark_index)
{
    if (mark_index == 0)
        return BASE_COUNT - 1;
    if (mark_index >= 1 && mark_index <= 9)
        return mark_index - 1;
    return std::nullopt;
}

PosColor PickerFacade::getColor(int x, int y) const
{
    if (!has_image_panel())
        return PosColor();
    const QImage image = current_image();
    int rgb = 0;
    // Outside the image the position is kept and the color is 0; the alpha byte is masked off.
    if (image.valid(x, y))
        rgb = static_cast<int>(image.pixel(x, y) & 0xFFFFFFu);
    return PosColor::from_xy_rgb(x, y, rgb);
}

QSize PickerFacade::getImageSize() const
{
    if (!has_image_panel())
        return QSize(0, 0);
    const QImage image = current_image();
    return image.isNull() ? QSize(0, 0) : image.size();
}

void PickerFacade::clearAllColorRegisters()
{
    // Clearing every register also clears the results, which clearing one register does not.
    color_registers().clear_all();
    refresh_registers();
    clear_results();
}

void PickerFacade::clearColorRegisterByIndex(int store_index)
{
    color_registers().clear_register(store_index);
    refresh_registers();
}

void PickerFacade::pickToColorRegister(int store_index)
{
    const PosColor p = getCurrentPos();
    // An undefined current position leaves every register unchanged.
    if (p.isUndef())
        return;
    color_registers().pick_to_register(store_index, p.x, p.y, p.getRGB());
}

int PickerFacade::pickToNextColorRegister()
{
    const PosColor p = getCurrentPos();
    if (p.isUndef())
        return -1;
    const int index = color_registers().pick_to_next(p.x, p.y, p.getRGB());
    refresh_registers();
    return index;
}

int PickerFacade::pickToExtraColorRegister()
{
    const PosColor p = getCurrentPos();
    if (p.isUndef())
        return -1;
    ColorRegisterManager &store = color_registers();
    store.add_extra(PosColor::from_xy_rgb(p.x, p.y, p.getRGB()));
    refresh_registers();
    // The new extra's index is get_count() plus the number of extras, less one: a count of 10 and
    // 3 extras after the add give 12.
    return store.get_count() + static_cast<int>(store.extra_registers().size()) - 1;
}

PosList PickerFacade::getPosList() const
{
    auto *self = const_cast<PickerFacade *>(this);
    // The valid registers only, with the four region points copied onto the list.
    PosList list = to_pos_list(self->color_registers().get_valid_list());
    const RegionRegisterManager &regions = self->region_registers();
    const auto [ax, ay] = regions.get_point_a();
    const auto [sx, sy] = regions.get_point_s();
    const auto [xx, xy] = regions.get_point_x();
    const auto [cx, cy] = regions.get_point_c();
    list.a = RegionPoint(ax, ay);
    list.s = RegionPoint(sx, sy);
    list.x = RegionPoint(xx, xy);
    list.c = RegionPoint(cx, cy);
    return list;
}

PosList PickerFacade::getRawPosList() const
{
    auto *self = const_cast<PickerFacade *>(this);
    // Every register as the store holds it, with empty ones as default values.
    return to_pos_list(self->color_registers().get_raw_list());
}

// Each region setter stores the point and redraws the regions; the getters below return the stored
// points as QPoints.
void PickerFacade::setRegA(int x, int y)
{
    region_registers().set_point_a(x, y);
    refresh_regions();
}

void PickerFacade::setRegS(int x, int y)
{
    region_registers().set_point_s(x, y);
    refresh_regions();
}

void PickerFacade::setRegX(int x, int y)
{
    region_registers().set_point_x(x, y);
    refresh_regions();
}

void PickerFacade::setRegC(int x, int y)
{
    region_registers().set_point_c(x, y);
    refresh_regions();
}

QPoint PickerFacade::getRegA() const
{
    const auto [x, y] = const_cast<PickerFacade *>(this)->region_registers().get_point_a();
    return QPoint(x, y);
}

QPoint PickerFacade::getRegS() const
{
    const auto [x, y] = const_cast<PickerFacade *>(this)->region_registers().get_point_s();
    return QPoint(x, y);
}

QPoint PickerFacade::getRegX() const
{
    const auto [x, y] = const_cast<PickerFacade *>(this)->region_registers().get_point_x();
    return QPoint(x, y);
}

QPoint PickerFacade::getRegC() const
{
    const auto [x, y] = const_cast<PickerFacade *>(this)->region_registers().get_point_c();
    return QPoint(x, y);
}

void PickerFacade::setZoomInfoText(const QString &text)
{
    Q_UNUSED(text);
}

void PickerFacade::setMarkSelected(int mark_index, bool on)
{
    // MARK_MASTER switches the master flag; marks 0 to 9 switch one base register's mark and its
    // button; any other value changes nothing, but the markers are still redrawn.
    if (mark_index == MARK_MASTER) {
        color_registers().set_mark_master(on);
    } else if (const auto base = base_index_from_mark(mark_index)) {
        color_registers().set_mark_visible(*base, on);
        show_mark_button(*base, on);
    }
    refresh_markers();
}

bool PickerFacade::isMarkSelected(int mark_index)
{
    if (mark_index == MARK_MASTER)
        return color_registers().mark_master();
    if (const auto base = base_index_from_mark(mark_index))
        return color_registers().is_mark_visible(*base);
    return false;
}

void PickerFacade::setColorLabelColor(int number, int rgb)
{
    const auto index = store_index_from_number(number);
    // Labels exist only for base registers, so numbers of extra registers are ignored.
    if (!index || *index >= BASE_COUNT)
        return;
    // Kept in the store as well, so a later redraw of the row shows the same label.
    color_registers().set_color_label(*index, rgb & 0xFFFFFF);
    show_color_label(*index, rgb & 0xFFFFFF);
}

void PickerFacade::clearColorLabelColor(int number)
{
    const auto index = store_index_from_number(number);
    if (!index || *index >= BASE_COUNT)
        return;
    color_registers().clear_color_label(*index);
    show_color_label(*index, std::nullopt);
}

std::optional<PosColor> PickerFacade::getColorLabelColor(int number)
{
    const auto index = store_index_from_number(number);
    if (!index || *index >= BASE_COUNT)
        return std::nullopt;
    // Gives the register's stored color, not the label color set above; an empty or undefined
    // register gives none.
    const PosColorPtr p = color_registers().get_register(*index);
    if (!p || p->isUndef())
        return std::nullopt;
    return *p;
}

PosColor PickerFacade::readColorRegister(int number)
{
    const auto index = store_index_from_number(number);
    // Base and extra registers are both read, up to get_total_count.
    if (!index || *index >= color_registers().get_total_count())
        return PosColor();
    const PosColorPtr p = color_registers().get_register(*index);
    return p ? *p : PosColor();
}

void PickerFacade::writeColorRegister(int number, int x, int y, int rgb)
{
    const auto index = store_index_from_number(number);
    if (!index)
        return;
    ColorRegisterManager &store = color_registers();
    // All three values at -1 means clear, which is how clearColorRegister calls it.
    const bool clear = x == -1 && y == -1 && rgb == -1;
    if (*index < BASE_COUNT) {
        if (clear)
            store.clear_register(*index);
        else
            store.set_register(*index, PosColor::from_xy_rgb(x, y, rgb));
    } else {
        QList<PosColorPtr> &extras = store.extra_registers();
        const qsizetype k = *index - BASE_COUNT;
        if (clear) {
            if (k < extras.size())
                extras.removeAt(k);
        } else if (k < extras.size()) {
            extras[k] = std::make_shared<PosColor>(PosColor::from_xy_rgb(x, y, rgb));
        } else {
            // A number past the last extra appends right after it: FIRST_EXTRA_NUMBER + 5 with two
            // extras becomes the third extra, not the sixth.
            extras.append(std::make_shared<PosColor>(PosColor::from_xy_rgb(x, y, rgb)));
        }
    }
    refresh_registers();
}

void PickerFacade::clearColorRegister(int number)
{
    writeColorRegister(number, -1, -1, -1);
}
