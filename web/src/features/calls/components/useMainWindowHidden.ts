import { useEffect, useState } from "react";
import { shellGlobal } from "@/platform/shell/pageApi";

const CHECK_MS = 500;

/**
 * Whether the main window is out of sight: the hidden document outside the
 * desktop application; inside it the shell's "main" window minimized, or no
 * longer visible after it was visible once. Checked at once, on focus changes
 * and resizes, and every half second, while `watching`.
 */
export function useMainWindowHidden(watching: boolean): boolean {
  const [hidden, setHidden] = useState(false);
  useEffect(() => {
    if (!watching) {
      setHidden(false);
      return;
    }
    const shell = shellGlobal();
    let seenVisible = false;
    let live = true;
    const check = async () => {
      if (!shell) return setHidden(document.hidden);
      try {
        const [minimized, visible] = await Promise.all([
          shell.shell("window.isMinimized", { label: "main" }),
          shell.shell("window.isVisible", { label: "main" }),
        ]);
        if (visible === true) seenVisible = true;
        if (live) setHidden(minimized === true || (seenVisible && visible !== true));
      } catch {
        // a shell that cannot tell keeps the last answer
      }
    };
    const onChange = () => void check();
    void check();
    const timer = setInterval(onChange, CHECK_MS);
    window.addEventListener("focus", onChange);
    window.addEventListener("blur", onChange);
    window.addEventListener("resize", onChange);
    document.addEventListener("visibilitychange", onChange);
    return () => {
      live = false;
      clearInterval(timer);
      window.removeEventListener("focus", onChange);
      window.removeEventListener("blur", onChange);
      window.removeEventListener("resize", onChange);
      document.removeEventListener("visibilitychange", onChange);
    };
  }, [watching]);
  return hidden;
}
