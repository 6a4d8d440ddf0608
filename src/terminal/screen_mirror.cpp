/*
 * Keeps a cell-by-cell copy of a terminal's screen and writes the escape sequences that redraw it
 * elsewhere. Bytes enter through feed and go to libvterm, which calls back into Callbacks; those
 * change the ring of rows, the pen and the cursor. While recording, rows that scroll off the top
 * are kept as well. repaint passes the kept rows and then the screen through a RepaintWriter, and
 * finishes with the cursor and pen. libvterm holds a plain pointer to the mirror, so the object
 * must stay where it was built.
 */
#include "terminal/screen_mirror.hpp"

#include <vterm.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace plinthwick::terminal {

namespace {

// The default flags are tested first because libvterm sets them beside the indexed or RGB type; a
// default colour would otherwise be stored as a fixed one.
CellColour cell_colour(const VTermColor& colour, bool background) {
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) return {};
    if (VTERM_COLOR_IS_INDEXED(&colour)) return {CellColour::Kind::indexed, colour.indexed.idx};
    return {CellColour::Kind::rgb, colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

// Appends the colour's SGR parameters, nothing for the standard colour, which the leading reset
// already gives. With bases 30 and 90, index 3 gives ;33, index 12 gives ;94 (90 + 12 - 8) and
// index 200 gives ;38;5;200.
void append_colour(std::string& out, const CellColour& colour, int base, int bright_base) {
    if (colour.kind == CellColour::Kind::standard) return;
    if (colour.kind == CellColour::Kind::rgb) {
        out += ';' + std::to_string(base + 8) + ";2;" + std::to_string(colour.red) + ';' +
               std::to_string(colour.green) + ';' + std::to_string(colour.blue);
    } else if (colour.red < 8) {
        out += ';' + std::to_string(base + colour.red);
    } else if (colour.red < 16) {
        out += ';' + std::to_string(bright_base + colour.red - 8);
    } else {
        out += ';' + std::to_string(base + 8) + ";5;" + std::to_string(colour.red);
    }
}

// The pen as one SGR sequence from a full reset.
std::string graphic_rendition(const CellPen& pen) {
    // Starting from 0 means attributes that are off need no code of their own: bold on indexed
    // colour 1 is "\x1b[0;1;31m", whatever was set before.
    std::string out = "\x1b[0";
    if (pen.bold) out += ";1";
    if (pen.italic) out += ";3";
    if (pen.underline) out += ";4";
    if (pen.blink) out += ";5";
    if (pen.reverse) out += ";7";
    if (pen.strike) out += ";9";
    append_colour(out, pen.foreground, 30, 90);
    append_colour(out, pen.background, 40, 100);
    return out + 'm';
}

// The lead byte carries the top bits and each later byte six more: U+20AC becomes e2 82 ac.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xc0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xe0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    }
}

// Writes a repaint, keeping the pen the page draws with. The first rows land
// on the page's screen as it was (the rows it had when the output was held
// back): each is cleared, unless it continues the row above it, whose wrap
// mark the page keeps. Later rows scroll in blank.
class RepaintWriter {
public:
    // Nothing has been sent for `drawn_` yet, so `out` must already hold a pen reset and leave the
    // cursor in the top left corner.
    RepaintWriter(std::string& out, std::size_t screen_rows) : out_(out), screen_rows_(screen_rows) {}

    void pen(const CellPen& pen) {
        if (pen == drawn_) return;
        out_ += graphic_rendition(pen);
        drawn_ = pen;
    }

