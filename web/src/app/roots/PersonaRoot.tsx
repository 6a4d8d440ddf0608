import { TobbinAssistantProvider } from "@/features/assistant";
import { AuthProvider, useAuth } from "@/features/auth";
import { DesktopTobbinApp } from "@/features/persona";
import { AppToaster } from "@/features/toasts";
import { resolveLocale } from "@/platform/i18n/detection";
import { ProfileLocaleProvider } from "@/platform/i18n/locale";
import { setCurrentLocale } from "@/platform/i18n/translator";
import { ConfirmDialogHost } from "@/ui/confirm/ConfirmDialogHost";

setCurrentLocale(resolveLocale());

function SignedInLocale({ children }: { children: React.ReactNode }) {
  const { profile } = useAuth();
  return <ProfileLocaleProvider profileLocale={profile?.locale ?? null}>{children}</ProfileLocaleProvider>;
}

/**
 * The persona window: the mascot on the desktop, for a signed-in member of the
 * current account. Like the main window it runs the assistant's scheduler of
 * its own; the backend's claims decide which window gets a unit of work.
 */
export default function PersonaRoot() {
  return (
    <ConfirmDialogHost>
      <AuthProvider>
        <SignedInLocale>
          <TobbinAssistantProvider>
            <DesktopTobbinApp />
            <AppToaster desktopTobbin />
          </TobbinAssistantProvider>
        </SignedInLocale>
      </AuthProvider>
    </ConfirmDialogHost>
  );
}
