// A page that serves as one desktop runner of a signed-in user through the
// browser road (?email=&password=&project=&folder=&account=), for the
// end-to-end test of remote runs between two runners: it registers with the
// runner service, runs remote requests as task runs in its own worktrees
// with the scripted agent, and sends a task to another runner on demand.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useEffect, useState, type FormEvent } from "react";
import { createRoot } from "react-dom/client";
import type { GitTask } from "@/features/git";
import { desktopRunnerSharing, projectLocalPaths } from "@/features/project-settings";
import {
  delegateColumnMerge,
  registerRemoteTaskRun,
  sendRemoteAgentRun,
  startDesktopRunnerService,
  subscribeActiveRunner,
  useRemoteGitTree,
  useRemotePush,
} from "@/features/runner-service";
import { setClaudeRemoteToken } from "@/features/agents";
import { RunnerPickerHost, remoteTaskRun, runTaskInRunColumn, taskRunDeps } from "@/features/task-runs";
import { backendClient } from "@/platform/backend";
import { writePersistedSetting } from "@/platform/store/persistedSetting";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);
const place = {
  email: query.get("email") ?? "",
  password: query.get("password") ?? "",
  projectId: query.get("project") ?? "",
  folder: query.get("folder") ?? "",
  accountId: query.get("account") ?? "",
};

// The real remote task run, with the scripted agent: the catalogue of this
// road lists no provider.
registerRemoteTaskRun(
  remoteTaskRun(() => ({
    ...taskRunDeps(),
    choose: async (_context, _task, options) => ({
      kind: "local",
      turns: [
        {
          id: options.agentId ?? null,
          name: "Costruttore",
          provider: "scripted",
          model: "scripted",
          skillBodies: [],
          capabilityProfile: {},
        },
      ],
    }),
  })),
);

// A task started from this browser, where no agent runs: the picker asks
// which connected computer takes it, and the run goes there.
function PickerRun({ userId }: { userId: string }) {
  const [fields, setFields] = useState({ task: "", message: "" });
  const [outcome, setOutcome] = useState("");
  const start = async (event: FormEvent) => {
    event.preventDefault();
    setOutcome("");
    const deps = taskRunDeps();
    const context = {
      accountId: place.accountId,
      userId,
      projectId: place.projectId,
      projectName: "Sito",
      projectDescription: null,
      localPath: place.folder,
      gitUser: { name: "ada", email: "ada@example.test" },
    };
    const { tasks, config } = await deps.loadBoard(context);
    const task = tasks.find((entry) => entry.id === fields.task);
    if (!task) return setOutcome("missing");
    setOutcome(await runTaskInRunColumn(context, task, config, fields.message, deps));
  };
  return (
    <form onSubmit={start} aria-label="Scelta del computer">
      <label>
        scelta-task
        <input value={fields.task} onChange={(event) => setFields({ ...fields, task: event.target.value })} />
      </label>
      <label>
        scelta-testo
        <input value={fields.message} onChange={(event) => setFields({ ...fields, message: event.target.value })} />
      </label>
      <button type="submit">Avvia</button>
      <p data-testid="picker-outcome">{outcome}</p>
    </form>
  );
}

// A browser's view of the project's branches and its push, served by one of
// the user's own computers (here: this page's own runner).
function RemoteTree() {
  const [enabled, setEnabled] = useState(false);
  const tree = useRemoteGitTree(place.projectId, enabled);
  const remotePush = useRemotePush(place.projectId);
  return (
    <section aria-label="Albero remoto">
      <button type="button" onClick={() => setEnabled(true)}>
        Leggi l’albero
      </button>
      <p data-testid="tree-runners">{tree.runners.length}</p>
      <p data-testid="tree-branches">{tree.tree?.branches.map((branch) => branch.name).join(",") ?? ""}</p>
      <p data-testid="tree-error">{tree.error ?? ""}</p>
      <button type="button" disabled={!tree.runnerId} onClick={() => void remotePush.push(tree.runnerId!, "")}>
        Push del branch corrente
      </button>
      <p data-testid="push-message">{remotePush.busy ? "" : (remotePush.message ?? "")}</p>
    </section>
  );
}