    // Adds one row below the last one. A wrapped row follows without a new line only if the row
    // above has a character in its last column and this one has a character in its first: printing
    // then makes the page wrap by itself. The row is remembered by address, so it must stay alive
    // and in place until the next call.
    void next_row(const ScreenRow& row) {
        // A wrapped row is printed on from the full row above, so the page marks it wrapped too.
        const bool continues = previous_ != nullptr && row.wrapped && row.width() > 0 &&
                               previous_->at(previous_->width() - 1).character != 0 && row.at(0).character != 0;
        if (previous_ != nullptr && !continues) {
            // The new line the page scrolls in takes the pen's background.
            pen(CellPen{});
            out_ += "\r\n";
        }
        const bool on_old_row = line_ < screen_rows_;
        // The first row written may continue a row already in the page's scrollback, so its mark
        // is kept although nothing was printed above it.
        const bool keeps_mark = continues || (previous_ == nullptr && row.wrapped);
        if (on_old_row && !keeps_mark) {
            // Erasing fills with the pen's background, hence the default pen first.
            pen(CellPen{});
            out_ += "\x1b[2K";
        }
        const std::size_t end = cells(row);
        // A row that keeps its mark was not cleared beforehand, so what is left of the old text
        // after its last cell goes now. If 5 cells were written, erasing starts at column 6, as
        // columns count from 1 here. A full row has nothing left to erase.
        if (on_old_row && keeps_mark && end > 0 && end < row.width()) {
            pen(CellPen{});
            out_ += "\x1b[" + std::to_string(end + 1) + "G\x1b[K";
        }
        ++line_;
        previous_ = &row;
    }

private:
    // Returns the number of cells up to the last one not blank.
    std::size_t cells(const ScreenRow& row) {
        // An erased cell with a coloured background differs from Cell{}, so it is not trimmed and
        // still gets painted.
        std::size_t end = row.width();
        while (end > 0 && row.at(end - 1) == Cell{}) --end;
        for (std::size_t column = 0; column < end;) {
            const Cell& cell = row.at(column);
            if (cell.character != 0) {
                pen(cell.pen);
                append_utf8(out_, cell.character);
                ++column;
                continue;
            }
            // Neighbouring erased cells with the same background are handled as one run, which
            // keeps the repaint short.
            std::size_t run = 1;
            while (column + run < end && row.at(column + run).character == 0 &&
                   row.at(column + run).pen.background == cell.pen.background) {
                ++run;
            }
            // Erased cells keep only their background, as the page erases.
            if (cell.pen.background != CellColour{}) {
                CellPen background;
                background.background = cell.pen.background;
                pen(background);
                out_ += "\x1b[" + std::to_string(run) + 'X';
            }
            // Erasing with X leaves the cursor where it is, so it has to step over the run: three
            // coloured cells give "\x1b[3X\x1b[3C". After the last run no more cells follow and
            // the step is left out.
            if (column + run < end) out_ += "\x1b[" + std::to_string(run) + 'C';
            column += run;
        }
        return end;
    }

    std::string& out_;
    const std::size_t screen_rows_;
    std::size_t line_ = 0;
    CellPen drawn_;
    const ScreenRow* previous_ = nullptr;
};

}  // namespace

// The functions libvterm calls while it parses; `user` is the mirror given at registration.
// Returning 1 says the event was dealt with.
struct ScreenMirror::Callbacks {
    static ScreenMirror& of(void* user) { return *static_cast<ScreenMirror*>(user); }

