#pragma once
// Where the result grid's lines fall in device pixels.
//
// Each row and column of the grid ends in a 1-pixel slot for its line. At a
// whole scale a slot is a whole number of device pixels; at 1.5 it is one and
// a half, and a line drawn with a 1-pixel pen comes out 1 or 2 device pixels
// wide by where it lands. So every line here is as wide as the whole number
// of device pixels nearest to one pixel at the scale (halves down, so that
// 150% keeps a hairline), and ends where the next cell's first device pixel
// begins; a selected cell's colour runs from one line to the next with no
// unpainted pixel between.

namespace glossik::ui {

// Device pixels [start, end).
struct DeviceSpan {
    int start = 0;
    int end = 0;
    bool operator==(const DeviceSpan&) const = default;
};

// One axis of the surface the grid is drawn on: device = origin + logical *
// scale. The origin is where the grid's 0 lies on the window's device
// pixels, which at a fractional scale may be between two of them.
struct DeviceAxis {
    double origin = 0;
    double scale = 1;

    // The device pixel edge nearest to logical position `logical`.
    int Edge(double logical) const;
    // The logical position of device pixel edge `device`.
    double Logical(int device) const { return (device - origin) / scale; }
    // Device pixels a line takes: 1 at scales up to 1.5, 2 up to 2.5, and so on.
    int LineWidth() const;
    // The line in the slot that starts at logical `slot` (a row's or
    // column's last pixel).
    DeviceSpan Line(int slot) const;
    // A cell from logical `from` up to its line's slot at `slot`: the device
    // pixels between the line before it and its own.
    DeviceSpan Cell(int from, int slot) const;
};

} // namespace glossik::ui
