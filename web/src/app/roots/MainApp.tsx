import { useEffect } from "react";
import { BrowserRouter, useLocation } from "react-router";
import { AuthProvider, prepareAuthPath, useAuth, useDesktopAppLinks } from "@/features/auth";
import { ConfirmDialogHost } from "@/ui/confirm/ConfirmDialogHost";
import { afterFrameIdle } from "@/ui/lazy/afterFrameIdle";
import { firstViewGate, useFirstViewDrawn } from "@/ui/lazy/firstView";
import { mountWhenLoaded } from "@/ui/lazy/mountWhenLoaded";
import { resolveLocale } from "@/platform/i18n/detection";
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { ProfileLocaleProvider } from "@/platform/i18n/locale";
import { getCurrentLocale, setCurrentLocale } from "@/platform/i18n/translator";
import { AppRoutes } from "@/app/routing/AppRoutes";
import { BootScreenProvider } from "@/ui/layout/BootScreen";
import { AppToaster, TOAST_POSITION } from "@/features/toasts";
import { TooltipProvider } from "@/ui/kit/Tooltip";
import { EnvironmentGate, preloadWorkspace, prepareWorkspacePath } from "@/features/workspace";
import { useAgentRuntimeResume, useBoardWindowRuntimeSync } from "@/features/agent-runtime";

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

// Mounted once its code and texts are in: the first view waits for none of it.
const BackgroundHosts = mountWhenLoaded(async () => {
  const [hosts] = await Promise.all([import("./BackgroundHosts"), loadPageTexts(getCurrentLocale())]);
  return hosts.default;
});

// The office floor is the first view worth holding background work for.
const HELD_FIRST_VIEW_PATH = "/dashboard";

function RootBody() {
  useDesktopAppLinks();
  useAgentRuntimeResume();
  useBoardWindowRuntimeSync();
  // A window opened on a sign-in page has the workspace's code by the time the user is in.
  useEffect(() => afterFrameIdle(() => void preloadWorkspace()), []);
  const { pathname } = useLocation();
  // Led away from the floor (to sign in, say), the window waits for it no more.
  useEffect(() => {
    if (pathname !== HELD_FIRST_VIEW_PATH) firstViewGate.release();
  }, [pathname]);
  const backgroundReady = useFirstViewDrawn();
  return (
    <EnvironmentGate>
      <ConfirmDialogHost>
        <AuthProvider>
          <SignedInLocale>
            <TooltipProvider>
              <AppRoutes />
              {backgroundReady ? <BackgroundHosts /> : null}
              <AppToaster position={TOAST_POSITION} />
            </TooltipProvider>
          </SignedInLocale>
        </AuthProvider>
      </ConfirmDialogHost>
    </EnvironmentGate>
  );
}

/** Starts what the window's first page needs before the application's first render. */
export async function prepare(): Promise<void> {
  const { pathname } = window.location;
  if (pathname === HELD_FIRST_VIEW_PATH) firstViewGate.hold();
  else BackgroundHosts.preload();
  await Promise.all([prepareWorkspacePath(pathname), prepareAuthPath(pathname)]);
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