    static int putglyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        of(user).put(info->chars[0], info->width, pos.row, pos.col);
        return 1;
    }
    // Any other move, such as a carriage return, ends the wait. Without that, the next character
    // in column 0 would mark its row as wrapped.
    static int movecursor(VTermPos pos, VTermPos, int, void* user) {
        auto& mirror = of(user);
        // A run of text that ends in the last column moves the cursor there,
        // where it waits to wrap.
        mirror.wrap_pending_ =
            mirror.wrap_pending_ && pos.row == mirror.cursor_row_after_put_ && pos.col == mirror.size_.cols - 1;
        mirror.cursor_row_ = pos.row;
        mirror.cursor_column_ = pos.col;
        return 1;
    }
    static int scrollrect(VTermRect rect, int downward, int rightward, void* user) {
        auto& mirror = of(user);
        const bool whole_screen = rect.start_row == 0 && rect.end_row == mirror.size_.rows && rect.start_col == 0 &&
                                  rect.end_col == mirror.size_.cols;
        // Only a whole screen moving up can be done by turning the ring. For anything else, such
        // as a scroll region, 0 makes libvterm fall back to moverect and erase, so those rows are
        // neither counted nor recorded.
        if (!whole_screen || rightward != 0 || downward <= 0) return 0;
        mirror.scroll_up(std::min<int>(downward, mirror.size_.rows));
        return 1;
    }
    static int moverect(VTermRect dest, VTermRect src, void* user) {
        of(user).move_cells(dest.start_row, dest.start_col, src.start_row, src.start_col, src.end_row - src.start_row,
                            src.end_col - src.start_col);
        return 1;
    }
    static int erase(VTermRect rect, int, void* user) {
        of(user).erase(rect.start_row, rect.end_row, rect.start_col, rect.end_col);
        return 1;
    }
    static int initpen(void* user) {
        of(user).pen_ = CellPen{};
        return 1;
    }
    // Attributes a CellPen has no field for are ignored. Underline arrives as a number because
    // libvterm tells its styles apart; here it is just on or off.
    static int setpenattr(VTermAttr attr, VTermValue* value, void* user) {
        CellPen& pen = of(user).pen_;
        switch (attr) {
            case VTERM_ATTR_BOLD:
                pen.bold = value->boolean;
                break;
            case VTERM_ATTR_UNDERLINE:
                pen.underline = value->number != 0;
                break;
            case VTERM_ATTR_ITALIC:
                pen.italic = value->boolean;
                break;
            case VTERM_ATTR_BLINK:
                pen.blink = value->boolean;
                break;
            case VTERM_ATTR_REVERSE:
                pen.reverse = value->boolean;
                break;
            case VTERM_ATTR_STRIKE:
                pen.strike = value->boolean;
                break;
            case VTERM_ATTR_FOREGROUND:
                pen.foreground = cell_colour(value->color, false);
                break;
            case VTERM_ATTR_BACKGROUND:
                pen.background = cell_colour(value->color, true);
                break;
            default:
                break;
        }
        return 1;
    }
    static int settermprop(VTermProp, VTermValue*, void*) { return 1; }
    static int bell(void*) { return 1; }
    static int resize(int rows, int cols, VTermPos* delta, void* user) {
        auto& mirror = of(user);
        // Rows that no longer fit below the cursor's scroll off the top.
        const int off_top = std::max(0, mirror.cursor_row_ + 1 - rows);
        // Scrolling comes before apply_size, while the rows still have their old size. From 24
        // rows to 10 with the cursor in row 20, 20 + 1 - 10 = 11 rows leave, and `delta` moves
        // libvterm's cursor up to row 9, the new last row.
        if (off_top > 0) mirror.scroll_up(off_top);
        if (delta) delta->row -= off_top;
        mirror.apply_size({static_cast<std::uint16_t>(cols), static_cast<std::uint16_t>(rows)});
        return 1;
    }
    static int setlineinfo(int, const VTermLineInfo*, const VTermLineInfo*, void*) { return 1; }

    static constexpr VTermStateCallbacks table = {
        .putglyph = putglyph,
        .movecursor = movecursor,
        .scrollrect = scrollrect,
        .moverect = moverect,
        .erase = erase,
        .initpen = initpen,
        .setpenattr = setpenattr,
        .settermprop = settermprop,
        .bell = bell,
        .resize = resize,
        .setlineinfo = setlineinfo,
    };
};

namespace {

// Answers to queries are the page's to give.
void drop_output(const char*, std::size_t, void*) {}

}  // namespace

ScreenMirror::ScreenMirror(TerminalSize size, std::size_t scrollback_rows)
    : vterm_(vterm_new(size.rows, size.cols), vterm_free), size_(size), scrollback_rows_(scrollback_rows) {
    if (!vterm_) throw std::runtime_error("cannot create the terminal's screen copy");
    // The rows must exist before the reset at the end, which already calls back to set the pen and
    // erase the screen.
    rows_.assign(size.rows, ScreenRow(size.cols, Cell{}));
    vterm_set_utf8(vterm_.get(), 1);
    vterm_output_set_callback(vterm_.get(), drop_output, nullptr);
    VTermState* state = vterm_obtain_state(vterm_.get());
    vterm_state_set_callbacks(state, &Callbacks::table, this);
    vterm_state_reset(state, 1);
}

