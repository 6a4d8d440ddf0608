import { resolveLocale } from "@/i18n/detection";
import { ProfileLocaleProvider } from "@/i18n/locale";
import { setCurrentLocale } from "@/i18n/translator";
import { ConfirmDialogHost } from "@/confirm/ConfirmDialogHost";
import { AppToaster } from "@/toasts/AppToaster";
import { TOAST_POSITION } from "@/toasts/constants";
import { TooltipProvider } from "@/ui/kit/Tooltip";
import { HomePage } from "./HomePage";

setCurrentLocale(resolveLocale());

/** The main window's application (and every browser tab's). */
export default function MainApp() {
  return (
    <ProfileLocaleProvider>
      <TooltipProvider>
        <ConfirmDialogHost>
          <HomePage />
        </ConfirmDialogHost>
        <AppToaster position={TOAST_POSITION} />
      </TooltipProvider>
    </ProfileLocaleProvider>
  );
}
