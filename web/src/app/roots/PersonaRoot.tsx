import { resolveLocale } from "@/platform/i18n/detection";
import { LocaleProvider } from "@/platform/i18n/locale";
import { setCurrentLocale } from "@/platform/i18n/translator";
import { AppToaster } from "@/features/toasts";
import { Logo } from "@/ui/Logo";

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
