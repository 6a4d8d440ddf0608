// This feature's native calls, typed.
import { invokeDesktop } from "@/platform/shell/desktop";

/** A desktop notification of the application's own; `href` is an in-app path its click opens, or null. */
export async function postDesktopNotification(notice: { title: string; body: string; href: string | null }) {
  await invokeDesktop("desktop_notify", notice);
}
