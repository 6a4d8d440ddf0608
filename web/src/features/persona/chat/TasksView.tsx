// The chat panel's tasks tab: the scope project's tasks (or the user's recent
// ones) with their quick editor and the project's queue. In the persona
// window the task actions run in the main window.
import { Suspense, type ReactNode } from "react";
import { MemoryRouter, useInRouterContext } from "react-router";
import { CompactTaskView } from "@/features/task-widget";
import { AccountColumnsProvider } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";

/** The persona window has no pages of its own: the view gets a router where the page has none. */
function WithRouter({ children }: { children: ReactNode }) {
  return useInRouterContext() ? children : <MemoryRouter>{children}</MemoryRouter>;
}

export function TasksView({ accountId, projectId }: { accountId: string; projectId: string | null }) {
  const t = useTranslate();
  return (
    <div data-no-window-drag className="flex min-h-0 flex-1 flex-col">
      <WithRouter>
        <AccountColumnsProvider accountId={accountId}>
          <Suspense fallback={null}>
            <CompactTaskView
              projectId={projectId}
              className="flex-1"
              noProjectQueueTitle={t("tobbin.queueNeedsProject")}
            />
          </Suspense>
        </AccountColumnsProvider>
      </WithRouter>
    </div>
  );
}
