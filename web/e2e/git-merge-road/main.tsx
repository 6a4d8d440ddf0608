// A page with the git workspace panel of one project of the real backend,
// signed in as the person the address names, its git work done through the
// browser road ("/__pi"). Starting the agent on a conflict is shown on the
// page with the instruction the agent would be given; the page's button
// opens the panel again once it was closed.
// (?cwd=&email=&password=&accountId=&projectId=)
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { GitWorkspacePanel, type GitTask } from "@/features/git";
import { projectLocalPaths } from "@/features/project-settings";
import { AppToaster } from "@/features/toasts";
import { backendClient } from "@/platform/backend";
import { writePersistedSetting } from "@/platform/store/persistedSetting";
import { ConfirmDialogHost } from "@/ui/confirm";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);
const place = Object.fromEntries(
  ["cwd", "email", "password", "accountId", "projectId"].map((key) => [key, query.get(key) ?? ""]),
);
const TASK_FIELDS =
  "id, name, project_id, task_number, status, create_git_branch, git_branch, git_base_branch, git_base_commit, git_head_commit, git_merged_at";

async function openProject(): Promise<GitTask[]> {
  const signIn = await backendClient.auth.signInWithPassword({ email: place.email, password: place.password });
  if (signIn.error) throw new Error(signIn.error.message);
  await writePersistedSetting(projectLocalPaths, { [place.projectId]: place.cwd }, signIn.data.user.id);
  const { data, error } = await backendClient.from("tasks").select(TASK_FIELDS).eq("project_id", place.projectId);
  if (error) throw new Error(error.message);
  return data as GitTask[];
}

function MergeRoadPage() {
  const [tasks, setTasks] = useState<GitTask[] | null>(null);
  const [failure, setFailure] = useState("");
  const [resolution, setResolution] = useState<{ task: string; instruction: string } | null>(null);
  const [open, setOpen] = useState(true);
  useEffect(() => {
    openProject()
      .then(setTasks)
      .catch((error: unknown) => setFailure(error instanceof Error ? error.message : String(error)));
  }, []);
  return (
    <main>
      <AppToaster />
      <ConfirmDialogHost />
      {failure ? <p role="alert">{failure}</p> : null}
      {resolution ? (
        <section aria-label="Risoluzione avviata">
          <p data-testid="resolution-task">{resolution.task}</p>
          <p data-testid="resolution-instruction">{resolution.instruction}</p>
        </section>
      ) : null}
      <button type="button" onClick={() => setOpen(true)}>
        Apri il tree
      </button>
      {tasks ? (
        <GitWorkspacePanel
          open={open}
          onOpenChange={setOpen}
          cwd={place.cwd}
          projectId={place.projectId}
          accountId={place.accountId}
          tasks={tasks}
          onResolveConflict={async (task, instruction) => setResolution({ task: task.name, instruction })}
        />
      ) : null}
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<MergeRoadPage />);
