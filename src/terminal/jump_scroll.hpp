#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/pty.hpp"
#include "terminal/screen_mirror.hpp"
#include "terminal/vt_scanner.hpp"

namespace plinthwick::terminal {

// Jump scrolling, as fast terminals do it. Every byte of a session's output
// is drawn into our own copy of the screen. While the page keeps up it is
// sent the output as read. Once it falls behind, output that only writes
// text, colours, cursor moves and erases is held back, and the page later
// gets one repaint that leaves its screen and scrollback as the held-back
// output would have; the output then flows again from the byte the repaint
// was taken at, so nothing is lost or doubled.
//
// A jump starts and ends only right after a carriage return, while our copy
// is known to be the page's screen and the modes are plain. Anything else
// (full-screen programs, character sets, resizes, characters either
// emulator might draw otherwise) is sent as read and ends any jump first;
// after it, our copy is trusted again once twice a screen of rows has
// scrolled by since the next carriage return.
class JumpScroll {
public:
    JumpScroll(TerminalSize size, std::size_t page_scrollback_rows);

    // Takes output as read, in order; `page_behind` says whether the page has
    // fallen far enough behind for a jump. Returns what the page is sent now
    // (possibly nothing while jumping).
    std::string take(std::string_view bytes, bool page_behind);
    // True while output is held back from the page.
    bool jumping() const { return jumping_; }
    // Ends a jump: the repaint, then the output read after the point it
    // shows. Nothing when not jumping.
    std::string catch_up();
    // The terminal's new size. The page has been resized already, so our
    // copy is no longer its screen; a jump ends with a repaint at the new
    // size.
    std::string resize(TerminalSize size);

    const ScreenMirror& mirror() const { return mirror_; }

private:
    bool can_jump() const { return in_step_ && scanner_.plain(); }
    bool repaint_point(ElementKind kind) const;

    VtScanner scanner_;
    ScreenMirror mirror_;
    bool jumping_ = false;
    // Scanned while jumping, after the last repaint point: neither drawn
    // into our copy nor sent.
    std::string held_;
    ElementKind previous_ = ElementKind::foreign;
    bool in_step_ = true;
    bool resyncing_ = false;
    std::uint64_t resync_from_ = 0;
};

}  // namespace plinthwick::terminal