ScreenMirror::~ScreenMirror() = default;

namespace {

// The length of `bytes` without a UTF-8 character cut at its end.
std::size_t whole_characters(std::string_view bytes) {
    // A cut character shows at most three of its bytes, so looking at the last three is enough.
    const std::size_t first = bytes.size() > 3 ? bytes.size() - 3 : 0;
    for (std::size_t at = bytes.size(); at > first; --at) {
        const auto byte = static_cast<unsigned char>(bytes[at - 1]);
        if ((byte & 0xc0) == 0x80) continue;
        // Neither a continuation nor a lead byte: this is ASCII, so no character is cut.
        if (byte < 0xc0) return bytes.size();
        const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
        // In "a" e2 82 the lead byte e2 promises three bytes but two are there, so the length is 1
        // and both wait.
        return bytes.size() - (at - 1) < length ? at - 1 : bytes.size();
    }
    return bytes.size();
}

}  // namespace

// libvterm does not keep a character cut between two writes: it gets whole
// ones only, the rest waiting for the next feed.
void ScreenMirror::feed(std::string_view bytes) {
    // `joined` is declared out here because `bytes` may point into it until the end of the
    // function.
    std::string joined;
    if (!cut_character_.empty()) {
        joined = std::exchange(cut_character_, {});
        joined.append(bytes);
        bytes = joined;
    }
    const std::size_t whole = whole_characters(bytes);
    // Nothing is whole when the read holds just the start of a character.
    if (whole > 0) vterm_input_write(vterm_.get(), bytes.data(), whole);
    cut_character_.assign(bytes.substr(whole));
}

// size_ and the rows are changed by the resize callback, which libvterm calls from within
// vterm_set_size.
void ScreenMirror::resize(TerminalSize size) {
    if (size.cols == size_.cols && size.rows == size_.rows) return;
    vterm_set_size(vterm_.get(), size.rows, size.cols);
}

void ScreenMirror::start_recording() {
    recorded_.clear();
    recording_ = true;
}

void ScreenMirror::stop_recording() {
    recorded_.clear();
    recording_ = false;
}

// `index` and top_ are both below the number of rows, so one subtraction is enough to wrap: with
// 24 rows and top_ at 20, row 6 is rows_[2].
ScreenRow& ScreenMirror::row_at(int index) {
    const std::size_t at = top_ + static_cast<std::size_t>(index);
    return rows_[at < rows_.size() ? at : at - rows_.size()];
}

const ScreenRow& ScreenMirror::row_at(int index) const {
    const std::size_t at = top_ + static_cast<std::size_t>(index);
    return rows_[at < rows_.size() ? at : at - rows_.size()];
}

// Takes the current pen's background and no other attribute, so coloured erasing shows up in the
// copy.
Cell ScreenMirror::erased_cell() const {
    Cell cell;
    cell.pen.background = pen_.background;
    return cell;
}

// Writes a character and notes whether it reached the right edge. Landing in column 0 while a wrap
// is pending means the text ran over from the row above, which is what `wrapped` records. Further
// columns of a wide character get character 0 with the same pen. In 80 columns, width 2 at column
// 78 also leaves a wrap pending, as 78 + 2 reaches 80.
void ScreenMirror::put(char32_t character, int width, int row, int column) {
    if (row < 0 || row >= size_.rows || column < 0 || column >= size_.cols) return;
    ScreenRow& target = row_at(row);
    if (wrap_pending_ && column == 0) target.wrapped = true;
    target.write(column) = Cell{character, pen_};
    for (int extra = 1; extra < width && column + extra < size_.cols; ++extra)
        target.write(column + extra) = Cell{0, pen_};
    wrap_pending_ = column + width >= size_.cols;
    cursor_row_after_put_ = row;
}

