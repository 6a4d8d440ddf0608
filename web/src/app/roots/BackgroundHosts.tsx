import { useAuth } from "@/features/auth";
import { AgentRequestHost } from "@/features/agent-requests";
import { MainWindowOpenRequests } from "@/features/board";
import { DesktopMenus, useExternalLinkInterceptor } from "@/features/desktop-menus";
import { useDesktopNotificationNavigation } from "@/features/notifications";
import { dispatchAskOffice } from "@/features/persona";
import { RunAppHost } from "@/features/run-app";
import { DesktopRunnerServiceHost } from "@/features/runner-service";
import { TaskRequestServer } from "@/features/task-widget";
import { RunnerPickerHost, TaskQueueRunHost } from "@/features/task-runs";
import { useOfficeFloorLayers } from "./officeFloorLayers";
import { useProjectSidePanels } from "./projectSidePanels";

/** Opens the page a desktop notification names; the desktop menus hold it, so tear-off windows leave it out. */
function NotificationNavigation() {
  useDesktopNotificationNavigation(openPersonaUpdates);
  return null;
}

/** A click on a notification of the persona's updates opens its chat on them. */
function openPersonaUpdates() {
  dispatchAskOffice({ view: "updates" }, "current");
}

function SignedInRunApp() {
  const { user } = useAuth();
  return <RunAppHost userId={user?.id ?? null} />;
}

/**
 * What the main window runs beside its pages and shows only when asked: the
 * desktop menus and the links that leave the application, the runner service, the task queue, the requests of other
 * windows and agents, the side panels and the office floor's layers. Its code
 * comes after the first view's.
 */
export default function BackgroundHosts() {
  useExternalLinkInterceptor();
  useProjectSidePanels();
  useOfficeFloorLayers();
  return (
    <>
      <DesktopMenus>
        <NotificationNavigation />
      </DesktopMenus>
      <DesktopRunnerServiceHost />
      <TaskQueueRunHost />
      <TaskRequestServer />
      <MainWindowOpenRequests />
      <AgentRequestHost />
      <RunnerPickerHost />
      <SignedInRunApp />
    </>
  );
}
