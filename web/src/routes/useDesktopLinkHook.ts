import { useEffect } from "react";
import { isDesktopApp } from "@/shell/desktop";
import { openExternalUrl } from "@/shell/desktopCommands";

function webUrlOf(href: string): string | null {
  try {
    const url = new URL(href);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

/** Inside the desktop window, web links open in the system browser instead of replacing the application. */
export function useDesktopLinkHook(): void {
  useEffect(() => {
    if (!isDesktopApp()) return;
    const onClick = (event: MouseEvent) => {
      if (event.defaultPrevented || event.button !== 0) return;
      const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
      const url = link ? webUrlOf(link.getAttribute("href") ?? "") : null;
      if (!url) return;
      event.preventDefault();
      openExternalUrl(url).catch((failure: unknown) => console.error("Apertura del link non riuscita:", failure));
    };
    document.addEventListener("click", onClick, true);
    return () => document.removeEventListener("click", onClick, true);
  }, []);
}
