/*
 * Holds the two corner rectangles that corner writes fill one end at a time.
 */
#include "data/region_register_manager.h"

RegionRegisterManager::RegionRegisterManager(QObject *parent) : QObject(parent)
{
    // Registering the type lets RegionRect travel as a signal argument through queued connections.
    qRegisterMetaType<RegionRect>();
}

// A and X write a rectangle's left/top, S and C its right/bottom, so each pair of setters edits
// opposite corners of one rectangle. Every write and clear emits that rectangle's change signal
// with the current value, and the show flags are kept apart from the corners.
void RegionRegisterManager::set_point_a(int x, int y)
{
    m_as.left = x;
    m_as.top = y;
    Q_EMIT region_as_changed(m_as);
}

void RegionRegisterManager::set_point_s(int x, int y)
{
    m_as.right = x;
    m_as.bottom = y;
    Q_EMIT region_as_changed(m_as);
}

// Clearing sets all four sides to -1, so the rectangle is then neither valid nor defined.
void RegionRegisterManager::clear_as()
{
    m_as.clear();
    Q_EMIT region_as_changed(m_as);
}

void RegionRegisterManager::set_point_x(int x, int y)
{
    m_xc.left = x;
    m_xc.top = y;
    Q_EMIT region_xc_changed(m_xc);
}

void RegionRegisterManager::set_point_c(int x, int y)
{
    m_xc.right = x;
    m_xc.bottom = y;
    Q_EMIT region_xc_changed(m_xc);
}

void RegionRegisterManager::clear_xc()
{
    m_xc.clear();
    Q_EMIT region_xc_changed(m_xc);
}

// The early return keeps show_as_changed from firing when the flag is set to the value it already
// has.
void RegionRegisterManager::set_show_as(bool on)
{
    if (m_show_as == on) {
        return;
    }
    m_show_as = on;
    Q_EMIT show_as_changed(on);
}

void RegionRegisterManager::set_show_xc(bool on)
{
    if (m_show_xc == on) {
        return;
    }
    m_show_xc = on;
    Q_EMIT show_xc_changed(on);
}

// Each clear emits its own signal, so listeners see two notifications, A-S first.
void RegionRegisterManager::clear_all()
{
    clear_as();
    clear_xc();
}
