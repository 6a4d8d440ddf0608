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

/** The persona window: the mascot on the desktop, for a signed-in member of the current account. */
export default function PersonaRoot() {
  return (
    <ConfirmDialogHost>
      <AuthProvider>
        <SignedInLocale>
          <DesktopTobbinApp />
          <AppToaster desktopTobbin />
        </SignedInLocale>
      </AuthProvider>
    </ConfirmDialogHost>
  );
}
