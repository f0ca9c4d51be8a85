#pragma once

#include "data/region_rect.h"

#include <QObject>

#include <utility>

// The only store of the corners A, S (region A-S) and X, C (region X-C). Corner writes are
// independent, so a rectangle may be unordered until its other corner is written.
class RegionRegisterManager : public QObject
{
    Q_OBJECT

public:
    explicit RegionRegisterManager(QObject *parent = nullptr);

    RegionRect &region_as() { return m_as; }
    const RegionRect &region_as() const { return m_as; }
    RegionRect &region_xc() { return m_xc; }
    const RegionRect &region_xc() const { return m_xc; }

    void set_point_a(int x, int y);
    void set_point_s(int x, int y);
    std::pair<int, int> get_point_a() const { return {m_as.left, m_as.top}; }
    std::pair<int, int> get_point_s() const { return {m_as.right, m_as.bottom}; }
    void clear_as();

    void set_point_x(int x, int y);
    void set_point_c(int x, int y);
    std::pair<int, int> get_point_x() const { return {m_xc.left, m_xc.top}; }
    std::pair<int, int> get_point_c() const { return {m_xc.right, m_xc.bottom}; }
    void clear_xc();

    bool show_as() const { return m_show_as; }
    void set_show_as(bool on);
    bool show_xc() const { return m_show_xc; }
    void set_show_xc(bool on);

    // A-S first, then X-C; both change signals are emitted.
    void clear_all();

Q_SIGNALS:
    // Emitted after every corner write or clear, even when nothing changed.
    void region_as_changed(const RegionRect &rect);
    void region_xc_changed(const RegionRect &rect);
    // Emitted only when the flag really changes.
    void show_as_changed(bool on);
    void show_xc_changed(bool on);

private:
    RegionRect m_as;
    RegionRect m_xc;
    bool m_show_as = false;
    bool m_show_xc = false;
};