function RunnerPage() {
  const [userId, setUserId] = useState<string | null>(null);
  const [runnerId, setRunnerId] = useState("");
  const [target, setTarget] = useState({ runner: "", task: "", agent: "", message: "" });
  const [outcome, setOutcome] = useState({ status: "", message: "", branch: "" });
  const [mergeTask, setMergeTask] = useState("");
  const [merged, setMerged] = useState({ outcome: "", message: "" });

  useEffect(() => {
    void backendClient.auth.signInWithPassword({ email: place.email, password: place.password }).then(({ data }) => {
      const id = data.user?.id ?? null;
      if (!id) return;
      writePersistedSetting(projectLocalPaths, { [place.projectId]: place.folder }, id);
      writePersistedSetting(desktopRunnerSharing, [place.accountId], id);
      setUserId(id);
    });
  }, []);

  useEffect(() => {
    if (!userId) return;
    const unsubscribe = subscribeActiveRunner((runner) => setRunnerId(runner?.runnerId ?? ""));
    const service = startDesktopRunnerService(userId);
    return () => {
      unsubscribe();
      void service.stop();
    };
  }, [userId]);

  const send = async (event: FormEvent) => {
    event.preventDefault();
    if (!userId) return;
    setOutcome({ status: "sent", message: "", branch: "" });
    const created = await sendRemoteAgentRun(
      { userId, projectId: place.projectId, projectGitEnabled: true, localPath: place.folder },
      { id: target.task, name: "Task remota" },
      target.message,
      { id: target.runner, label: "Computer di B" },
      target.agent,
      (change) => setOutcome({ status: change.status, message: change.message ?? "", branch: change.branch ?? "" }),
    );
    if (!created) setOutcome({ status: "refused", message: "", branch: "" });
  };

  const merge = async (event: FormEvent) => {
    event.preventDefault();
    setMerged({ outcome: "sent", message: "" });
    const { data } = await backendClient.from("tasks").select("*").eq("id", mergeTask).maybeSingle();
    const result = await delegateColumnMerge({
      task: data as GitTask,
      accountId: place.accountId,
      projectId: place.projectId,
      column: "rilascio",
      columns: { queue: null, run: null, review: null, done: null, error: null } as Parameters<
        typeof delegateColumnMerge
      >[0]["columns"],
      settings: { targetBranch: "main", deleteSource: false },
    });
    setMerged({ outcome: result.outcome, message: result.message ?? "" });
  };

  const field = (name: keyof typeof target) => (
    <label>
      {name}
      <input value={target[name]} onChange={(event) => setTarget({ ...target, [name]: event.target.value })} />
    </label>
  );

  return (
    <main>
      <p data-testid="runner-id">{runnerId}</p>
      <form onSubmit={send}>
        {field("runner")}
        {field("task")}
        {field("agent")}
        {field("message")}
        <button type="submit">Invia</button>
      </form>
      <p data-testid="remote-status">{outcome.status}</p>
      <p data-testid="remote-message">{outcome.message}</p>
      <p data-testid="remote-branch">{outcome.branch}</p>
      <form onSubmit={merge}>
        <label>
          merge-task
          <input value={mergeTask} onChange={(event) => setMergeTask(event.target.value)} />
        </label>
        <button type="submit">Unisci</button>
      </form>
      <p data-testid="merge-outcome">{merged.outcome}</p>
      <p data-testid="merge-message">{merged.message}</p>
      {userId ? <RemoteTree /> : null}
      {userId ? <PickerRun userId={userId} /> : null}
      <button type="button" onClick={() => void setClaudeRemoteToken("e2e-claude-token")}>
        Token per i colleghi
      </button>
      <RunnerPickerHost />
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<RunnerPage />);
