import { useEffect } from "react";
import { isDesktopApp } from "@/platform/shell/desktop";
import { openExternalUrl } from "@/platform/shell/desktopCommands";

/** True for an absolute http or https address. */
export function isHttpUrl(text: string): boolean {
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

/** Claims a plain primary-button click no one handled yet: prevents its default and answers true. */
export function takePlainLeftClick(event: MouseEvent): boolean {
  if (event.defaultPrevented || event.button !== 0) return false;
  event.preventDefault();
  return true;
}

/** Inside the desktop window, web links open in the system browser instead of replacing the application. */
export function useExternalLinkInterceptor(): void {
  useEffect(() => {
    if (!isDesktopApp()) return;
    const onClick = (event: MouseEvent) => {
      const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
      const href = link?.getAttribute("href") ?? "";
      if (!isHttpUrl(href) || !takePlainLeftClick(event)) return;
      openExternalUrl(new URL(href).href).catch((failure: unknown) =>
        console.error("Apertura del link non riuscita:", failure),
      );
    };
    document.addEventListener("click", onClick, true);
    return () => document.removeEventListener("click", onClick, true);
  }, []);
}
