import { resolveLocale } from "@/i18n/detection";
import { LocaleProvider } from "@/i18n/locale";
import { setCurrentLocale } from "@/i18n/translator";
import { AppToaster } from "@/toasts/AppToaster";
import { Logo } from "./Logo";

setCurrentLocale(resolveLocale());

/**
 * The persona window: the mascot's spot, which the toasts forwarded by the
 * main window point at.
 */
export default function PersonaRoot() {
  return (
    <LocaleProvider>
      <div className="flex h-dvh items-end justify-center bg-transparent pb-4">
        <div data-mascot-notification-anchor="mascot">
          <Logo className="size-20 drop-shadow-lg" />
        </div>
      </div>
      <AppToaster desktopTobbin />
    </LocaleProvider>
  );
}