// Moves the top row to the bottom by advancing top_, so no other row is touched. `scrolled_`
// counts the row whether or not it is recorded.
void ScreenMirror::scroll_up(int count) {
    for (int n = 0; n < count; ++n) {
        ScreenRow& leaving = rows_[top_];
        ++scrolled_;
        if (recording_) {
            ScreenRow spare;
            // Once the limit is reached, the oldest kept row is dropped and its storage reused for
            // the new bottom row, so a long recording stops allocating and stays bounded.
            if (recorded_.size() >= scrollback_rows_ && !recorded_.empty()) {
                spare = std::move(recorded_.front());
                recorded_.pop_front();
            }
            if (scrollback_rows_ > 0) recorded_.push_back(std::move(leaving));
            leaving = std::move(spare);
            // The spare is empty until the limit is reached, and can have an old width after a
            // resize; either way a fresh row takes its place.
            if (leaving.width() != size_.cols) leaving = ScreenRow(size_.cols, Cell{});
        }
        leaving.clear(erased_cell());
        top_ = top_ + 1 < rows_.size() ? top_ + 1 : 0;
    }
}

void ScreenMirror::erase(int start_row, int end_row, int start_column, int end_column) {
    // The page erases nothing from a cursor that waits to wrap.
    if (wrap_pending_ && start_row == cursor_row_ && end_row == start_row + 1 && start_column == size_.cols - 1) return;
    for (int row = std::max(start_row, 0); row < std::min<int>(end_row, size_.rows); ++row) {
        ScreenRow& target = row_at(row);
        // Clearing a whole row also drops its wrap mark; erasing part of it leaves the mark alone.
        if (start_column <= 0 && end_column >= size_.cols) {
            target.clear(erased_cell());
            continue;
        }
        for (int column = std::max(start_column, 0); column < std::min<int>(end_column, size_.cols); ++column) {
            target.write(column) = erased_cell();
        }
    }
}

// Goes through a copy because source and destination may overlap, and writing straight across
// would then read cells already replaced.
void ScreenMirror::move_cells(int dest_row, int dest_column, int src_row, int src_column, int rows, int columns) {
    std::vector<std::vector<Cell>> copied(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            copied[row].push_back(row_at(src_row + row).at(src_column + column));
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            row_at(dest_row + row).write(dest_column + column) = copied[row][column];
    }
}

// Rows are taken out in screen order, so the new ring starts at 0. row_at still needs the old
// rows_ and top_ meanwhile, which is why they are replaced after the loop. Rows below the new
// height are dropped, and missing ones are added at the bottom with the pen's background.
void ScreenMirror::apply_size(TerminalSize size) {
    std::vector<ScreenRow> rows;
    for (std::size_t index = 0; index < std::min<std::size_t>(size.rows, rows_.size()); ++index) {
        rows.push_back(std::move(row_at(static_cast<int>(index))));
        rows.back().resize(size.cols, erased_cell());
    }
    size_ = size;
    while (rows.size() < size.rows) rows.emplace_back(size.cols, erased_cell());
    rows_ = std::move(rows);
    top_ = 0;
    wrap_pending_ = false;
}

// The opening reset and cursor home are the state the writer starts from. With 10 recorded rows
// and a 24-row screen it writes 34 rows, so the first 10 scroll away and the last 24 remain
// visible.
std::string ScreenMirror::repaint() const {
    std::string out = "\x1b[0m\x1b[H";
    RepaintWriter writer(out, size_.rows);
    for (const ScreenRow& recorded : recorded_) writer.next_row(recorded);
    for (int index = 0; index < size_.rows; ++index) writer.next_row(row_at(index));
    // Sequences count from 1, the mirror from 0. Cursor and pen come last because writing the rows
    // changes both.
    out += "\x1b[" + std::to_string(cursor_row_ + 1) + ';' + std::to_string(cursor_column_ + 1) + 'H';
    writer.pen(pen_);
    return out;
}

}  // namespace plinthwick::terminal
