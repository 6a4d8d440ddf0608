import { BrowserRouter } from "react-router";
import { AuthProvider, useAuth } from "@/auth/AuthProvider";
import { ConfirmDialogHost } from "@/confirm/ConfirmDialogHost";
import { DesktopMenus } from "@/desktopMenus";
import { resolveLocale } from "@/i18n/detection";
import { ProfileLocaleProvider } from "@/i18n/locale";
import { setCurrentLocale } from "@/i18n/translator";
import { AppRoutes } from "@/routes/AppRoutes";
import { BootScreenProvider } from "@/routes/BootScreen";
import { useExternalLinkInterceptor } from "@/routes/useDesktopLinkHook";
import { AppToaster } from "@/toasts/AppToaster";
import { TOAST_POSITION } from "@/toasts/constants";
import { TooltipProvider } from "@/ui/kit/Tooltip";
import { EnvironmentGate } from "@/workspace/EnvironmentGate";

setCurrentLocale(resolveLocale());

function SignedInLocale({ children }: { children: React.ReactNode }) {
  const { profile, user, updateProfile } = useAuth();
  return (
    <ProfileLocaleProvider
      profileLocale={profile?.locale ?? null}
      saveProfileLocale={user ? (locale) => updateProfile({ locale }) : undefined}
    >
      {children}
    </ProfileLocaleProvider>
  );
}

function RootBody() {
  useExternalLinkInterceptor();
  return (
    <EnvironmentGate>
      <ConfirmDialogHost>
        <AuthProvider>
          <SignedInLocale>
            <DesktopMenus />
            <TooltipProvider>
              <AppRoutes />
              <AppToaster position={TOAST_POSITION} />
            </TooltipProvider>
          </SignedInLocale>
        </AuthProvider>
      </ConfirmDialogHost>
    </EnvironmentGate>
  );
}

/** The main window's application (and every browser tab's). */
export default function MainApp() {
  return (
    <BrowserRouter>
      <BootScreenProvider>
        <RootBody />
      </BootScreenProvider>
    </BrowserRouter>
  );
}
