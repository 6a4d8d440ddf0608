#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/pty.hpp"

struct VTerm;

namespace plinthwick::terminal {

struct CellColour {
    enum class Kind : std::uint8_t { standard, indexed, rgb };
    Kind kind = Kind::standard;
    std::uint8_t red = 0;  // the index of an indexed colour
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const CellColour&) const = default;
};

struct CellPen {
    CellColour foreground;
    CellColour background;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool strike = false;
    bool operator==(const CellPen&) const = default;
};

struct Cell {
    char32_t character = 0;  // 0: erased, never written
    CellPen pen;
    bool operator==(const Cell&) const = default;
};

// One row of cells. The cells from `written` on are all `blank`, so a row
// that scrolls in or is erased whole is cleared without touching each cell.
class ScreenRow {
public:
    ScreenRow() = default;
    ScreenRow(std::size_t width, Cell blank) : cells_(width), blank_(blank) {}

    std::size_t width() const { return cells_.size(); }
    const Cell& at(std::size_t column) const { return column < written_ ? cells_[column] : blank_; }
    Cell& write(std::size_t column) {
        if (column >= written_) {
            std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(written_),
                      cells_.begin() + static_cast<std::ptrdiff_t>(column) + 1, blank_);
            written_ = column + 1;
        }
        return cells_[column];
    }
    void clear(Cell blank) {
        written_ = 0;
        blank_ = blank;
        wrapped = false;
    }
    void resize(std::size_t width, Cell blank) {
        std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(written_), cells_.end(), blank_);
        cells_.resize(width, blank);
        written_ = width;
    }

    // The row continues the one above it, the text having wrapped around.
    bool wrapped = false;

private:
    std::vector<Cell> cells_;
    std::size_t written_ = 0;
    Cell blank_;
};

// Our own copy of a terminal's screen, parsed with libvterm's state layer
// into rows that scroll without copying. While it records, the rows that
// scroll off the top are kept (up to the page's scrollback), so that the
// page's emulator can be brought from where it stopped to this screen by one
// repaint.
class ScreenMirror {
public:
    ScreenMirror(TerminalSize size, std::size_t scrollback_rows);
    ~ScreenMirror();
    ScreenMirror(const ScreenMirror&) = delete;
    ScreenMirror& operator=(const ScreenMirror&) = delete;

    void feed(std::string_view bytes);
    void resize(TerminalSize size);

    // Rows scrolled off the top so far, recorded or not.
    std::uint64_t scrolled_rows() const { return scrolled_; }
    // Starts keeping the rows that scroll off, forgetting earlier ones.
    void start_recording();
    void stop_recording();

    // Output that turns the page's main screen, as it was when recording
    // started (the same state as ours then, its modes plain), into ours: the
    // recorded rows scroll into its scrollback, then the screen, the cursor
    // and the pen. The cursor must not wait to wrap. The page's scrollback
    // is left as it is.
    std::string repaint() const;

    TerminalSize size() const { return size_; }

private:
    struct Callbacks;

    ScreenRow& row_at(int index);
    const ScreenRow& row_at(int index) const;
    Cell erased_cell() const;
    void put(char32_t character, int width, int row, int column);
    void scroll_up(int count);
    void erase(int start_row, int end_row, int start_column, int end_column);
    void move_cells(int dest_row, int dest_column, int src_row, int src_column, int rows, int columns);
    void apply_size(TerminalSize size);

    std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
    TerminalSize size_;
    const std::size_t scrollback_rows_;
    std::vector<ScreenRow> rows_;  // a ring: row 0 is rows_[top_]
    std::size_t top_ = 0;
    std::deque<ScreenRow> recorded_;
    bool recording_ = false;
    std::uint64_t scrolled_ = 0;
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    // The last character went into the last column and the next one wraps.
    bool wrap_pending_ = false;
    int cursor_row_after_put_ = 0;
    std::string cut_character_;
    CellPen pen_;
};

}  // namespace plinthwick::terminal
