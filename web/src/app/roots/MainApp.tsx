import { BrowserRouter } from "react-router";
import { AuthProvider, prepareAuthPath, useAuth, useDesktopAppLinks } from "@/features/auth";
import { ConfirmDialogHost } from "@/ui/confirm/ConfirmDialogHost";
import { DesktopMenus, useExternalLinkInterceptor } from "@/features/desktop-menus";
import { useDesktopNotificationNavigation } from "@/features/notifications";
import { dispatchAskOffice } from "@/features/persona";
import { resolveLocale } from "@/platform/i18n/detection";
import { ProfileLocaleProvider } from "@/platform/i18n/locale";
import { setCurrentLocale } from "@/platform/i18n/translator";
import { AppRoutes } from "@/app/routing/AppRoutes";
import { BootScreenProvider } from "@/ui/layout/BootScreen";
import { AgentRequestHost } from "@/features/agent-requests";
import { AppToaster, TOAST_POSITION } from "@/features/toasts";
import { TooltipProvider } from "@/ui/kit/Tooltip";
import { EnvironmentGate, prepareWorkspacePath } from "@/features/workspace";
import { TaskRequestServer } from "@/features/task-widget";
import { useAgentRuntimeResume, useBoardWindowRuntimeSync } from "@/features/agent-runtime";
import { MainWindowOpenRequests } from "@/features/board";
import { DesktopRunnerServiceHost } from "@/features/runner-service";
import { RunnerPickerHost, TaskQueueRunHost } from "@/features/task-runs";
import { RunAppHost } from "@/features/run-app";
import { useOfficeFloorLayers } from "./officeFloorLayers";
import { useProjectSidePanels } from "./projectSidePanels";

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

/** Opens the page a desktop notification names; the desktop menus hold it, so tear-off windows leave it out. */
function NotificationNavigation() {
  useDesktopNotificationNavigation(openPersonaUpdates);
  return null;
}

function SignedInRunApp() {
  const { user } = useAuth();
  return <RunAppHost userId={user?.id ?? null} />;
}

function RootBody() {
  useExternalLinkInterceptor();
  useDesktopAppLinks();
  useAgentRuntimeResume();
  useBoardWindowRuntimeSync();
  useProjectSidePanels();
  useOfficeFloorLayers();
  return (
    <EnvironmentGate>
      <ConfirmDialogHost>
        <AuthProvider>
          <SignedInLocale>
            <DesktopMenus>
              <NotificationNavigation />
            </DesktopMenus>
            <DesktopRunnerServiceHost />
            <TaskQueueRunHost />
            <TaskRequestServer />
            <MainWindowOpenRequests />
            <TooltipProvider>
              <AppRoutes />
              <AgentRequestHost />
              <RunnerPickerHost />
              <SignedInRunApp />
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

/** A click on a notification of the persona's updates opens its chat on them. */
function openPersonaUpdates() {
  dispatchAskOffice({ view: "updates" }, "current");
}
