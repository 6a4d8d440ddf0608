#include "terminal/jump_scroll.hpp"

#include <utility>

namespace plinthwick::terminal {

namespace {

// Held back without a single repaint point, output goes to the page as read.
constexpr std::size_t most_held = 1024 * 1024;

bool skippable(ElementKind kind) {
    return kind == ElementKind::text || kind == ElementKind::carriage_return || kind == ElementKind::line_feed ||
           kind == ElementKind::cursor_control || kind == ElementKind::layout;
}

}  // namespace

JumpScroll::JumpScroll(TerminalSize size, std::size_t page_scrollback_rows) : mirror_(size, page_scrollback_rows) {
    scanner_.set_rows(size.rows);
}

// Right after a carriage return (and the line feed that follows it) the
// cursor is in the first column, not waiting to wrap.
bool JumpScroll::repaint_point(ElementKind kind) const {
    return kind == ElementKind::carriage_return ||
           (kind == ElementKind::line_feed && previous_ == ElementKind::carriage_return);
}

std::string JumpScroll::take(std::string_view bytes, bool page_behind) {
    // Output held back from the last read comes first; without any, the
    // read is not copied.
    std::string joined;
    const std::size_t scanned = held_.size();
    if (!held_.empty()) {
        joined = std::exchange(held_, {});
        joined.append(bytes);
    }
    const std::string_view all = joined.empty() ? bytes : std::string_view(joined);
    std::string out;
    std::size_t done = 0;  // drawn into our copy, and sent unless jumping
    std::size_t cut = 0;   // the last repaint point while jumping
    const auto advance = [&](std::size_t to, bool send) {
        mirror_.feed(all.substr(done, to - done));
        if (send) out.append(all.substr(done, to - done));
        done = to;
    };

    scanner_.scan(all.substr(scanned), [&](ElementKind kind, std::size_t end_in_new) {
        const std::size_t end = scanned + end_in_new;
        if (jumping_ && !(skippable(kind) && scanner_.plain())) {
            advance(cut, false);
            out += mirror_.repaint();
            mirror_.stop_recording();
            jumping_ = false;
        }
        if (kind == ElementKind::foreign || !scanner_.plain()) {
            in_step_ = false;
            resyncing_ = false;
        } else if (!in_step_ && !resyncing_ && kind == ElementKind::carriage_return) {
            advance(end, true);
            resync_from_ = mirror_.scrolled_rows();
            resyncing_ = true;
        }
        if (jumping_ && repaint_point(kind)) {
            cut = end;
        } else if (!jumping_ && page_behind && can_jump() && repaint_point(kind)) {
            advance(end, true);
            mirror_.start_recording();
            jumping_ = true;
            cut = end;
        }
        previous_ = kind;
    });

    if (jumping_) {
        advance(cut, false);
        held_ = all.substr(cut);
        if (held_.size() > most_held) out += catch_up();
    } else {
        advance(all.size(), true);
    }
    if (resyncing_ && mirror_.scrolled_rows() - resync_from_ >= 2u * mirror_.size().rows) {
        in_step_ = true;
        resyncing_ = false;
    }
    return out;
}

std::string JumpScroll::catch_up() {
    if (!jumping_) return {};
    std::string out = mirror_.repaint();
    mirror_.stop_recording();
    mirror_.feed(held_);
    out += held_;
    held_.clear();
    jumping_ = false;
    return out;
}

std::string JumpScroll::resize(TerminalSize size) {
    mirror_.resize(size);
    scanner_.set_rows(size.rows);
    in_step_ = false;
    resyncing_ = false;
    return catch_up();
}

}  // namespace plinthwick::terminal
