// A project board of the real backend as the desktop application runs it,
// signed in as the person the address names: the board's own data, columns
// and move road (its entry step merges on a merge column), the cards drawn
// plainly with one button per column to move them there, and git done by
// the agent host through the stand-in shell.
// (?cwd=&email=&password=&accountId=&projectId=)
// With &view=board the real project board instead, its card menus standing
// in for the native ones; with &view=editor&taskId= the task's editor.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { AuthProvider, useAuth } from "@/features/auth";
import {
  BoardWriteAccess,
  ProjectBoardPage,
  useBoardActions,
  useBoardData,
  useKanbanTasks,
  useToday,
} from "@/features/board";
import { runNativeContextAction } from "@/features/desktop-menus";
import { TaskEditorDialog } from "@/features/task-detail";
import { AccountColumnsProvider, useAccountColumnsState } from "@/features/tasks";
import { AppToaster } from "@/features/toasts";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { ConfirmDialogHost } from "@/ui/confirm";
import { TooltipProvider } from "@/ui/kit/Tooltip";
import { inMemoryStore, installStandInShell, standInContextMenus } from "../standInShell";
import { useSignedInWithFolder } from "../signedInWithFolder";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

installStandInShell(inMemoryStore());
standInContextMenus(runNativeContextAction);

const query = new URLSearchParams(window.location.search);
const place = Object.fromEntries(
  ["cwd", "email", "password", "accountId", "projectId"].map((key) => [key, query.get(key) ?? ""]),
);
const gitUser = { name: "Ada", email: "ada@example.org" };
const scope = { kind: "project" as const, accountId: place.accountId, projectId: place.projectId };
const view = query.get("view");
const taskId = query.get("taskId") ?? "";

/** The application's own pages of the project, inside what they need of the shell's frame. */
function ProjectPages() {
  const accountId = useAuth().currentAccount?.id ?? null;
  if (!accountId) return null;
  return (
    <AccountColumnsProvider accountId={accountId}>
      {view === "editor" ? (
        <TaskEditorDialog projectId={place.projectId} taskId={taskId} onClose={() => undefined} />
      ) : (
        <div style={{ height: "90vh" }}>
          {/* the people of these tests may change tasks, as the workspace's providers would say */}
          <BoardWriteAccess canWriteTasks>
            <ProjectBoardPage projectId={place.projectId} />
          </BoardWriteAccess>
        </div>
      )}
    </AccountColumnsProvider>
  );
}

function Board({ userId }: { userId: string }) {
  const columns = useAccountColumnsState(place.accountId);
  const store = useBoardData(scope);
  const cards = useKanbanTasks(store.data, useToday());
  const actions = useBoardActions({
    accountId: place.accountId,
    userId,
    data: store.data,
    update: store.update,
    columns,
    capabilities: { agentRuns: false },
    gitUserOf: () => gitUser,
  });
  return (
    <>
      {columns.defs.map((column) => (
        <section key={column.id} aria-label={column.title} data-column={column.id}>
          <h2>{column.title}</h2>
          <ul>
            {cards
              .filter((card) => card.boardColumn === column.id)
              .map((card) => (
                <li key={card.id} data-task={card.id}>
                  <span>{card.name}</span>
                  {columns.defs
                    .filter((other) => other.id !== column.id)
                    .map((other) => (
                      <button
                        key={other.id}
                        type="button"
                        onClick={() => void actions.moveTask(card.id, other.id, 0, cards)}
                      >
                        {`Sposta in ${other.title}`}
                      </button>
                    ))}
                </li>
              ))}
          </ul>
        </section>
      ))}
    </>
  );
}

function ColumnRoadPage() {
  const { userId, failure } = useSignedInWithFolder(place.email, place.password, place.projectId, place.cwd);
  return (
    <main>
      <AppToaster />
      <ConfirmDialogHost />
      {failure ? <p role="alert">{failure}</p> : null}
      {userId && !view ? <Board userId={userId} /> : null}
      {userId && view ? (
        <BrowserRouter>
          <AuthProvider>
            <TooltipProvider>
              <ProjectPages />
            </TooltipProvider>
          </AuthProvider>
        </BrowserRouter>
      ) : null}
    </main>
  );
}

void loadPersistentStore().then(() => createRoot(document.getElementById("root")!).render(<ColumnRoadPage />));
