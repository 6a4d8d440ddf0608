// A page that takes one task of the real backend along the main road, its
// git work done through the browser road ("/__pi"): the task's branch and
// worktree are prepared, the scripted agent works there, the work is
// committed and recorded, and the workspace panel shows the diff and merges
// it. The address names the folder, the person and the task
// (?cwd=&email=&password=&accountId=&projectId=&taskId=).
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { runAgentTurn } from "@/features/agents";
import { createTaskGitAdapter, GitWorkspacePanel, runTaskWithGit, type GitTask } from "@/features/git";
import { projectLocalPaths } from "@/features/project-settings";
import { AppToaster } from "@/features/toasts";
import { backendClient } from "@/platform/backend";
import { writePersistedSetting } from "@/platform/store/persistedSetting";
import { ConfirmDialogHost } from "@/ui/confirm";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);
const place = Object.fromEntries(
  ["cwd", "email", "password", "accountId", "projectId", "taskId"].map((key) => [key, query.get(key) ?? ""]),
);
const gitUser = { name: "Ada", email: "ada@example.org" };
const TASK_FIELDS =
  "id, name, project_id, task_number, status, create_git_branch, git_branch, git_base_branch, git_base_commit, git_head_commit, git_merged_at";

async function readTask(): Promise<GitTask> {
  const { data, error } = await backendClient.from("tasks").select(TASK_FIELDS).eq("id", place.taskId).single();
  if (error) throw new Error(error.message);
  return data as GitTask;
}

async function signIn(): Promise<void> {
  const { data, error } = await backendClient.auth.signInWithPassword({
    email: place.email,
    password: place.password,
  });
  if (error) throw new Error(error.message);
  await writePersistedSetting(projectLocalPaths, { [place.projectId]: place.cwd }, data.user.id);
}

type Stage = "starting" | "ready" | "running" | "done" | "failed";

function TaskRoadPage() {
  const [stage, setStage] = useState<Stage>("starting");
  const [task, setTask] = useState<GitTask | null>(null);
  const [worktree, setWorktree] = useState<string | null>(null);
  const [reply, setReply] = useState("");
  const [comments, setComments] = useState<string[]>([]);
  const [failure, setFailure] = useState("");
  const [panelOpen, setPanelOpen] = useState(false);

  const fail = (error: unknown) => {
    setFailure(error instanceof Error ? error.message : String(error));
    setStage("failed");
  };

  useEffect(() => {
    signIn()
      .then(readTask)
      .then((read) => {
        setTask(read);
        setStage("ready");
      })
      .catch(fail);
  }, []);

  const run = async (current: GitTask) => {
    setStage("running");
    const adapter = createTaskGitAdapter({
      context: {
        accountId: place.accountId,
        projectId: place.projectId,
        projectName: "Sito",
        localPath: place.cwd,
        gitUser,
      },
      task: current,
      dependencySources: [],
      services: {
        runAgentTurn: async () => undefined,
        wasAborted: () => false,
        saveAgentComment: async (text) => setComments((list) => [...list, text]),
        postAssistantMessage: async (text) => setComments((list) => [...list, text]),
      },
    });
    try {
      await runTaskWithGit({
        ...adapter,
        enabled: true,
        conventionsEnabled: false,
        cwd: place.cwd,
        task: current,
        work: async (location) => {
          setWorktree(location.worktreePath);
          const answer = await runAgentTurn({
            sessionKey: `task-${current.id}`,
            message: "aggiorna le note",
            cwd: location.cwd,
            provider: "scripted",
            model: "scripted",
            mode: "agent",
            taskId: current.id,
          });
          setReply(answer);
        },
      });
      setTask(await readTask());
      setStage("done");
    } catch (error) {
      fail(error);
    }
  };

  return (
    <main>
      <AppToaster />
      <ConfirmDialogHost />
      <p data-testid="stage">{stage}</p>
      {failure ? <p role="alert">{failure}</p> : null}
      {stage === "ready" && task ? (
        <button type="button" onClick={() => void run(task)}>
          Avvia la task
        </button>
      ) : null}
      {worktree ? <p data-testid="worktree">{worktree}</p> : null}
      {reply ? <p data-testid="reply">{reply}</p> : null}
      <ol aria-label="Commenti">
        {comments.map((comment, index) => (
          <li key={index}>{comment}</li>
        ))}
      </ol>
      {stage === "done" && task ? (
        <>
          <button type="button" onClick={() => setPanelOpen(true)}>
            Apri Plinthwick Tree
          </button>
          <GitWorkspacePanel
            open={panelOpen}
            onOpenChange={setPanelOpen}
            cwd={place.cwd}
            projectId={place.projectId}
            accountId={place.accountId}
            tasks={[task]}
            gitUser={gitUser}
          />
        </>
      ) : null}
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<TaskRoadPage />);
